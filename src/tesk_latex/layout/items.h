#pragma once
// What layout produces: immutable, positioned drawing items in em of the formula's base
// size (x to the right, y downward, relative to the origin of the box that holds them),
// each tied back to the source span and node of the part of the formula that made it.
// Moving or decorating an item makes a new one; everything else is shared.
#include "tesk_latex/ast/values.h"
#include "tesk_latex/font/path.h"
#include "tesk_latex/layout/context.h"
#include "tesk_latex/source/span.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tesk::latex {

class MathFont;
class MathNode;
class ParseResult;

// A node id computed on first request, then kept; every copy of one ItemInfo shares it.
class DeferredId {
public:
    explicit DeferredId(std::function<std::optional<QString>()> compute) : compute_(std::move(compute)) { }
    // The id of a node of a parse, kept alive with it; no id for a node not in its tree. One
    // allocation less than a function: every item of a layout has one.
    DeferredId(std::shared_ptr<const ParseResult> result, const MathNode *node)
        : result_(std::move(result)), node_(node)
    { }
    const std::optional<QString> &value() const;

private:
    mutable std::function<std::optional<QString>()> compute_;
    mutable std::shared_ptr<const ParseResult> result_;
    const MathNode *node_ = nullptr;
    mutable std::optional<QString> value_;
};

struct ItemInfo {
    SourceSpan span;
    std::shared_ptr<const DeferredId> deferredId; // or
    std::optional<QString> id;
    QStringList classes; // innermost group's class first
    std::optional<QString> link;
    std::optional<int> island;

    std::optional<QString> nodeId() const;
    ItemInfo wrap(const std::optional<QString> &addClass, const std::optional<QString> &newLink) const;
    // A copy for a stretch of the node's source: node id, classes, link and island kept.
    ItemInfo withSpan(SourceSpan s) const
    {
        ItemInfo n = *this;
        n.span = s;
        return n;
    }
};

// x' = a·x + c·y + e, y' = b·x + d·y + f.
struct Affine {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
    // This transform after t.
    Affine times(const Affine &t) const;
    Affine moved(double dx, double dy) const { return {a, b, c, d, e + dx, f + dy}; }
    std::vector<PathCommand> path(const std::vector<PathCommand> &commands) const;
    bool operator==(const Affine &o) const = default;
};

struct GlyphSource {
    const MathFont *font = nullptr;
    int glyph = 0;
    Affine transform;
    GlyphSource moved(double dx, double dy) const { return {font, glyph, transform.moved(dx, dy)}; }
    // The old transform first, then t.
    GlyphSource mapped(const Affine &t) const { return {font, glyph, t.times(transform)}; }
};

enum class ItemKind { glyph, rect, line, path, text, image };

class DisplayItem;
using ItemPtr = std::shared_ptr<const DisplayItem>;

class DisplayItem {
public:
    const ItemKind kind;
    std::optional<LatexColor> color;
    ItemInfo info;

    virtual ~DisplayItem() = default;
    ItemPtr translate(double dx, double dy) const;
    // The info wrapped; the colour filled in only when the item has none.
    ItemPtr decorate(const std::optional<QString> &addClass, const std::optional<LatexColor> &color,
        const std::optional<QString> &link) const;
    ItemPtr withInfo(ItemInfo info) const;

protected:
    DisplayItem(ItemKind k, std::optional<LatexColor> c, ItemInfo i) : kind(k), color(c), info(std::move(i)) { }
    DisplayItem(const DisplayItem &) = default;
    virtual std::shared_ptr<DisplayItem> clone() const = 0;
    virtual void moveBy(double dx, double dy) = 0;
};

template <class T> const T *itemAs(const ItemPtr &p)
{
    return p && p->kind == T::Kind ? static_cast<const T *>(p.get()) : nullptr;
}

class GlyphItem final : public DisplayItem {
public:
    static constexpr ItemKind Kind = ItemKind::glyph;
    const MathFont *font;
    int glyph;
    double x, y, size;
    bool mirrorable, flip;
    GlyphItem(const MathFont *font, int glyph, double x, double y, double size, ItemInfo info, bool mirrorable = false,
        bool flip = false, std::optional<LatexColor> color = std::nullopt)
        : DisplayItem(Kind, color, std::move(info)), font(font), glyph(glyph), x(x), y(y), size(size),
          mirrorable(mirrorable), flip(flip)
    { }
    double advance() const;
    ItemPtr withFlip(bool f, double newX) const;

protected:
    std::shared_ptr<DisplayItem> clone() const override { return std::make_shared<GlyphItem>(*this); }
    void moveBy(double dx, double dy) override
    {
        x += dx;
        y += dy;
    }
};

