#!/usr/bin/env python3
"""Writes formula_bench.cpp's chain sheet as a flat ODS file for LibreOffice Calc:
10,000 rows by 10 columns (A..J). Step k of the chain is row k * 7919 mod 10,000 (0-based);
the row at step 0 holds 1..10, and the row at every later step reads the row at the step
before it, even columns as A*0.5+B*0.5+1, odd ones as ROUND(SUM(B:C)/2;4)+IF(B>1000;1;0).
Usage: chain_sheet.py out.fods"""
import sys

ROWS, COLS, STRIDE = 10000, 10, 7919


def row_at_step(step):
    return step * STRIDE % ROWS


def letter(c):
    return chr(ord("A") + c)


def cell(c, above):
    s, n, a = letter(c), letter(min(c + 1, COLS - 1)), above + 1  # 1-based row of the step before
    if c % 2 == 0:
        f = f"of:=[.{s}{a}]*0.5+[.{n}{a}]*0.5+1"
    else:
        f = f"of:=ROUND(SUM([.{s}{a}:.{n}{a}])/2;4)+IF([.{s}{a}]&gt;1000;1;0)"
    return f'<table:table-cell table:formula="{f}" office:value-type="float" office:value="0"/>'


def main():
    above = {}
    for step in range(1, ROWS):
        above[row_at_step(step)] = row_at_step(step - 1)
    with open(sys.argv[1], "w", encoding="utf-8") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n'
                '<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
                'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
                'xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2" '
                'office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">'
                '<office:body><office:spreadsheet><table:table table:name="Sheet1">')
        for r in range(ROWS):
            if r == row_at_step(0):
                cells = "".join(f'<table:table-cell office:value-type="float" office:value="{c + 1}"/>'
                                for c in range(COLS))
            else:
                cells = "".join(cell(c, above[r]) for c in range(COLS))
            f.write("<table:table-row>" + cells + "</table:table-row>")
        f.write("</table:table></office:spreadsheet></office:body></office:document>\n")


if __name__ == "__main__":
    main()
