#include "tesk_latex/layout/engine_p.h"

#include "tesk_latex/font/math_font.h"

#include <cmath>

namespace tesk::latex {

using namespace layout_detail;

bool MathLayout::leqno() const
{
    for (const EquationNumber &n : numbers)
        if (n.left) return true;
    return false;
}

PreparedFormula::PreparedFormula(
    std::shared_ptr<const ParseResult> result, LayoutOptions options, std::shared_ptr<TextShaper> shaper)
    : engine_(
          std::make_unique<Engine>(std::move(result), std::move(options), MathFont::latinModern(), std::move(shaper)))
{ }

PreparedFormula::~PreparedFormula() = default;

std::shared_ptr<const MathLayout> PreparedFormula::layoutAt()
{
    for (const auto &[w, l] : cache_)
        if (!w) return l;
    if (cache_.size() > 16) cache_.erase(cache_.begin());
    auto l = engine_->unbroken();
    cache_.emplace_back(std::nullopt, l);
    return l;
}

std::shared_ptr<PreparedFormula> prepareFormula(
    std::shared_ptr<const ParseResult> result, const LayoutOptions &options, std::shared_ptr<TextShaper> shaper)
{
    return std::make_shared<PreparedFormula>(std::move(result), options, std::move(shaper));
}

namespace layout_detail {

Engine::Engine(std::shared_ptr<const ParseResult> result, LayoutOptions options, const MathFont &font,
    std::shared_ptr<TextShaper> shaper)
    : result_(std::move(result)), options_(std::move(options)), font_(font), shaper_(std::move(shaper)),
      stretcher_(font_, &budget_)
{ }

const LayoutContext &Engine::firstContext()
{
    if (!ctx_) ctx_ = LayoutContext(&font_, options_.displayMode ? MathStyle::display : MathStyle::text);
    return *ctx_;
}

ItemInfo Engine::info(const MathNode *node) const
{
    ItemInfo i;
    if (!node) return i;
    i.span = node->span;
    i.island = island_;
    // Nodes the engine made itself are not in the tree: their id is absent. The lookup is by
    // identity only, so a node that no longer exists is never read.
    if (!ids_ || ids_->size() == ids_->capacity()) {
        ids_ = std::make_shared<std::vector<DeferredId>>();
        ids_->reserve(kIdsPerBlock);
    }
    ids_->emplace_back(result_, node);
    i.deferredId = std::shared_ptr<const DeferredId>(ids_, &ids_->back());
    return i;
}

std::shared_ptr<const MathLayout> Engine::unbroken()
{
    if (unbroken_) return unbroken_;
    equationCounter_ = 0;
    const LayoutContext &ctx = firstContext();
    std::vector<NodeList> lines(1);
    std::vector<std::optional<Dimension>> gaps;
    if (result_->root()) {
        for (const NodePtr &n : result_->root()->nodes) {
            if (const auto *br = nodeAs<LineBreakNode>(n)) {
                std::optional<Dimension> gap = br->gap;
                const double v = vspaceIn(lines.back());
                if (v != 0) gap = Dimension((gap ? ctx.length(*gap) / ctx.scale() : 0) + v, LengthUnit::em);
                gaps.push_back(gap);
                lines.emplace_back();
            } else {
                lines.back().push_back(n);
            }
        }
    }
    std::vector<Box> boxes;
    boxes.reserve(lines.size());
    for (const NodeList &l : lines) boxes.push_back(rowWithNumbers(l, ctx));
    Box box = boxes.size() == 1 ? boxes.front() : stackLines(boxes, gaps, ctx);
    const double last = vspaceIn(lines.back()) * ctx.scale();
    if (last > 0) box = box.withSize(box.depth + last);
    if (const auto &tag = result_->tag()) numbers_.push_back({tag->left, tagBox(*tag, ctx), 0});
    auto layout = std::make_shared<MathLayout>();
    layout->cut = budget_.cut();
    // Compose the item positions once, here, so that readers get plain lists and the parts
    // the boxes were built from are let go. A cut layout is never drawn (it stands for the
    // source), so its items are not composed at all: composing the budget's worth of items
    // would make and touch some 200 MB that nobody reads.
    layout->box = box;
    layout->box.items = layout->cut ? BoxItems() : box.items.flattened();
    layout->numbers = numbers_;
    for (EquationNumber &n : layout->numbers) n.box.items = layout->cut ? BoxItems() : n.box.items.flattened();
    unbroken_ = layout;
    return unbroken_;
}

Box Engine::rowWithNumbers(const NodeList &nodes, const LayoutContext &ctx)
{
    std::set<const ArrayNode *> arrays;
    topLevelArrays(nodes, arrays);
    struct Restore {
        std::set<const ArrayNode *> &s;
        ~Restore() { s.clear(); }
    } restore{topLevelArrays_};
    topLevelArrays_ = std::move(arrays);
    return row(nodes, ctx);
}

void Engine::topLevelArrays(const NodeList &nodes, std::set<const ArrayNode *> &out) const
{
    for (const NodePtr &n : nodes) {
        if (!n) continue;
        if (const auto *a = nodeAs<ArrayNode>(n)) out.insert(a);
        else if (const auto *r = nodeAs<RowNode>(n); r && !r->braced) topLevelArrays(r->nodes, out);
        else if (const auto *e = nodeAs<EncloseNode>(n)) topLevelArrays({e->body}, out);
        else if (const auto *lr = nodeAs<LeftRightNode>(n); lr && lr->body) topLevelArrays(lr->body->nodes, out);
    }
}

double Engine::vspaceIn(const NodeList &nodes)
{
    double sum = 0;
    const LayoutContext &ctx = firstContext();
    for (const NodePtr &n : nodes) {
        if (!n) continue;
        if (const auto *s = nodeAs<SpaceNode>(n)) {
            if (s->cmd == QLatin1String("\\vspace") && s->width) sum += ctx.length(*s->width) / ctx.scale();
        } else if (const auto *r = nodeAs<RowNode>(n)) {
            sum += vspaceIn(r->nodes);
        } else if (const auto *t = nodeAs<TextGroupNode>(n); t && t->body) {
            sum += vspaceIn(t->body->nodes);
        } else if (const auto *f = nodeAs<FontNode>(n); f && f->body) {
            sum += vspaceIn(f->body->nodes);
        } else if (const auto *c = nodeAs<ColorNode>(n); c && c->body) {
            sum += vspaceIn(c->body->nodes);
        }
    }
    return sum;
}

Box Engine::stackLines(
    const std::vector<Box> &lines, const std::vector<std::optional<Dimension>> &gaps, const LayoutContext &ctx)
{
    std::vector<Box::Placed> placed;
    double y = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) {
            double b = 1.2 * ctx.scale();
            if (b - lines[i - 1].depth - lines[i].height < 0) b = lines[i - 1].depth + lines[i].height + 0.1;
            if (i - 1 < gaps.size() && gaps[i - 1]) b += ctx.length(*gaps[i - 1]);
            y += b;
        }
        placed.push_back({lines[i], y, 0});
    }
    return Box::vbox(placed);
}

