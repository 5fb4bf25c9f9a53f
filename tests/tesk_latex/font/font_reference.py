"""Prints, as JSON, what fontTools reads from a font file: the figures the font reader's
reference test compares with its own. Usage: font_reference.py FONT [wght=650 ...]

Each location argument adds the advances and outline bounds of every glyph at that
variable-font location."""
import json
import sys

from fontTools.pens.boundsPen import BoundsPen
from fontTools.ttLib import TTFont


class RawGlyph:
    """A TrueType glyph drawn from its own points, its components likewise."""

    def __init__(self, glyf, name):
        self.glyf, self.name = glyf, name

    def draw(self, pen):
        self.glyf[self.name].draw(pen, self.glyf)


def glyph_figures(font, location=None):
    glyph_set = font.getGlyphSet(location=location) if location else font.getGlyphSet()
    # TrueType glyphs as their points stand: the glyph set would move a glyph whose hmtx
    # left side bearing differs from its xMin by the difference, as rasterizers place it.
    glyf = font["glyf"] if "glyf" in font and not location else None
    raw = {name: RawGlyph(glyf, name) for name in font.getGlyphOrder()} if glyf is not None else None
    out = []
    for name in font.getGlyphOrder():
        glyph = glyph_set[name]
        pen = BoundsPen(raw or glyph_set)
        (raw[name] if raw else glyph).draw(pen)
        out.append([glyph.width] + (list(pen.bounds) if pen.bounds else []))
    return out


def construction(c, ids):
    item = {"variants": [[ids[r.VariantGlyph], r.AdvanceMeasurement] for r in c.MathGlyphVariantRecord]}
    if c.GlyphAssembly:
        a = c.GlyphAssembly
        item["parts"] = [[ids[p.glyph], p.StartConnectorLength, p.EndConnectorLength, p.FullAdvance, p.PartFlags]
                         for p in a.PartRecords]
        item["italic"] = a.ItalicsCorrection.Value
    return item


def math_figures(font, ids):
    table = font["MATH"].table
    constants = {}
    for name, value in vars(table.MathConstants).items():
        constants[name[0].lower() + name[1:]] = getattr(value, "Value", value)
    out = {"constants": constants}
    info = table.MathGlyphInfo
    for key, sub, cov_attr, values_attr in (("italics", info.MathItalicsCorrectionInfo, "Coverage", "ItalicsCorrection"),
                                            ("topAccents", info.MathTopAccentAttachment, "TopAccentCoverage",
                                             "TopAccentAttachment")):
        if sub:
            glyphs = getattr(sub, cov_attr).glyphs
            out[key] = {str(ids[g]): v.Value for g, v in zip(glyphs, getattr(sub, values_attr))}
        else:
            out[key] = {}
    variants = table.MathVariants
    out["minConnectorOverlap"] = variants.MinConnectorOverlap
    for key, cov, items in (("vertical", variants.VertGlyphCoverage, variants.VertGlyphConstruction),
                            ("horizontal", variants.HorizGlyphCoverage, variants.HorizGlyphConstruction)):
        out[key] = {str(ids[g]): construction(c, ids) for g, c in zip(cov.glyphs if cov else [], items or [])}
    return out


def ssty(font, ids):
    out = {}
    if "GSUB" not in font:
        return out
    gsub = font["GSUB"].table
    for record in gsub.FeatureList.FeatureRecord:
        if record.FeatureTag != "ssty":
            continue
        for index in record.Feature.LookupListIndex:
            lookup = gsub.LookupList.Lookup[index]
            for sub in lookup.SubTable:
                if lookup.LookupType == 7:
                    sub = sub.ExtSubTable
                if hasattr(sub, "alternates"):
                    pairs = {g: alts for g, alts in sub.alternates.items()}
                elif hasattr(sub, "mapping"):
                    pairs = {g: [s] for g, s in sub.mapping.items()}
                else:
                    continue
                for g, alts in pairs.items():
                    out.setdefault(str(ids[g]), [ids[a] for a in alts])
    return out


def main():
    font = TTFont(sys.argv[1])
    ids = {name: i for i, name in enumerate(font.getGlyphOrder())}
    out = {
        "glyphCount": font["maxp"].numGlyphs,
        "unitsPerEm": font["head"].unitsPerEm,
        "cmap": {str(cp): ids[name] for cp, name in font.getBestCmap().items()},
        "glyphs": glyph_figures(font),
        "ssty": ssty(font, ids),
        "locations": [],
    }
    if "MATH" in font:
        out["math"] = math_figures(font, ids)
    for arg in sys.argv[2:]:
        location = {k: float(v) for k, v in (pair.split("=") for pair in arg.split(","))}
        out["locations"].append({"location": location, "glyphs": glyph_figures(font, location)})
    json.dump(out, sys.stdout)


if __name__ == "__main__":
    main()
