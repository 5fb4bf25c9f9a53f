#pragma once
// Text runs of formulas through Qt's text engine (QTextLayout, HarfBuzz inside): measured
// once per (text, font) at 100 px and divided, so the per-em metrics carry no rounding of
// small sizes; laid out again as glyph runs for painting.
#include "tesk_latex/layout/shaper.h"
#include "tesk_latex_view/text_fonts.h"

#include <QColor>
#include <QGlyphRun>
#include <QHash>
#include <QPainter>
#include <QRectF>

#include <memory>
#include <optional>
#include <vector>

namespace tesk::latex::view {

// Left-to-right unless the first strong code point (Latin, Greek, CJK... against Hebrew,
// Arabic and the other right-to-left blocks) says otherwise; digits and signs are skipped.
Qt::LayoutDirection firstStrongDirection(const QString &text);
// True when any code point of the text lies in a right-to-left block.
bool hasRightToLeft(const QString &text);

// One laid-out single-line run: its glyphs, and its metrics in pixels of the size it was
// asked for (built at a whole pixel size and drawn scaled to the exact one).
struct RunParagraph {
    std::vector<QGlyphRun> runs;
    double ascent = 0, descent = 0, width = 0;
    double scale = 1; // requested size ÷ built pixel size
    // Draws with the run's top-left corner at p.
    void draw(QPainter &painter, QPointF p) const;
};

class ParagraphTextShaper final : public TextShaper {
public:
    explicit ParagraphTextShaper(MathTextFonts fonts) : fonts_(std::move(fonts)) { }
    const MathTextFonts &fonts() const { return fonts_; }

    ShapedText shape(const QString &text, const TextFont &font) override;
    std::shared_ptr<const RunParagraph> buildParagraph(const QString &text, const TextFont &font, double pixelSize,
        std::optional<Qt::LayoutDirection> direction = std::nullopt) const;

private:
    MathTextFonts fonts_;
    QHash<QPair<QString, TextFont>, ShapedText> cache_;
    QHash<QPair<QString, quint32>, QRectF> ink_; // glyph outline bounds at 100 px by face and glyph
};

} // namespace tesk::latex::view