Box Engine::nodeBox(const MathNode *node, const LayoutContext &ctx)
{
    if (!node) return Box::empty();
    if (const auto *r = nodeAs<RowNode>(node)) {
        if (r->nodes.empty() && r->incomplete) return Box::empty();
        return row(r->nodes, ctx);
    }
    DepthGuard guard(*this);
    ScratchPieces ps(*this);
    pieces(node, ctx, ps.list);
    return assembleFrom(ps.list, ctx);
}

Box Engine::nodeBox(const NodePtr &node, const LayoutContext &ctx)
{
    if (!node || node->type == NodeType::Row) return nodeBox(node.get(), ctx);
    DepthGuard guard(*this);
    ScratchPieces ps(*this);
    rowPieces(NodeList{node}, ctx, ps.list);
    return assembleFrom(ps.list, ctx);
}

Box Engine::row(const NodeList &nodes, const LayoutContext &ctx)
{
    DepthGuard guard(*this);
    ScratchPieces ps(*this);
    rowPieces(nodes, ctx, ps.list);
    return assembleFrom(ps.list, ctx);
}

Box Engine::tagBox(const TagNode &tag, const LayoutContext &ctx)
{
    const LayoutContext t = ctx.copyWith({.style = MathStyle::text, .textMode = true});
    if (!tag.body) return Box::empty();
    if (tag.starred) return textGroup(*tag.body, t);
    return formed(*tag.body, t, &tag);
}

