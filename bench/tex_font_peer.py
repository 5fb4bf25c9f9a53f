#!/usr/bin/python3
"""The outline-and-bounds pass of the font bench, done by fontTools: open the font file,
draw every glyph in glyph order through a BoundsPen (exact curve bounds, as the library
computes them). Prints the best of `runs` fresh passes and the glyph count as JSON."""
import json
import sys
import time

from fontTools.pens.boundsPen import BoundsPen
from fontTools.ttLib import TTFont


def one_pass(path):
    start = time.perf_counter()
    font = TTFont(path, lazy=True)
    glyphs = font.getGlyphSet()
    order = font.getGlyphOrder()
    for name in order:
        pen = BoundsPen(glyphs)
        glyphs[name].draw(pen)
        _ = pen.bounds
    return time.perf_counter() - start, len(order)


def main():
    path = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    best, count = min(one_pass(path) for _ in range(runs))
    print(json.dumps({"seconds": best, "glyphs": count}))


if __name__ == "__main__":
    main()
