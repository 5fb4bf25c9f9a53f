#pragma once
// Draws the display items of a laid-out formula with QPainter: glyphs as text from their
// font copy when it is ready, else (and for assembly pieces and emboldened glyphs) as
// outlines batched per font, colour and mirroring into one filled path (a lone small glyph
// blended from an image of its outline); rules and lines
// snapped to device pixels when thin; text runs as the shaper's glyph runs. What a list
// draws is worked out on its first paint and kept: painted again at the same place, size and
// colour, the kept steps are replayed without reading the items.
#include "tesk_latex/layout/box.h"
#include "tesk_latex_view/glyph_masks.h"
#include "tesk_latex_view/glyph_text.h"
#include "tesk_latex_view/paragraph_shaper.h"

#include <QColor>
#include <QHash>
#include <QPainter>
#include <QPainterPath>

#include <list>
#include <memory>
#include <unordered_map>

namespace tesk::latex::view {

class MathPainter {
public:
    explicit MathPainter(std::shared_ptr<ParagraphTextShaper> shaper);
    virtual ~MathPainter() = default;

    // Kept paints of item lists, least recently used out first.
    static constexpr int recordCapacity = 256;

    // Items in em with the formula's origin at offset; ratio 0 snaps nothing; weight is an
    // extra outline stroke in em; size is logical pixels per em.
    virtual void paint(QPainter &painter, QPointF offset, const ItemList &items, QColor color, double ratio,
        double weight, double size);
    // Font units to the canvas for a glyph item: k = size × s ÷ units per em, y flipped; a
    // mirrored glyph is flipped in x and moved right by its advance, so it fills its own box.
    static Affine placement(const GlyphItem &g, QPointF offset, double s);

    // The outline of a glyph in font units, y up; built once per font and glyph.
    static const QPainterPath &glyphPath(const MathFont &font, int glyph);
    static int fontGeneration();
    // Starts the font copy of a math font so glyphs can be drawn as text once it is ready.
    static void preloadFont(const MathFont &font);

    const std::shared_ptr<ParagraphTextShaper> &shaper() const { return shaper_; }
    GlyphText &glyphText() { return glyphText_; }
    // Lone outline glyphs of up to GlyphMasks::maxExtent device pixels are blended from kept
    // images; off (GlyphMasks::setEnabled), every outline is filled as a path.
    GlyphMasks &glyphMasks() { return *masks_; }
    // Off: every glyph from its outline (what the painter does until a copy is ready).
    void setGlyphTextEnabled(bool on) { glyphTextOn_ = on; }
    // Counts fills of outline batches in the last paint (tests read it).
    int lastBatchCount() const { return batches_; }
    // Off: paints are drawn and not kept (for a caller that keeps a picture of them itself).
    void setKeepPaints(bool on) { keep_ = on; }
    bool keepPaints() const { return keep_; }
    // Item lists whose paint is kept (tests read it).
    int keptPaints() const { return int(records_.size()); }

private:
    struct RunKey {
        QString text;
        TextFont font;
        double px;
        int rtl; // -1 absent, 0, 1
        bool operator==(const RunKey &o) const = default;
    };
    friend size_t qHash(const RunKey &k, size_t seed);
    // The run's paragraph, and how far right it starts (past spaces it does not draw).
    std::shared_ptr<const RunParagraph> run(const TextItem &t, double px, double *shift);
    // The steps that paint the items.
    PaintSteps record(QPointF offset, const ItemList &items, QColor color, double ratio, double weight, double size);
    class Recorder;

    // A kept paint is named by its list's address and length and every input of the paint;
    // the list itself is held beside it and compared, since an address may be reused.
    struct RecordKey {
        const ItemPtr *items;
        size_t count;
        double x, y;
        QColor color;
        double ratio, weight, size;
        bool glyphText;
        int generation; // bumped as a font copy is registered: glyphs drawn as outlines turn to text
        bool operator==(const RecordKey &o) const = default;
    };
    struct RecordKeyHash {
        size_t operator()(const RecordKey &k) const;
    };
    struct Record {
        RecordKey key;
        ItemList items; // held: no item of it can be freed and its address reused while kept
        PaintSteps steps;
    };

    std::shared_ptr<ParagraphTextShaper> shaper_;
    GlyphText glyphText_;
    std::shared_ptr<GlyphMasks> masks_ = std::make_shared<GlyphMasks>(); // shared with the kept steps
    QHash<RunKey, std::shared_ptr<const RunParagraph>> runs_;
    std::list<Record> records_; // oldest first
    std::unordered_map<RecordKey, std::list<Record>::iterator, RecordKeyHash> recordIndex_;
    bool glyphTextOn_ = true;
    bool keep_ = true;
    int batches_ = 0;
};

QColor toQColor(const LatexColor &c);
QPainterPath toPainterPath(const std::vector<PathCommand> &commands, double scale = 1, QPointF offset = {});

} // namespace tesk::latex::view
