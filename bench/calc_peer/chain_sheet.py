#!/usr/bin/env python3
"""Writes the typed 10,000 x 10 sheet of formula_bench.cpp as a flat ODS file for
LibreOffice Calc: row 1 holds 1..10; every later row refers to the row above, even
columns as A1*0.5+B1*0.5+1, odd ones as ROUND(SUM(B1:C1)/2;4)+IF(B1>1000;1;0).
Usage: typed_sheet.py out.fods"""
import sys

ROWS, COLS = 10000, 10


def letter(c):
    return chr(ord("A") + c)


def cell(r, c):
    if r == 0:
        return f'<table:table-cell office:value-type="float" office:value="{c + 1}"/>'
    s, n, above = letter(c), letter(min(c + 1, COLS - 1)), r  # the row above, 1-based
    if c % 2 == 0:
        f = f"of:=[.{s}{above}]*0.5+[.{n}{above}]*0.5+1"
    else:
        f = f"of:=ROUND(SUM([.{s}{above}:.{n}{above}])/2;4)+IF([.{s}{above}]&gt;1000;1;0)"
    return f'<table:table-cell table:formula="{f}" office:value-type="float" office:value="0"/>'


def main():
    out = sys.argv[1]
    with open(out, "w", encoding="utf-8") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n'
                '<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
                'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2" '
                'office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">'
                '<office:body><office:spreadsheet><table:table table:name="Sheet1">')
        for r in range(ROWS):
            f.write("<table:table-row>" + "".join(cell(r, c) for c in range(COLS)) + "</table:table-row>")
        f.write("</table:table></office:spreadsheet></office:body></office:document>\n")


if __name__ == "__main__":
    main()
