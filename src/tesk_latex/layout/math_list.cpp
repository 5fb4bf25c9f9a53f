// The math-list builder's entry points: node boxes and rows, the dispatch from node kinds to
// the builders of their atoms, and equation numbers.
#include "tesk_latex/layout/math_list.h"

#include "tesk_latex/layout/alphabets.h"
#include "tesk_latex/layout/line_breaker.h"
#include "tesk_latex/layout/packer.h"

#include <cmath>

namespace tesk::latex::layout_detail {

// LineBreaker's constructor takes a MathList as well, so one of the two is bound before the other
// is constructed. This constructor therefore stores the references and calls nothing on them.
MathList::MathList(LayoutState &state, LineBreaker &breaker, Packer &packer)
    : state_(state), breaker_(breaker), packer_(packer), result_(state.result), options_(state.options),
      shaper_(state.shaper), font_(state.font), stretcher_(state.stretcher), budget_(state.budget),
      island_(state.island)
{ }

// The total of the \vspace lengths in units of the context's scale: a length of 20 at scale 10
// counts as 2. It looks into rows, text groups, font and colour nodes, with the same `ctx`
// throughout; a \vspace inside any other kind of node is not counted.
double vspaceIn(const NodeList &nodes, const LayoutContext &ctx)
{
    double sum = 0;
    for (const NodePtr &n : nodes) {
        if (!n) continue;
        if (const auto *s = nodeAs<SpaceNode>(n)) {
            if (s->cmd == QLatin1String("\\vspace") && s->width) sum += ctx.length(*s->width) / ctx.scale();
        } else if (const auto *r = nodeAs<RowNode>(n)) {
            sum += vspaceIn(r->nodes, ctx);
        } else if (const auto *t = nodeAs<TextGroupNode>(n); t && t->body) {
            sum += vspaceIn(t->body->nodes, ctx);
        } else if (const auto *f = nodeAs<FontNode>(n); f && f->body) {
            sum += vspaceIn(f->body->nodes, ctx);
        } else if (const auto *c = nodeAs<ColorNode>(n); c && c->body) {
            sum += vspaceIn(c->body->nodes, ctx);
        }
    }
    return sum;
}

// Null gives an empty box, and a row is handed to row(). Other nodes are turned into pieces
// directly, without the row treatment of rowPieces() that the overload below gives a single node.
Box MathList::nodeBox(const MathNode *node, const LayoutContext &ctx)
{
    if (!node) return Box::empty();
    if (const auto *r = nodeAs<RowNode>(node)) {
        // An unfinished row with nothing in it takes no part in layout; a finished empty row still
        // goes through row().
        if (r->nodes.empty() && r->incomplete) return Box::empty();
        return row(r->nodes, ctx);
    }
    DepthGuard guard(*this);
    ScratchPieces ps(*this);
    pieces(node, ctx, ps.list);
    return assembleFrom(ps.list, ctx);
}

// Sets the node as a row of one, through rowPieces(). Null and real rows go to the overload above,
// so a row is opened up rather than nested in another.
Box MathList::nodeBox(const NodePtr &node, const LayoutContext &ctx)
{
    if (!node || node->type == NodeType::Row) return nodeBox(node.get(), ctx);
    DepthGuard guard(*this);
    ScratchPieces ps(*this);
    rowPieces(NodeList{node}, ctx, ps.list);
    return assembleFrom(ps.list, ctx);
}

Box MathList::row(const NodeList &nodes, const LayoutContext &ctx)
{
    DepthGuard guard(*this);
    ScratchPieces ps(*this);
    rowPieces(nodes, ctx, ps.list);
    return assembleFrom(ps.list, ctx);
}

// A starred tag is set as typed; others get the document's tag form, or parentheses, from
// formed(). Text style is set first, so the tag does not follow the style of the equation it
// belongs to.
Box MathList::tagBox(const TagNode &tag, const LayoutContext &ctx)
{
    const LayoutContext t = ctx.copyWith({.style = MathStyle::text, .textMode = true});
    if (!tag.body) return Box::empty();
    if (tag.starred) return textGroup(*tag.body, t);
    return formed(*tag.body, t, &tag);
}

// Every call uses up a number or a letter, so call it once per numbered line, in reading order.
// With the counter at 4 the next number is 5; inside subequations numbered 5 the lines get 5a, 5b
// and so on, and the main counter stands still.
Box MathList::autoNumber(const LayoutContext &ctx, const ArrayNode &array)
{
    QString number;
    if (!subequationNumber_) {
        number = QString::number(++equationCounter_);
    } else {
        const int k = letterCounter_++;
        // 97 is the letter a. The remainder keeps the result within a to z, so the 27th line gets
        // a again.
        number = QString::number(*subequationNumber_) + QChar(char16_t(97 + k % 26));
    }
    const LayoutContext t = ctx.copyWith({.style = MathStyle::text, .textMode = true});
    // Without a tag form the number and its parentheses are shaped as one string. Otherwise the
    // number has to become a node, because formed() lays out rows.
    if (!result_->tagForm())
        return shapeText(QLatin1Char('(') + number + QLatin1Char(')'), TextFont{}, t, info(&array));
    const RowNode content(array.span, {std::make_shared<const TextNode>(array.span, number)});
    return formed(content, t, &array);
}

// Takes one number for the whole group and restarts its letters. autoNumber() gives letters for as
// long as `subequationNumber_` is set, and nothing here clears it.
int MathList::startSubequations()
{
    subequationNumber_ = ++equationCounter_;
    letterCounter_ = 0;
    return *subequationNumber_;
}

// Lays out the left part, the content in the form's style, and the right part, side by side.
// `node` is used for the item info of the plain parentheses; with a form the parts come from their
// own nodes.
Box MathList::formed(const RowNode &content, const LayoutContext &ctx, const MathNode *node)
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
        // The style may be stored as a command: "\textbf" becomes "textbf", the name given to the
        // font node.
        if (name.startsWith(QLatin1Char('\\'))) name.remove(0, 1);
        // The font node shares ownership of its body, while `content` belongs to the caller and
        // may be a local, as in autoNumber(). Hence a new row, which is wrapped once more because
        // textGroup() takes a row.
        auto body = std::make_shared<const RowNode>(content.span, content.nodes, content.braced);
        const RowNode wrapped(content.span, {std::make_shared<const FontNode>(content.span, name, body)});
        parts.push_back(textGroup(wrapped, ctx));
    } else {
        parts.push_back(textGroup(content, ctx));
    }
    if (form->right) parts.push_back(textGroup(*form->right, ctx));
    return Box::hbox(parts);
}

