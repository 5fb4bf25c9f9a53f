#!/usr/bin/env python3
"""Writes the drilling formula catalogue's C++ table from drilling_formulas.md.

    generate_formulas.py            rewrite src/features/formulas/models/drilling_formula_table.cpp
    generate_formulas.py --check    exit 1 when the checked-in table differs from what this writes

Every text is copied character for character; the script refuses a file whose rows are not
numbered 1 to 111 in order or whose titles repeat (also without regard to case).
"""
import pathlib
import re
import sys

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parent.parent
SOURCE = HERE / "drilling_formulas.md"
TARGET = ROOT / "src/features/formulas/models/drilling_formula_table.cpp"
NO_EXAMPLE = "No example provided in the source text."

ROW = re.compile(r'^\| (\d+) \| "(.*)" \| "(.*)" \| "(.*)" \|$')
SOURCE_LINE = re.compile(r'^Source: "(.*)"$')
EXAMPLE = re.compile(r'^- Row (\d+), "(.*?)": "(.*)"$')


def parse(text):
    rows, examples, source = [], {}, None
    for line in text.splitlines():
        if m := SOURCE_LINE.match(line):
            source = m.group(1)
        elif m := ROW.match(line):
            if source is None:
                raise SystemExit(f"row {m.group(1)} before any Source line")
            rows.append({"no": int(m.group(1)), "source": source, "title": m.group(2),
                         "expression": m.group(3), "description": m.group(4)})
        elif m := EXAMPLE.match(line):
            examples[int(m.group(1))] = (m.group(2), m.group(3))
    if [r["no"] for r in rows] != list(range(1, 112)):
        raise SystemExit("the rows must be numbered 1 to 111 in order")
    seen = set()
    for r in rows:
        key = r["title"].casefold()
        if key in seen:
            raise SystemExit(f"row {r['no']}: title repeats: {r['title']}")
        seen.add(key)
    for no, (title, text) in examples.items():
        if rows[no - 1]["title"] != title:
            raise SystemExit(f"example of row {no} names {title!r}, not the row's title")
        rows[no - 1]["example"] = text
    return rows


def literal(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def render(rows):
    out = [
        "// Written by tools/formulas/generate_formulas.py from tools/formulas/drilling_formulas.md;",
        "// edit those, not this file.",
        '#include "features/formulas/models/drilling_formula.h"',
        "",
        "namespace {",
        "struct Row {",
        "  const char* source;",
        "  const char* title;",
        "  const char* expression;",
        "  const char* description;",
        "  const char* example;",
        "};",
        "",
        "const Row kRows[] = {",
    ]
    for r in rows:
        out.append(f"    // {r['no']}")
        fields = [r["source"], r["title"], r["expression"], r["description"], r.get("example", NO_EXAMPLE)]
        out.append("    {" + ",\n     ".join(literal(f) for f in fields) + "},")
    out += [
        "};",
        "}  // namespace",
        "",
        "const std::vector<DrillingFormula>& drillingFormulaTable() {",
        "  static const std::vector<DrillingFormula> table = [] {",
        "    std::vector<DrillingFormula> t;",
        "    t.reserve(std::size(kRows));",
        "    for (const Row& r : kRows)",
        "      t.push_back({QString::fromUtf8(r.source), QString::fromUtf8(r.title), QString::fromUtf8(r.expression),",
        "                   QString::fromUtf8(r.description), QString::fromUtf8(r.example)});",
        "    return t;",
        "  }();",
        "  return table;",
        "}",
        "",
    ]
    return "\n".join(out)


def main():
    text = render(parse(SOURCE.read_text(encoding="utf-8")))
    if "--check" in sys.argv[1:]:
        current = TARGET.read_text(encoding="utf-8") if TARGET.exists() else ""
        if current != text:
            print(f"{TARGET} is not what {SOURCE.name} gives: run tools/formulas/generate_formulas.py")
            return 1
        print("the drilling formula table is up to date")
        return 0
    TARGET.parent.mkdir(parents=True, exist_ok=True)
    TARGET.write_text(text, encoding="utf-8")
    return 0


if __name__ == "__main__":
    sys.exit(main())
