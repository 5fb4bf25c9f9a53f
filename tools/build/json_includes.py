#!/usr/bin/env python3
"""Keeps nlohmann's whole JSON header out of the app's headers.

Headers that only pass documents along include core/utils/json_fwd.h; a source file that
works with documents includes core/utils/json.h itself instead of reaching it through a
header. Run from the repository's root (after a merge, say):

  python3 tools/build/json_includes.py             # add the include to sources that need it
  python3 tools/build/json_includes.py --check     # list them and fail, change nothing
  python3 tools/build/json_includes.py --light H…  # switch headers H… to json_fwd.h
  python3 tools/build/json_includes.py --reaching  # the sources that reach json.h at all

A source needs the whole header when it names the JSON type, its readers or a
record's toJson/fromJson (Qt's JSON classes apart); one that
includes json_fwd.h itself has chosen the light one and is left alone.

--reaching lists the sources whose includes lead to core/utils/json.h, directly or through
headers; cmake/kestrove_unity.cmake puts them first in their target's unity batches.
"""
import argparse
import os
import re
import sys

ROOTS = ["src", "tests", "bench", "runner"]
FULL = '#include "core/utils/json.h"'
LIGHT = '#include "core/utils/json_fwd.h"'
USES = re.compile(r"\bJson\b|\bjson::|\bdocread::|\bnlohmann::")
# A record's toJson/fromJson (and other names ending in Json), unless the file works with
# Qt's own JSON classes, whose toJson/fromJson they would be.
RECORDS = re.compile(r"\b(?!k[A-Z])[a-z]\w*Json\b")
INCLUDE = re.compile(r'^#include "([^"]+)"')
ANY_INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)
# Where the targets look for a quoted include after the includer's own folder.
INCLUDE_DIRS = ["src", "tests", "runner", "."]


def sources():
    for root in ROOTS:
        for base, _, files in os.walk(root):
            for f in sorted(files):
                if f.endswith(".cpp"):
                    yield os.path.join(base, f)


def reaching(target="src/core/utils/json.h"):
    """The sources (paths from the repository's root) that include `target` directly or
    through other project headers."""
    known = set()
    for root in ROOTS:
        for base, _, files in os.walk(root):
            for f in files:
                if f.endswith((".cpp", ".h", ".hpp")):
                    known.add(os.path.normpath(os.path.join(base, f)))
    included_by = {}
    for path in known:
        with open(path, encoding="utf-8", errors="replace") as f:
            names = ANY_INCLUDE.findall(f.read())
        for name in names:
            for d in [os.path.dirname(path)] + INCLUDE_DIRS:
                p = os.path.normpath(os.path.join(d, name))
                if p in known:
                    included_by.setdefault(p, []).append(path)
                    break
    found, todo = {target}, [target]
    while todo:
        for path in included_by.get(todo.pop(), []):
            if path not in found:
                found.add(path)
                todo.append(path)
    return sorted(p for p in found if p.endswith(".cpp"))


def code_of(text):
    """The text without comments and string literals, so a mention there does not count."""
    text = re.sub(r"//[^\n]*", "", text)
    text = re.sub(r"/\*.*?\*/", "", text, flags=re.S)
    return re.sub(r'"(?:\\.|[^"\\\n])*"', '""', text)


def needs_full(text):
    if FULL in text or LIGHT in text:
        return False
    code = code_of(text)
    return bool(USES.search(code) or ("QJson" not in code and RECORDS.search(code)))


def with_include(path, text):
    """Adds the include to the first block of project includes, in name order; a file's
    own header stays first."""
    lines = text.split("\n")
    own = os.path.splitext(os.path.basename(path))[0] + ".h"
    block = [i for i, l in enumerate(lines) if INCLUDE.match(l)]
    if not block:
        first = next((i for i, l in enumerate(lines) if l.startswith("#include")), None)
        at = 0 if first is None else first
        lines[at:at] = [FULL, ""]
        return "\n".join(lines)
    start = block[0]
    if os.path.basename(INCLUDE.match(lines[start]).group(1)) == own:
        rest = [i for i in block if i > start]
        if not rest or rest[0] > start + 2:
            lines[start + 1:start + 1] = ["", FULL]
            return "\n".join(lines)
        start = rest[0]
    end = start
    while end + 1 < len(lines) and INCLUDE.match(lines[end + 1]):
        end += 1
    at = start
    while at <= end and INCLUDE.match(lines[at]).group(1) < "core/utils/json.h":
        at += 1
    lines[at:at] = [FULL]
    return "\n".join(lines)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--check", action="store_true")
    ap.add_argument("--light", nargs="+", metavar="HEADER")
    ap.add_argument("--reaching", action="store_true")
    args = ap.parse_args()
    if args.reaching:
        for p in reaching():
            print(p)
        return 0
    if args.light:
        for h in args.light:
            with open(h, encoding="utf-8") as f:
                text = f.read()
            if FULL in text:
                with open(h, "w", encoding="utf-8") as f:
                    f.write(text.replace(FULL, LIGHT))
        return 0
    todo = []
    for path in sources():
        with open(path, encoding="utf-8") as f:
            text = f.read()
        if needs_full(text):
            todo.append(path)
            if not args.check:
                with open(path, "w", encoding="utf-8") as f:
                    f.write(with_include(path, text))
    for p in todo:
        print(p)
    return 1 if args.check and todo else 0


if __name__ == "__main__":
    sys.exit(main())
