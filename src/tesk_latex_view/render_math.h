#pragma once
// The render object of one laid-out formula: its size, baseline and intrinsic widths from the
// layout and the font size; painting with pixel snapping, class colours and weights, the
// focus ring and equation numbers, the ink from recorded tiles of what is shown when nothing
// but the offset changed; selection between selection units with the copied TeX slice; and
// the spoken accessibility nodes of its parts. The Math widget owns one; a Markdown view may drive one
// directly as the selection container.
#include "tesk_latex/ast/result.h"
#include "tesk_latex/layout/hit_test.h"
#include "tesk_latex/output/speech.h"
#include "tesk_latex_view/theme.h"

#include <QColor>
#include <QMetaObject>
#include <QImage>
#include <QPointer>
#include <QVariantAnimation>
#include <QPointF>
#include <QRectF>

#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <vector>

class QPainter;

namespace tesk::latex::view {

class MathPainter;
class RenderMath;

// A part of the formula marked for the reader: the ink of its source span stands on a
// rounded field of `color`.
struct MathHighlight {
    SourceSpan span;
    QColor color;
    bool operator==(const MathHighlight &o) const = default;
};

struct MathCopyFormat {
    QString name = QStringLiteral("latex");
    // The selected source and whether it is the whole formula, to the copied text.
    std::function<QString(const QString &, bool)> convert = [](const QString &s, bool) { return s; };
    QString toString() const { return QStringLiteral("MathCopyFormat.") + name; }
};

class MathSelectionRegistrar {
public:
    virtual ~MathSelectionRegistrar() = default;
    virtual void add(RenderMath *selectable) = 0;
    virtual void remove(RenderMath *selectable) = 0;
};

enum class SelectionResult { none, next, previous, end };

struct SelectionEvent {
    enum class Kind {
        startEdge,
        endEdge,
        clear,
        selectAll,
        selectWord,
        selectParagraph,
        granularExtend,
        directionalExtend,
        other
    };
    enum class Direction { forward, backward, nextLine, previousLine };
    Kind kind = Kind::other;
    QPointF globalPoint;                      // edge updates, word and paragraph gestures
    bool forward = true;                      // granular extend
    bool atEnd = true;                        // granular and directional extend: move the end (else the start)
    Direction direction = Direction::forward; // directional extend

    SelectionEvent() = default;
    SelectionEvent(Kind k, QPointF p = {}) : kind(k), globalPoint(p) { }
    static SelectionEvent extend(bool forward, bool atEnd)
    {
        SelectionEvent e(Kind::granularExtend);
        e.forward = forward;
        e.atEnd = atEnd;
        return e;
    }
};

struct SelectionPoint {
    QPointF position;
    double lineHeight = 0;
    bool leftHandle = true;
    bool operator==(const SelectionPoint &o) const = default;
};

struct SelectionGeometry {
    enum class Status { none, collapsed, uncollapsed };
    std::optional<SelectionPoint> start, end;
    Status status = Status::none;
    std::vector<QRectF> rects;
    bool hasContent = true;
    bool operator==(const SelectionGeometry &o) const = default;
};

struct SemanticsNode {
    QRectF rect;
    QString label;
    std::vector<std::shared_ptr<SemanticsNode>> children;
};

class RenderMath {
public:
    RenderMath();
    ~RenderMath();
    RenderMath(const RenderMath &) = delete;
    RenderMath &operator=(const RenderMath &) = delete;

    // Requests to the owner; each may be empty.
    std::function<void()> onPaintRequest, onLayoutRequest, onSemanticsRequest;
    // From the selection container's coordinates to this object's (identity when unset).
    std::function<QPointF(QPointF)> globalToLocal;