Box Engine::autoNumber(const LayoutContext &ctx, const ArrayNode &array)
{
    QString number;
    if (!subequationNumber_) {
        number = QString::number(++equationCounter_);
    } else {
        const int k = letterCounter_++;
        number = QString::number(*subequationNumber_) + QChar(char16_t(97 + k % 26));
    }
    const LayoutContext t = ctx.copyWith({.style = MathStyle::text, .textMode = true});
    if (!result_->tagForm())
        return shapeText(QLatin1Char('(') + number + QLatin1Char(')'), TextFont{}, t, info(&array));
    const RowNode content(array.span, {std::make_shared<const TextNode>(array.span, number)});
    return formed(content, t, &array);
}

int Engine::startSubequations()
{
    subequationNumber_ = ++equationCounter_;
    letterCounter_ = 0;
    return *subequationNumber_;
}

Box Engine::formed(const RowNode &content, const LayoutContext &ctx, const MathNode *node)
{
    const auto &form = result_->tagForm();
    if (!form) {
        const ItemInfo i = info(node);
        return Box::hbox({shapeText(QStringLiteral("("), TextFont{}, ctx, i), textGroup(content, ctx),
            shapeText(QStringLiteral(")"), TextFont{}, ctx, i)});
    }
    std::vector<Box> parts;
    if (form->left) parts.push_back(textGroup(*form->left, ctx));
    if (form->style) {
        QString name = *form->style;
        if (name.startsWith(QLatin1Char('\\'))) name.remove(0, 1);
        auto body = std::make_shared<const RowNode>(content.span, content.nodes, content.braced);
        const RowNode wrapped(content.span, {std::make_shared<const FontNode>(content.span, name, body)});
        parts.push_back(textGroup(wrapped, ctx));
    } else {
        parts.push_back(textGroup(content, ctx));
    }
    if (form->right) parts.push_back(textGroup(*form->right, ctx));
    return Box::hbox(parts);
}