class RectItem final : public DisplayItem {
public:
    static constexpr ItemKind Kind = ItemKind::rect;
    double x, y, width, height;
    RectItem(
        double x, double y, double width, double height, ItemInfo info, std::optional<LatexColor> color = std::nullopt)
        : DisplayItem(Kind, color, std::move(info)), x(x), y(y), width(width), height(height)
    { }

protected:
    std::shared_ptr<DisplayItem> clone() const override { return std::make_shared<RectItem>(*this); }
    void moveBy(double dx, double dy) override
    {
        x += dx;
        y += dy;
    }
};

class LineItem final : public DisplayItem {
public:
    static constexpr ItemKind Kind = ItemKind::line;
    double x1, y1, x2, y2, thickness;
    bool dashed;
    LineItem(double x1, double y1, double x2, double y2, double thickness, ItemInfo info, bool dashed = false,
        std::optional<LatexColor> color = std::nullopt)
        : DisplayItem(Kind, color, std::move(info)), x1(x1), y1(y1), x2(x2), y2(y2), thickness(thickness),
          dashed(dashed)
    { }

protected:
    std::shared_ptr<DisplayItem> clone() const override { return std::make_shared<LineItem>(*this); }
    void moveBy(double dx, double dy) override
    {
        x1 += dx;
        x2 += dx;
        y1 += dy;
        y2 += dy;
    }
};

class PathItem final : public DisplayItem {
public:
    static constexpr ItemKind Kind = ItemKind::path;
    std::optional<GlyphSource> source;
    std::shared_ptr<const std::vector<PathCommand>> commands;
    std::optional<double> strokeWidth;
    bool fill;
    PathItem(std::vector<PathCommand> commands, ItemInfo info, std::optional<double> strokeWidth, bool fill,
        std::optional<LatexColor> color = std::nullopt, std::optional<GlyphSource> source = std::nullopt)
        : DisplayItem(Kind, color, std::move(info)), source(source),
          commands(std::make_shared<const std::vector<PathCommand>>(std::move(commands))), strokeWidth(strokeWidth),
          fill(fill)
    { }
    // A filled path of the glyph's outline mapped through the source's transform.
    static std::shared_ptr<const PathItem> glyph(
        const GlyphSource &source, ItemInfo info, std::optional<LatexColor> color = std::nullopt);
    static PathCommand move(const PathCommand &c, double dx, double dy);

protected:
    std::shared_ptr<DisplayItem> clone() const override { return std::make_shared<PathItem>(*this); }
    void moveBy(double dx, double dy) override;
};

class TextItem final : public DisplayItem {
public:
    static constexpr ItemKind Kind = ItemKind::text;
    bool mirrored = false;
    std::optional<bool> rtl;
    QString text;
    TextFont font;
    double x, y, size, width;
    // The run's ink as its shaper measured it, per em of size (before slant and reflection).
    std::optional<TextInk> ink;
    TextItem(QString text, TextFont font, double x, double y, double size, double width, ItemInfo info,
        std::optional<bool> rtl = std::nullopt, std::optional<LatexColor> color = std::nullopt)
        : DisplayItem(Kind, color, std::move(info)), rtl(rtl), text(std::move(text)), font(font), x(x), y(y),
          size(size), width(width)
    { }
    ItemPtr withReflected(bool m, double newX) const;

protected:
    std::shared_ptr<DisplayItem> clone() const override { return std::make_shared<TextItem>(*this); }
    void moveBy(double dx, double dy) override
    {
        x += dx;
        y += dy;
    }
};

// An \includegraphics placeholder; never coloured.
class ImageItem final : public DisplayItem {
public:
    static constexpr ItemKind Kind = ItemKind::image;
    bool mirrored = false;
    QString src;
    double x, y, width, height;
    std::optional<QString> alt;
    ImageItem(QString src, double x, double y, double width, double height, ItemInfo info,
        std::optional<QString> alt = std::nullopt)
        : DisplayItem(Kind, std::nullopt, std::move(info)), src(std::move(src)), x(x), y(y), width(width),
          height(height), alt(std::move(alt))
    { }
    ItemPtr withReflected(bool m, double newX) const;

protected:
    std::shared_ptr<DisplayItem> clone() const override { return std::make_shared<ImageItem>(*this); }
    void moveBy(double dx, double dy) override
    {
        x += dx;
        y += dy;
    }
};

} // namespace tesk::latex
