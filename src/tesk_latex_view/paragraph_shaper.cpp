#include "tesk_latex_view/paragraph_shaper.h"

#include <QPainterPath>
#include <QRawFont>
#include <QTextLayout>

#include <cmath>

namespace tesk::latex::view {

namespace {
bool rightToLeftCode(char32_t c)
{
    return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF) ||
           (c >= 0x10800 && c <= 0x10FFF) || (c >= 0x1E800 && c <= 0x1EFFF);
}
} // namespace

bool hasRightToLeft(const QString &text)
{
    for (char32_t c : text.toUcs4())
        if (rightToLeftCode(c)) return true;
    return false;
}

Qt::LayoutDirection firstStrongDirection(const QString &text)
{
    for (int i = 0; i < text.size(); ++i) {
        char32_t c = text.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            ++i;
        }
        if (rightToLeftCode(c)) return Qt::RightToLeft;
        if ((c >= 0x41 && c <= 0x5A) || (c >= 0x61 && c <= 0x7A) || (c >= 0xC0 && c <= 0x24F) ||
            (c >= 0x370 && c <= 0x58F) || (c >= 0x900 && c <= 0x1FFF) || (c >= 0x3040 && c <= 0x9FFF) ||
            (c >= 0xAC00 && c <= 0xD7AF))
            return Qt::LeftToRight;
    }
    return Qt::LeftToRight;
}

void RunParagraph::draw(QPainter &painter, QPointF p) const
{
    if (scale == 1) {
        for (const auto &r : runs) painter.drawGlyphRun(p, r); // glyph positions carry the baseline
        return;
    }
    painter.save();
    painter.translate(p);
    painter.scale(scale, scale);
    for (const auto &r : runs) painter.drawGlyphRun(QPointF(0, 0), r);
    painter.restore();
}

std::shared_ptr<const RunParagraph> ParagraphTextShaper::buildParagraph(
    const QString &text, const TextFont &font, double pixelSize, std::optional<Qt::LayoutDirection> direction) const
{
    auto out = std::make_shared<RunParagraph>();
    if (!(pixelSize > 0) || !std::isfinite(pixelSize)) return out;
    const int built = int(std::clamp(std::round(pixelSize), 1.0, 4096.0));
    QTextLayout layout(text, fonts_.fontFor(font, built));
    QTextOption option;
    option.setTextDirection(direction.value_or(firstStrongDirection(text)));
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid()) line.setLineWidth(1e6);
    layout.endLayout();
    out->scale = pixelSize / built;
    if (line.isValid()) {
        out->ascent = line.ascent() * out->scale;
        out->descent = line.descent() * out->scale;
        // A run is as wide as its glyphs' advances, as TeX's box of characters: an upright f
        // at its end hangs past it. An italic run ends with its italic correction, as \textit
        // and \mathit set one after the last letter: the ink that leans past its advance.
        out->width = (font.italic ? line.naturalTextWidth() : line.horizontalAdvance()) * out->scale;
        for (const QGlyphRun &r : line.glyphRuns()) out->runs.push_back(r);
    }
    return out;
}

ShapedText ParagraphTextShaper::shape(const QString &text, const TextFont &font)
{
    const auto key = qMakePair(text, font);
    if (auto it = cache_.constFind(key); it != cache_.constEnd()) return *it;
    const auto p = buildParagraph(text, font, 100);
    // A run is as tall and as deep as its glyphs, as TeX's boxes of characters are, not as
    // the font's line: "KMW" stands on the baseline, and a fraction of it sits no higher
    // than the letters need. Glyph positions are measured from the line's top.
    double top = 0, bottom = 0;
    // The outlines' own extent, which may pass the advance (an f's hook) or stand above the
    // box's height (nothing does: the height is the outlines' own).
    std::optional<QRectF> inked;
    for (const QGlyphRun &r : p->runs) {
        const QRawFont raw = r.rawFont();
        const QString face = raw.familyName() + QChar(0x1F) + raw.styleName();
        const QList<quint32> glyphs = r.glyphIndexes();
        const QList<QPointF> positions = r.positions();
        for (qsizetype i = 0; i < glyphs.size() && i < positions.size(); ++i) {
            // The outline's own bounds (the engine's glyph boxes are rounded out to pixels),
            // read once per glyph of a face: a long paragraph repeats few glyphs.
            const auto inkKey = qMakePair(face, glyphs[i]);
            auto known = ink_.constFind(inkKey);
            if (known == ink_.constEnd()) known = ink_.insert(inkKey, raw.pathForGlyph(glyphs[i]).boundingRect());
            const QRectF ink = *known;
            if (ink.isEmpty()) continue;
            const double y = positions[i].y() - p->ascent;
            top = std::max(top, -(ink.top() + y));
            bottom = std::max(bottom, ink.bottom() + y);
            const QRectF placed = ink.translated(positions[i].x(), y);
            inked = inked ? inked->united(placed) : placed;
        }
    }
    ShapedText s{p->width / 100, top / 100, bottom / 100, true};
    if (inked) s.ink = TextInk{inked->left() / 100, inked->right() / 100, -inked->top() / 100, inked->bottom() / 100};
    cache_.insert(key, s);
    return s;
}

} // namespace tesk::latex::view