Piece Engine::atomFor(const MathNode *node, const LayoutContext &ctx)
{
    Piece p;
    p.kind = Piece::atom;
    p.context = ctx;
    p.type = AtomType::Ord;
    switch (node->type) {
    case NodeType::Array: p.box = array(*static_cast<const ArrayNode *>(node), ctx); break;
    case NodeType::ProofTree: p.box = proofTree(*static_cast<const ProofTreeNode *>(node), ctx); break;
    case NodeType::Diagram: p.box = diagram(static_cast<const DiagramNode &>(*node), ctx); break;
    case NodeType::CdArrow:
        p.box = cdArrow(*static_cast<const CdArrowNode *>(node), ctx, 2.5 * ctx.scale());
        p.type = AtomType::Rel;
        break;
    case NodeType::Line: p.box = line(*static_cast<const LineNode *>(node), ctx); break;
    case NodeType::Accent: p.box = accent(*static_cast<const AccentNode *>(node), ctx); break;
    case NodeType::ExtArrow:
        p.box = extArrow(*static_cast<const ExtArrowNode *>(node), ctx);
        p.type = AtomType::Rel;
        break;
    case NodeType::Enclose:
        p.box = enclose(*static_cast<const EncloseNode *>(node), ctx);
        if (static_cast<const EncloseNode *>(node)->cmd == QLatin1String("\\centernot")) p.type = AtomType::Rel;
        break;
    case NodeType::Brace:
        p.box = brace(*static_cast<const BraceNode *>(node), ctx);
        p.type = AtomType::Op;
        break;
    case NodeType::Ref: p.box = ref(*static_cast<const RefNode *>(node), ctx); break;
    case NodeType::Graphics: p.box = graphics(*static_cast<const GraphicsNode *>(node), ctx); break;
    case NodeType::Reflect: p.box = reflect(nodeBox(static_cast<const ReflectNode *>(node)->body, ctx)); break;
    case NodeType::Lap: p.box = lap(*static_cast<const LapNode *>(node), ctx); break;
    case NodeType::Phantom: p.box = phantom(*static_cast<const PhantomNode *>(node), ctx); break;
    case NodeType::Incomplete: p.box = Box::empty(); break;
    case NodeType::Error: p.box = error(*static_cast<const ErrorNode *>(node), ctx); break;
    case NodeType::Tag: p.box = tagBox(*static_cast<const TagNode *>(node), ctx); break;
    case NodeType::MultiRow: p.box = nodeBox(static_cast<const MultiRowNode *>(node)->body, ctx); break;
    case NodeType::MultiColumn: p.box = nodeBox(static_cast<const MultiColumnNode *>(node)->body, ctx); break;
    case NodeType::Class: {
        const auto *c = static_cast<const ClassNode *>(node);
        p.box = nodeBox(c->body, ctx);
        p.type = c->atom;
        break;
    }
    case NodeType::TextGroup: {
        const auto *t = static_cast<const TextGroupNode *>(node);
        p.box = t->body ? textGroup(*t->body, ctx.textModeHere()) : Box::empty();
        break;
    }
    case NodeType::VCenter:
        p.box = centerOnAxis(nodeBox(static_cast<const VCenterNode *>(node)->body, ctx), ctx);
        break;
    case NodeType::Raise: {
        const auto *r = static_cast<const RaiseNode *>(node);
        const Box b = nodeBox(r->body, ctx);
        double dy = ctx.length(r->shift) + r->height * b.height + r->depth * b.depth + r->width * b.width;
        if (!std::isfinite(dy)) dy = 0;
        p.box = b.raise(dy);
        break;
    }
    case NodeType::Smash: {
        const auto *s = static_cast<const SmashNode *>(node);
        const Box b = nodeBox(s->body, ctx);
        p.box = b.withSize(s->depth ? 0 : b.depth, s->height ? 0 : b.height);
        break;
    }
    case NodeType::OverUnder: {
        const auto *o = static_cast<const OverUnderNode *>(node);
        p.box = overUnder(*o, ctx);
        p.type = o->atom ? *o->atom : typeOf(o->base.get());
        break;
    }
    case NodeType::DelimSize: {
        const auto *d = static_cast<const DelimSizeNode *>(node);
        p.box = delimSize(*d, ctx);
        p.type = d->atom;
        p.delimiter = d->atom == AtomType::Open ? 1 : d->atom == AtomType::Close ? -1 : 0;
        break;
    }
    case NodeType::Middle:
        p.box = delimiter(static_cast<const MiddleNode *>(node)->delim, ctx, info(node), 1 * ctx.scale());
        break;
    case NodeType::LeftRight:
        p.box = leftRight(*static_cast<const LeftRightNode *>(node), ctx);
        p.type = AtomType::Inner;
        break;
    case NodeType::Op:
        p.box = op(*static_cast<const OpNode *>(node), ctx);
        p.type = AtomType::Op;
        break;
    case NodeType::Sqrt: p.box = sqrt(*static_cast<const SqrtNode *>(node), ctx); break;
    case NodeType::Scripts: {
        const auto *s = static_cast<const ScriptsNode *>(node);
        p = scripts(*s, ctx);
        if (const auto *b = nodeAs<SymbolNode>(s->base)) {
            const AtomType t = symbolAtom(*b);
            p.delimiter = t == AtomType::Open ? 1 : t == AtomType::Close ? -1 : 0;
        }
        break;
    }
    case NodeType::Frac: {
        const auto *f = static_cast<const FracNode *>(node);
        p.box = frac(*f, ctx);
        // LaTeX's fractions are ordinary atoms: \frac and \genfrac wrap the fraction in a
        // group. (TeX's own fraction is an inner atom, but an infix \over always fills its
        // whole group, so nothing ever stands beside it to be spaced.)
        p.type = AtomType::Ord;
        if (breaking_) {
            const LayoutContext c = ctx;
            p.refit = [this, f, c](double w) { return fracFit(*f, c, w); };
        }
        break;
    }
    case NodeType::Text:
    case NodeType::Verb: p.box = textNode(node, ctx); break;
    case NodeType::Rule: p.box = rule(*static_cast<const RuleNode *>(node), ctx); break;
    case NodeType::Symbol: {
        const auto *s = static_cast<const SymbolNode *>(node);
        p.box = symbol(*s, ctx);
        p.type = symbolAtom(*s);
        p.symbol = true;
        p.text = s->text;
        p.delimiter = p.type == AtomType::Open ? 1 : p.type == AtomType::Close ? -1 : 0;
        break;
    }
    default: p.box = nodeBox(node, ctx); break;
    }
    return p;
}

} // namespace layout_detail
} // namespace tesk::latex
