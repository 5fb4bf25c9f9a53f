#!/usr/bin/env python3
"""Lists the functions of the tree longer than a bound (150 lines by default), longest first.

Function extents come from Universal Ctags (Debian package `universal-ctags`). Lambdas count
as part of the function that holds them. A body that is a table (its lines mostly one entry
each, e.g. `{"a", 1},`) is marked as such and left out unless --tables is given: a table is not
cut into sections.

  python3 tools/build/long_functions.py [--limit N] [--tables] [paths...]   (default: src)
"""
import argparse
import json
import os
import re
import shutil
import subprocess
import sys

ROW = re.compile(r'^(\{.*\},?|".*",?|[\w:.]+\s*,|\w+\(.*\),?|case .*: .*;.*|//.*'
                 # a registration, one entry a line: b.body("\\relbar", ...);
                 r'|[\w]+(\.|->)\w+\((u|QStringLiteral\()?"[^"]*".*\);)\s*(//.*)?$')


def is_table(lines):
    code = [l.strip() for l in lines if l.strip() and not l.strip().startswith('//')]
    if len(code) < 10:
        return False
    rows = sum(1 for l in code if ROW.match(l))
    return rows >= 0.75 * len(code)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--limit', type=int, default=150)
    ap.add_argument('--tables', action='store_true', help='list tables too')
    ap.add_argument('paths', nargs='*', default=['src'])
    a = ap.parse_args()
    if not shutil.which('ctags'):
        sys.exit('long_functions: needs Universal Ctags (apt-get install universal-ctags)')
    os.chdir(subprocess.check_output(['git', 'rev-parse', '--show-toplevel'], text=True).strip())
    files = [f for f in subprocess.check_output(['git', 'ls-files', '--', *a.paths], text=True).split()
             if f.endswith(('.cpp', '.h'))]
    tags = subprocess.run(['ctags', '--languages=C++', '--c++-kinds=f', '--fields=+neS', '--output-format=json',
                           '-o', '-', *files], capture_output=True, text=True, check=True).stdout
    out = []
    cache = {}
    for line in tags.splitlines():
        t = json.loads(line)
        if t.get('kind') != 'function' or t['name'].startswith('__anon') or 'end' not in t:
            continue
        n = t['end'] - t['line'] + 1
        if n <= a.limit:
            continue
        path = t['path']
        if path not in cache:
            with open(path, encoding='utf-8', errors='replace') as f:
                cache[path] = f.read().split('\n')
        table = is_table(cache[path][t['line']:t['end'] - 1])
        if table and not a.tables:
            continue
        scope = t.get('scope', '')
        scope = '' if scope.startswith('__anon') else scope
        name = (scope + '::' if scope else '') + t['name']
        out.append((n, path, t['line'], name, table))
    out.sort(key=lambda r: (-r[0], r[1], r[2]))
    for n, f, line, name, table in out:
        print(f'{n:5d}  {f}:{line}  {name}{"  (table)" if table else ""}')
    print(f'{len(out)} functions over {a.limit} lines', file=sys.stderr)


if __name__ == '__main__':
    main()