namespace {

// The math alphabet a symbol's first character takes.
std::int8_t familyOf(const SymbolNode &s, const LayoutContext &ctx)
{
    // -1 stands for no family, as in a piece that is not a symbol.
    if (s.text.isEmpty()) return -1;
    const QChar c = s.text.at(0);
    // Many math letters lie beyond U+FFFF and take two UTF-16 units. U+1D400 is D835 DC00, and its
    // first unit alone would say nothing about the letter.
    const char32_t u =
        c.isHighSurrogate() && s.text.size() > 1 ? QChar::surrogateToUcs4(c, s.text.at(1)) : char32_t(c.unicode());
    return std::int8_t(ctx.mathFont ? variantFor(*ctx.mathFont, u) : defaultVariant(u));
}

} // namespace

// `node` must not be null. The piece starts as an ordinary atom; a case changes the type where the
// node is to be spaced otherwise, and adds what row building and line breaking need beyond the
// box.
Piece MathList::atomFor(const MathNode *node, const LayoutContext &ctx)
{
    Piece p;
    p.kind = Piece::Kind::atom;
    p.context = ctx;
    p.type = AtomType::Ord;
    // The casts below are unchecked: they rely on `type` naming the node's real class.
    switch (node->type) {
    case NodeType::Array: p.box = packer_.array(*static_cast<const ArrayNode *>(node), ctx); break;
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
        // The shift is a length plus multiples of the body's own measures: a length of 2 with a
        // height factor of 0.5 on a box 6 high gives 5.
        double dy = ctx.length(r->shift) + r->height * b.height + r->depth * b.depth + r->width * b.width;
        // An infinite or NaN shift would spread into the measures of the boxes around it, so the
        // body stays on the baseline instead.
        if (!std::isfinite(dy)) dy = 0;
        p.box = b.raise(dy);
        break;
    }
    case NodeType::Smash: {
        const auto *s = static_cast<const SmashNode *>(node);
        const Box b = nodeBox(s->body, ctx);
        // The depth comes first in withSize(). A set flag zeroes its measure: with `depth` set,
        // height 7 and depth 2 become 7 and 0.
        p.box = b.withSize(s->depth ? 0 : b.depth, s->height ? 0 : b.height);
        break;
    }
    case NodeType::OverUnder: {
        const auto *o = static_cast<const OverUnderNode *>(node);
        p.box = overUnder(*o, ctx);
        // The class of the base (a lone relation or binary operator in braces), as amsmath's
        // \overset and \underset take it, or the one the command gives.
        p.type = typeOf(o);
        break;
    }
    case NodeType::DelimSize: {
        const auto *d = static_cast<const DelimSizeNode *>(node);
        p.box = delimSize(*d, ctx);
        p.type = d->atom;
        // 1 opens, -1 closes and 0 does neither, so a running sum over a row tells how deep in
        // delimiters a place is.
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
        // This replaces the whole piece, with the type and context set above, so the family and
        // delimiter must be filled in afterwards.
        p = scripts(*s, ctx);
        if (const auto *b = nodeAs<SymbolNode>(s->base)) {
            p.family = familyOf(*b, ctx);
            // The base decides the nesting, whatever scripts it carries: the parenthesis in ")^2"
            // still counts as -1.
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
            // The refit may run after this call has returned, so it keeps its own copy of the
            // context. `f` is a plain pointer and the breaker a reference: the tree and the
            // breaker must outlive the piece and any chunk that takes over its refit.
            const LayoutContext c = ctx;
            p.refit = [&breaker = breaker_, f, c](double w) { return breaker.fracFit(*f, c, w); };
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
        // Marks a bare symbol. A scripted one, in the Scripts case, gets its family and delimiter
        // there, but this flag and the text are not set in that case.
        p.symbol = true;
        p.family = familyOf(*s, ctx);
        p.text = s->text;
        p.delimiter = p.type == AtomType::Open ? 1 : p.type == AtomType::Close ? -1 : 0;
        break;
    }
    // Kinds without a case go back through nodeBox() to pieces(), which has to split them up
    // itself. If it sent such a node here again, the two would call each other in a circle.
    default: p.box = nodeBox(node, ctx); break;
    }
    return p;
}

} // namespace tesk::latex::layout_detail