    void setMathLayout(std::shared_ptr<const MathLayout> layout);
    void setResult(std::shared_ptr<const ParseResult> result);
    void setFontSize(double size);
    void setColor(QColor color);
    void setPainter(std::shared_ptr<MathPainter> painter);
    void setClassStyles(MathClassStyles styles);
    void setBold(bool bold);
    void setDevicePixelRatio(double ratio);
    void setSelectionColor(QColor color);
    void setFocusSpan(std::optional<SourceSpan> span);
    void setCopyFormat(MathCopyFormat format) { copyFormat_ = std::move(format); }
    void setRegistrar(MathSelectionRegistrar *registrar);
    void setSpeech(SpeechLanguage language, SpeechVerbosity verbosity) { language_ = language, verbosity_ = verbosity; }
    // The marked parts, and the animation that carries the change from the list before:
    // its value runs from 0 (the previous highlights) to 1 (these), and each step repaints.
    // Without one the new highlights show at once. The same list again changes nothing.
    void setHighlights(std::vector<MathHighlight> highlights, QVariantAnimation *animation = nullptr);
    const std::vector<MathHighlight> &highlights() const { return highlights_; }
    const std::vector<MathHighlight> &previousHighlights() const { return previousHighlights_; }

    const std::shared_ptr<const MathLayout> &mathLayout() const { return layout_; }
    const std::shared_ptr<const ParseResult> &result() const { return result_; }
    double fontSize() const { return fontSize_; }

    // Geometry in logical pixels, origin at the top-left corner.
    static double baselineOf(const MathLayout &layout, double fontSize);
    double ascent() const;
    double descent() const;
    double numbersWidth() const;
    double naturalWidth() const;
    bool numbersLeft() const;
    QPointF origin() const;
    QSizeF naturalSize() const { return {naturalWidth(), ascent() + descent()}; }
    // How far the ink stands above the box's top and below its bottom, in logical pixels
    // (0 where it stays inside): TeX boxes some constructions smaller than their ink, an
    // over-arrow's barbs or a smashed formula, and a widget keeps room to draw it.
    double inkAbove() const;
    double inkBelow() const;
    // The same past the left and right of the natural size: a label clapped under a sum, a
    // wide accent's tip, an italic letter's overhang.
    double inkLeft() const;
    double inkRight() const;
    // The size for a largest allowed size (the natural size, cut to the room given).
    QSizeF sizeFor(QSizeF room) const;
    void performLayout(QSizeF room);
    QSizeF size() const { return size_; }
    QRectF toLocal(const EmRect &r) const;
    std::optional<QRectF> partRect(SourceSpan span) const;

    // Draws the formula with its local origin at offset. Only what lies in `exposed` (in the
    // painter's coordinates; by default the painter's clip, else its device) is drawn.
    void paint(QPainter &painter, QPointF offset, std::optional<QRectF> exposed = std::nullopt);
    // The ink is recorded in tiles of the picture of the whole ink, made as each is first
    // shown: a formula tens of thousands of pixels long costs the memory of what is on screen.
    static constexpr int tileSize = 512; // device pixels a side
    // Tiles of all render objects together keep at most so many bytes; the least recently
    // drawn go first.
    static constexpr qsizetype tileBudget = qsizetype(64) << 20;
    static qsizetype keptTileBytes();
    // How many ink tiles were recorded, and how many this object keeps (tests read them).
    int pictureRecordings() const { return recordings_; }
    int keptTiles() const { return int(tiles_.size()); }

    // Selection.
    SelectionResult dispatchSelectionEvent(const SelectionEvent &event);
    const SelectionGeometry &value() const { return value_; }
    int addListener(std::function<void()> listener);
    void removeListener(int id);
    std::vector<QRectF> boundingBoxes() const { return {QRectF(QPointF(0, 0), size_)}; }
    std::optional<QString> selectedContent();
    const std::vector<SelectionUnit> &units();
    std::optional<int> selectionStart() const { return start_; }
    std::optional<int> selectionEnd() const { return end_; }

    // Accessibility.
    QString label();
    const std::vector<MathPart> &parts();
    // The part nodes under the formula's node (empty when the formula has fewer than two
    // visible parts at its first level with children).
    std::vector<std::shared_ptr<SemanticsNode>> assembleSemantics();
    void clearSemantics() { nodeCache_.clear(); }

