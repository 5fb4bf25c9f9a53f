#!/usr/bin/env python3
"""Counts setStyleSheet calls under a folder, and how many of them hold colours of their own.

    python3 tools/screens/style_literals.py src/features [--list]

A call "with a colour literal" names a colour in its own text (#rgb, rgb()/rgba(), or a
colour word such as white); a call "with a scheme colour" writes one of the scheme's colours
into the text it builds (hex(...), .name(), QColor ...). Either is a colour the application
style sheet could hold instead. The whole call is read, over as many lines as it takes.
"""
import os
import re
import sys

# rgb()/rgba() with figures in it (a helper named rgba(colour) writes a scheme colour), and colour
# words, but not an accent's name (AppAccent::blue is the scheme's blue, not a fixed colour).
LITERAL = re.compile(r'#[0-9A-Fa-f]{3,8}\b|\brgba?\s*\(\s*\d|(?<!AppAccent:):\s*(white|black|red|green|blue|gray|grey|orange|yellow)\b')
SCHEME = re.compile(r'\bhex\w*\(|\.name\(|\bQColor\b|css\w*\(|\bcolou?r\w*\(')


def calls(text):
    for m in re.finditer(r'\bsetStyleSheet\s*\(', text):
        i, depth, quote = m.end(), 1, None
        while i < len(text) and depth:
            c = text[i]
            if quote:
                if c == '\\':
                    i += 1
                elif c == quote:
                    quote = None
            elif c in '"\'':
                quote = c
            elif c == '(':
                depth += 1
            elif c == ')':
                depth -= 1
            i += 1
        # A raw string literal R"(...)" is read as plain text, which is enough here.
        yield text.count('\n', 0, m.start()) + 1, text[m.end():i - 1]


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else 'src/features'
    listing = '--list' in sys.argv
    total = literal = scheme = 0
    for d, _, files in os.walk(root):
        for f in sorted(files):
            if not f.endswith(('.cpp', '.h')):
                continue
            path = os.path.join(d, f)
            with open(path, encoding='utf-8') as fh:
                text = fh.read()
            for line, arg in calls(text):
                total += 1
                lit = bool(LITERAL.search(arg))
                sch = bool(SCHEME.search(arg))
                literal += lit
                scheme += sch and not lit
                if listing and (lit or sch):
                    print(f'{path}:{line}: {"literal" if lit else "scheme"}')
    print(f'{root}: {total} setStyleSheet calls, {literal} with a colour literal, '
          f'{scheme} more with a scheme colour written in')


if __name__ == '__main__':
    main()
