#!/usr/bin/python3
"""Writes the two small variable fonts the font reader's tests read:

  tests/fixtures/tesk_latex/fonts/variable-glyf.ttf   TrueType outlines with gvar
  tests/fixtures/tesk_latex/fonts/variable-cff2.otf   CFF2 outlines with blends

No Debian font has fvar, gvar, HVAR, MVAR or CFF2, so they are built here once, with
Debian's python3-fonttools, from three masters of one small design: a weight axis
100...400...900 (default 400) with an avar map (650 -> design 525, so normalized 0.5 ->
0.25), HVAR advances, MVAR "xhgt" from the masters' sxHeight, a named instance "Bold" at
700, and a GSUB feature variation ("rvrn": a -> a.alt from design weight 600 up). The
TrueType font also has a composite glyph whose component offset varies.

Run with Debian's interpreter (the one that has fontTools):
    /usr/bin/python3 tools/tesk_latex/make_font_fixtures.py
The files are committed; run it again only to change them.
"""
import os
import sys
import tempfile

from fontTools.designspaceLib import (AxisDescriptor, DesignSpaceDocument, InstanceDescriptor,
                                      RuleDescriptor, SourceDescriptor)
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.t2CharStringPen import T2CharStringPen
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools import varLib

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
OUT = os.path.join(ROOT, "tests", "fixtures", "tesk_latex", "fonts")
FAMILY = "Kestrove Test Variable"
ORDER = [".notdef", "space", "a", "a.alt", "x", "acomp"]
# Per master (design weight): stem width, advance of "a", x-height.
MASTERS = {100: (40, 400, 480), 400: (100, 500, 500), 900: (200, 700, 540)}


def draw(pen, glyph, stem, xheight, quadratic):
    if glyph == ".notdef":
        pen.moveTo((50, 0)); pen.lineTo((50, 700)); pen.lineTo((450, 700)); pen.lineTo((450, 0)); pen.closePath()
    elif glyph == "a":
        pen.moveTo((50, 0)); pen.lineTo((50 + stem, 0)); pen.lineTo((50 + stem, 400)); pen.lineTo((50, 400)); pen.closePath()
    elif glyph == "a.alt":
        pen.moveTo((50, 0)); pen.lineTo((50 + 2 * stem, 0)); pen.lineTo((50, 450)); pen.closePath()
    elif glyph == "x":
        # A bowl whose top is a curve through the x-height.
        pen.moveTo((60, 0)); pen.lineTo((440, 0))
        if quadratic:
            pen.qCurveTo((440 + stem, xheight), (250, xheight))
            pen.qCurveTo((60 - stem, xheight), (60, 0))
        else:
            pen.curveTo((440 + stem, xheight / 2), (350, xheight), (250, xheight))
            pen.curveTo((150, xheight), (60 - stem, xheight / 2), (60, 0))
        pen.closePath()
    elif glyph == "acomp":
        # (CFF has no composites: the same shape drawn out.)
        pen.moveTo((250, 0)); pen.lineTo((250 + stem, 0)); pen.lineTo((250 + stem, 400)); pen.lineTo((250, 400)); pen.closePath()


def master(weight, cff):
    stem, advance, xheight = MASTERS[weight]
    fb = FontBuilder(1000, isTTF=not cff)
    fb.setupGlyphOrder(ORDER)
    fb.setupCharacterMap({0x20: "space", 0x61: "a", 0x78: "x", 0xE000: "acomp"})
    advances = {".notdef": 500, "space": 250, "a": advance, "a.alt": advance + 50, "x": 500, "acomp": advance + 200}
    if cff:
        strings = {}
        for g in ORDER:
            pen = T2CharStringPen(advances[g], None)
            draw(pen, g, stem, xheight, quadratic=False)
            strings[g] = pen.getCharString()
        fb.setupCFF("KestroveTestVariable", {"FullName": FAMILY}, strings, {})
        lsb = {g: strings[g].calcBounds(None)[0] if strings[g].calcBounds(None) else 0 for g in ORDER}
    else:
        glyphs = {}
        for g in ORDER:
            pen = TTGlyphPen(glyphs)
            if g == "acomp":
                pen.addComponent("a", (1, 0, 0, 1, 200, 0))
            else:
                draw(pen, g, stem, xheight, quadratic=True)
            glyphs[g] = pen.glyph()
        fb.setupGlyf(glyphs)
        table = fb.font["glyf"]
        for g in ORDER:
            table[g].recalcBounds(table)
        lsb = {g: getattr(table[g], "xMin", 0) for g in ORDER}
    fb.setupHorizontalMetrics({g: (advances[g], lsb[g]) for g in ORDER})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({"familyName": FAMILY, "styleName": "Regular"})
    fb.setupOS2(version=4, sxHeight=xheight, sCapHeight=700, usWeightClass=weight)
    fb.setupPost()
    return fb.font


def build(cff, path):
    with tempfile.TemporaryDirectory() as tmp:
        doc = DesignSpaceDocument()
        axis = AxisDescriptor()
        axis.tag, axis.name = "wght", "Weight"
        axis.minimum, axis.default, axis.maximum = 100, 400, 900
        axis.map = [(100, 100), (400, 400), (650, 525), (900, 900)]
        doc.addAxis(axis)
        for weight in MASTERS:
            file = os.path.join(tmp, "m%d.%s" % (weight, "otf" if cff else "ttf"))
            master(weight, cff).save(file)
            src = SourceDescriptor()
            src.path = file
            src.location = {"Weight": weight}
            doc.addSource(src)
        bold = InstanceDescriptor()
        bold.familyName, bold.styleName = FAMILY, "Bold"
        bold.userLocation = {"Weight": 700}
        doc.addInstance(bold)
        rule = RuleDescriptor()
        rule.name = "heavy a"
        rule.conditionSets = [[{"name": "Weight", "minimum": 600, "maximum": 900}]]
        rule.subs = [("a", "a.alt")]
        doc.addRule(rule)
        font, _, _ = varLib.build(doc)
        if "DSIG" in font:
            del font["DSIG"]
        font.save(path)
    print("wrote %s (%d bytes)" % (path, os.path.getsize(path)))


def main():
    os.makedirs(OUT, exist_ok=True)
    build(False, os.path.join(OUT, "variable-glyf.ttf"))
    build(True, os.path.join(OUT, "variable-cff2.otf"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