    void dispose();

private:
    struct PictureKey {
        ItemListPtr items; // held, so a freed list's address can never match
        double fontSize;
        QRgb color;
        double weight, ratio;
        std::shared_ptr<MathPainter> painter;
        int generation;
        bool operator==(const PictureKey &o) const = default;
    };
    void requestPaint() const;
    void requestLayout() const;
    void requestSemantics() const;
    void dropCaches();
    void clearSelection();
    void updateGeometry();
    void setGeometry(SelectionGeometry g);
    std::pair<int, SelectionResult> boundaryAt(QPointF local);
    std::vector<QRectF> selectionRects(int lo, int hi);
    std::vector<int> unitLines();
    const std::vector<SelectionUnit> &topUnits();
    void paintInk(QPainter &painter, QPointF p, double weight, const QRectF &exposed);
    void dropTiles();
    // The root items' indices whose ink may fall in a rectangle (logical pixels from the
    // formula's origin), in list order, with the neighbours an assembly piece is joined to.
    std::vector<size_t> itemsIn(const QRectF &area, double weight) const;
    const std::vector<EmRect> &itemInk() const;
    void paintHighlights(QPainter &painter, QPointF offset);
    void dropAnimation();
    bool rtl() const { return false; }
    QString speak(SourceSpan span);
    std::vector<MathPart> painted(const std::vector<MathPart> &list) const;
    std::vector<std::shared_ptr<SemanticsNode>> semanticsFor(const std::vector<MathPart> &list, int depth);
    std::optional<MathClassStyle> styleOf(const ItemInfo &info) const;
    QPointF snapped(QPointF p) const;

    std::shared_ptr<const MathLayout> layout_;
    std::shared_ptr<const ParseResult> result_;
    double fontSize_ = 14;
    QColor color_ = Qt::black;
    std::shared_ptr<MathPainter> painter_;
    MathClassStyles classStyles_;
    bool bold_ = false;
    double ratio_ = 0;
    QColor selectionColor_ = QColor::fromRgba(0x6633B5E5u);
    std::optional<SourceSpan> focusSpan_;
    std::vector<MathHighlight> highlights_, previousHighlights_;
    QPointer<QVariantAnimation> animation_;
    QMetaObject::Connection animationTick_;
    MathCopyFormat copyFormat_;
    MathSelectionRegistrar *registrar_ = nullptr;
    bool registered_ = false;
    SpeechLanguage language_ = SpeechLanguage::english;
    SpeechVerbosity verbosity_ = SpeechVerbosity::normal;
    QSizeF size_;
    bool hasSize_ = false;

    std::optional<PictureKey> pictureKey_;
    QPointF pictureAt_;       // the picture's top left from the formula's origin, logical pixels
    double pictureWidth_ = 0; // its size in device pixels
    double pictureHeight_ = 0;
    // A tile kept in the list all render objects share, oldest drawn first.
    struct KeptTile {
        RenderMath *owner;
        quint64 id;
        QImage image;
    };
    static std::list<KeptTile> &keptTileList();
    std::unordered_map<quint64, std::list<KeptTile>::iterator> tiles_; // by column << 32 | row
    int recordings_ = 0;
    // The ink rectangle of each root item in em, grown by a path's stroke.
    mutable std::optional<std::vector<EmRect>> itemInk_;

    std::optional<int> start_, end_;
    std::optional<std::vector<SelectionUnit>> units_, topUnits_;
    SelectionGeometry value_;
    std::vector<std::pair<int, std::function<void()>>> listeners_;
    int nextListener_ = 0;

    // The root items with a non-empty span, sorted by span start, and their bounds: a part's
    // rectangle looks only at the items that start inside its span.
    struct SpanIndex {
        std::vector<int> starts, ends;
        std::vector<EmRect> bounds;
    };
    const SpanIndex &spanIndex() const;
    mutable std::optional<SpanIndex> spanIndex_;
    // The ink's overflow past the box's four edges, in em.
    struct InkOverflow {
        double above = 0, below = 0, left = 0, right = 0;
    };
    const InkOverflow &inkOverflow() const;
    mutable std::optional<InkOverflow> inkOverflow_;

    std::optional<std::vector<MathPart>> parts_;
    std::optional<QString> label_;
    QHash<QString, QString> speech_;
    std::map<std::tuple<int, int, int, int>, std::shared_ptr<SemanticsNode>> nodeCache_;
    std::map<std::tuple<int, int, int>, int> occurrences_;
    bool disposed_ = false;
};

} // namespace tesk::latex::view
