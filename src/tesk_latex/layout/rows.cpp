// Rows: nodes become pieces (atoms, boxes, glue, break marks), pieces become chunks with
// TeX's inter-atom spacing and break penalties, chunks are set side by side.
#include "tesk_latex/layout/math_list.h"

#include "tesk_latex/font/math_font.h"
#include "tesk_latex/layout/alphabets.h"
#include "tesk_latex/layout/line_breaker.h"

#include <algorithm>
#include <cmath>

namespace tesk::latex::layout_detail {

// Only sizes 1 to 11 have a factor: 6 gives 1.0, 7 gives 1.2. Other numbers give nullopt, and the
// caller then keeps the size multiplier it had.
std::optional<double> sizeFactor(int size)
{
    static const double table[] = {0.5, 0.6, 0.7, 0.8, 0.9, 1.0, 1.2, 1.44, 1.728, 2.074, 2.488};
    if (size < 1 || size > 11) return std::nullopt;
    return table[size - 1];
}

// Returns mu, not the table's codes. An ordinary atom before a relation has -3: 5 mu in display
// and text style, 0 in both script styles. An ordinary atom before an operator has 1, so it gets 3
// mu in every style.
int interAtomMu(AtomType previous, AtomType current, MathStyle style)
{
    // 0 none, 1 thin, 2 med, 3 thick; negative: only in display and text style.
    static const int table[8][8] = {
        // ord op bin rel open close punct inner
        {0, 1, -2, -3, 0, 0, 0, -1},     // ord
        {1, 1, 0, -3, 0, 0, 0, -1},      // op
        {-2, -2, 0, 0, -2, 0, 0, -2},    // bin
        {-3, -3, 0, 0, -3, 0, 0, -3},    // rel
        {0, 0, 0, 0, 0, 0, 0, 0},        // open
        {0, 1, -2, -3, 0, 0, 0, -1},     // close
        {-1, -1, 0, -1, -1, -1, -1, -1}, // punct
        {-1, 1, -2, -3, -1, 0, -1, -1},  // inner
    };
    // The enum value is the index, so AtomType must keep the order of the table's rows and
    // columns.
    int v = table[int(previous)][int(current)];
    if (v < 0) {
        if (style == MathStyle::script || style == MathStyle::scriptScript) return 0;
        v = -v;
    }
    // Codes 1, 2 and 3 become TeX's 3, 4 and 5 mu.
    return v == 0 ? 0 : v + 2;
}

// At each position the groupings are tried in turn: a \mathit run, a number, a word of one script,
// a typed root sign with its radicand. The first that fits takes all its nodes, and i jumps past
// them. A node that fits none goes to pieces alone.
void MathList::rowPieces(const NodeList &nodes, const LayoutContext &ctx, Pieces &out)
{
    // LaTeX's \mathit takes its letters and digits from the text italic, as words (with the
    // text font's ligatures and spacing), not from the wider math italic.
    const bool textItalic = !ctx.textMode && ctx.mathFont && *ctx.mathFont == QLatin1String("mathit");
    // Only single ASCII letters and digits typed as themselves count. A symbol that came from a
    // command ends the run, as does any other node.
    auto italicLetter = [](const NodePtr &n) {
        const auto *s = nodeAs<SymbolNode>(n);
        if (!s || s->cmd || s->text.size() != 1) return false;
        const char16_t c = s->text.at(0).unicode();
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
    };
    size_t i = 0;
    while (i < nodes.size()) {
        if (textItalic && italicLetter(nodes[i])) {
            size_t j = i + 1;
            while (j < nodes.size() && italicLetter(nodes[j])) ++j;
            QString text;
            for (size_t k = i; k < j; ++k) text += static_cast<const SymbolNode *>(nodes[k].get())->text;
            ItemInfo run;
            // The run is one box, so its span must reach from the first letter's start to the last
            // one's end.
            run.span = SourceSpan(nodes[i]->span.start, nodes[j - 1]->span.end);
            Piece p;
            p.context = ctx;
            p.box = shapeText(text, ctx.textFont, ctx, run);
            out.push_back(std::move(p));
            i = j;
            continue;
        }
        if (!ctx.textMode) {
            // A result not beyond i means that no number starts here. The strict comparison also
            // ensures that i moves forward when a number is taken.
            if (const size_t e = numberEnd(nodes, i); e > i) {
                Piece p;
                p.context = ctx;
                p.box = number(nodes, i, e, ctx);
                out.push_back(std::move(p));
                i = e;
                continue;
            }
            const auto *s = nodeAs<SymbolNode>(nodes[i]);
            // A quick test that spares Latin and Greek letters the script lookup. It reads one
            // UTF-16 unit; a surrogate is also above 0x590, so characters outside the basic plane
            // still reach wordScript.
            if (s && !s->cmd && !s->text.isEmpty() && s->text.at(0).unicode() >= 0x590) {
                if (const int ws = wordScript(s)) {
                    // The run grows while plain symbols have the same script, judged by their
                    // first code point. The loop goes on from the index that word returns, so that
                    // index must lie beyond i.
                    size_t j = i + 1;
                    while (j < nodes.size()) {
                        const auto *t = nodeAs<SymbolNode>(nodes[j]);
                        if (!t || t->cmd || t->text.isEmpty() || scriptOf(codePoints(t->text).front()) != ws) break;
                        ++j;
                    }
                    i = word(nodes, i, j, ctx, out);
                    continue;
                }
                const char16_t c = s->text.at(0).unicode();
                // U+221A to U+221C are the square, cube and fourth root signs. When typedRadical
                // makes a node, the sign and the node after it are both used up, hence the step of
                // 2; otherwise the sign is set as an ordinary symbol.
                if (c >= 0x221A && c <= 0x221C && i + 1 < nodes.size()) {
                    if (const NodePtr r = typedRadical(*s, nodes[i + 1])) {
                        pieces(r.get(), ctx, out);
                        i += 2;
                        continue;
                    }
                }
            }
        }
        pieces(nodes[i].get(), ctx, out);
        ++i;
    }
}

// Decorates only what was appended since the caller noted out.size(), so pieces already in the row
// keep their look.
static void decorateFrom(
    Pieces &out, size_t from, const std::optional<QString> &cls, const std::optional<QString> &link)
{
    for (size_t i = from; i < out.size(); ++i) out[i].box = out[i].box.decorate(cls, std::nullopt, link);
}

// The entry for rows that may be broken. While it runs, pieces honours break marks and opens up
// text and delimited groups, but only at depth 0.
void MathList::breakablePieces(const NodeList &nodes, const LayoutContext &ctx, Pieces &out)
{
    // Must be built before the two members are set, since it saves their old values. Its
    // destructor puts them back on every way out, so a broken row laid out inside another leaves
    // the outer one's state as it was.
    struct Restore {
        bool &flag, old;
        int &depth, oldDepth;
        ~Restore() { flag = old, depth = oldDepth; }
    } restore{breaking_, breaking_, depth_, depth_};
    breaking_ = true;
    depth_ = 0;
    rowPieces(nodes, ctx, out);
}

// Appends none, one or several pieces for a node. A null node gives none.
void MathList::pieces(const MathNode *node, const LayoutContext &ctx, Pieces &out)
{
    if (!node) return;
    switch (node->type) {
    case NodeType::Break: {
        // A mark counts only at the top level of a row being broken. Anywhere else it is dropped
        // without leaving a piece.
        if (breaking_ && depth_ == 0) {
            Piece p;
            p.kind = Piece::Kind::mark;
            p.penalty = static_cast<const BreakNode *>(node)->penalty;
            out.push_back(std::move(p));
        }
        return;
    }
    case NodeType::LineBreak:
    case NodeType::CellColor: return;
    case NodeType::Space: {
        const auto &space = *static_cast<const SpaceNode *>(node);
        Piece p;
        p.context = ctx;
        // Plain spaces become glue. Leaders and fills have something to draw, so spaceGlue returns
        // nothing for them and they are set as boxes.
        if (const auto glue = spaceGlue(space, ctx)) {
            p.kind = Piece::Kind::glue;
            p.glue = *glue;
        } else {
            p.kind = Piece::Kind::box;
            p.box = this->space(space, ctx);
        }
        out.push_back(std::move(p));
        return;
    }
    case NodeType::Html:
    case NodeType::Link:
    case NodeType::MathChoice:
    case NodeType::Color:
    case NodeType::Font:
    case NodeType::Size:
    case NodeType::Style:
    // These nodes are transparent: their contents join the surrounding row, so atom spacing and
    // breaks work across their edges. A braced row is the exception and stays a single piece.
    case NodeType::Row: contextPieces(node, ctx, out); return;
    case NodeType::TextGroup:
    case NodeType::LeftRight:
    case NodeType::Scripts:
        // When breakingPieces returns false it has added nothing, so the node can still be set
        // whole as one atom below.
        if (breaking_ && depth_ == 0 && !ctx.textMode && breakingPieces(node, ctx, out)) return;
        break;
    default: break;
    }
    // Text mode makes no atoms: each node is a plain box, without a type and without math spacing.
    if (ctx.textMode) {
        Piece p;
        p.kind = Piece::Kind::box;
        p.context = ctx;
        p.box = textNode(node, ctx);
        out.push_back(std::move(p));
        return;
    }
    if (const auto *s = nodeAs<SymbolNode>(node)) {
        // A symbol made only of invisible characters gives no piece, so it cannot stand between
        // two atoms and change their spacing. One visible code point is enough to keep it. Text
        // starting below U+00AD skips the scan.
        if (!s->text.isEmpty() && s->text.at(0).unicode() >= 0xAD) {
            bool invisible = true;
            for (char32_t u : codePoints(s->text))
                if (!isInvisible(u)) {
                    invisible = false;
                    break;
                }
            if (invisible) return;
        }
        if (s->text.size() == 1 && s->text.front().unicode() == 0x3000) { // an ideographic space
            Piece p;
            p.kind = Piece::Kind::glue;
            p.context = ctx;
            // One em wide, as scale() is the size of an em.
            p.glue = Glue::fixed(1 * ctx.scale());
            out.push_back(std::move(p));
            return;
        }
    }
    out.push_back(atomFor(node, ctx));
}

// Returns false only before it has touched out, which lets the caller fall back without undoing
// anything.
bool MathList::breakingPieces(const MathNode *node, const LayoutContext &ctx, Pieces &out)
{
    switch (node->type) {
    case NodeType::TextGroup:
        // Text in a row being broken gives its words, so lines can break between them.
        breaker_.textWords(*static_cast<const TextGroupNode *>(node), ctx, out);
        return true;
    case NodeType::LeftRight: {
        // A group in a row being broken gives its own pieces, so it can break inside.
        Pieces lr = leftRightPieces(*static_cast<const LeftRightNode *>(node), ctx);
        out.insert(out.end(), std::make_move_iterator(lr.begin()), std::make_move_iterator(lr.end()));
        return true;
    }
    // The group's pieces go into the row one by one, and the scripts are set on its closing
    // delimiter alone. In \left(a+b\right)^2 the last piece is the parenthesis with its exponent,
    // and a line can still break inside the group.
    case NodeType::Scripts: {
        const auto *sc = static_cast<const ScriptsNode *>(node);
        const auto *lrBase = nodeAs<LeftRightNode>(sc->base);
        // Scripts in front of the base cannot hang on the closing delimiter, so such a node stays
        // one atom.
        if (!lrBase || sc->presub || sc->presup) return false;
        Pieces lr = leftRightPieces(*lrBase, ctx);
        // Relies on leftRightPieces ending with the closing delimiter. The box is copied because
        // pop_back destroys the piece it lies in.
        const Box closing = lr.back().box;
        lr.pop_back();
        out.insert(out.end(), std::make_move_iterator(lr.begin()), std::make_move_iterator(lr.end()));
        Piece p = scripts(*sc, ctx, closing);
        // With its scripts the piece must still act as a closing delimiter: chunks lowers the
        // nesting depth at -1, and what follows is spaced as after a Close atom.
        p.type = AtomType::Close;
        p.delimiter = -1;
        out.push_back(std::move(p));
        return true;
    }
    default: return false;
    }
}

// Each case passes the body a changed copy of the context, so a colour, font, size or style ends
// with its node and the siblings keep ctx.
void MathList::contextPieces(const MathNode *node, const LayoutContext &ctx, Pieces &out)
{
    switch (node->type) {
    case NodeType::Html: {
        const auto *h = static_cast<const HtmlNode *>(node);
        LayoutContext c = ctx;
        if (h->attr == QLatin1String("class")) {
            const double f = classScale(h->value);
            // Class scales multiply the current size, so nested ones add up, unlike the size
            // commands below.
            if (f != 1) c.sizeMultiplier *= f;
        }
        const size_t from = out.size();
        pieces(h->body.get(), c, out);
        // A class is passed on as it is, another attribute as name and value: id with the value x
        // becomes "id:x".
        decorateFrom(out, from, h->attr == QLatin1String("class") ? h->value : h->attr + QLatin1Char(':') + h->value,
            std::nullopt);
        return;
    }
    case NodeType::Link: {
        const auto *l = static_cast<const LinkNode *>(node);
        const size_t from = out.size();
        pieces(l->body.get(), ctx, out);
        decorateFrom(out, from, std::nullopt, l->url);
        return;
    }
    case NodeType::MathChoice: {
        const auto *m = static_cast<const MathChoiceNode *>(node);
        // The branch follows the style in force here, so a style change around the node selects
        // another body. The last one serves scriptScript.
        const NodePtr &b = ctx.style == MathStyle::display  ? m->d
                           : ctx.style == MathStyle::text   ? m->t
                           : ctx.style == MathStyle::script ? m->s
                                                            : m->ss;
        pieces(b.get(), ctx, out);
        return;
    }
    case NodeType::Color: {
        const auto *c = static_cast<const ColorNode *>(node);
        pieces(c->body.get(), ctx.copyWith({.color = c->color}), out);
        return;
    }
    case NodeType::Font: {
        const auto *f = static_cast<const FontNode *>(node);
        pieces(f->body.get(), withFont(f->font, ctx), out);
        return;
    }
    case NodeType::Size: {
        const auto *s = static_cast<const SizeNode *>(node);
        LayoutContext c = ctx;
        // The factor replaces the multiplier, so a size inside another size does not compound. A
        // number outside 1 to 11 keeps the inherited one.
        if (const auto f = sizeFactor(s->size)) c.sizeMultiplier = *f;
        if (s->body)
            for (const NodePtr &n : s->body->nodes) pieces(n.get(), c, out);
        return;
    }
    case NodeType::Style: {
        const auto *s = static_cast<const StyleNode *>(node);
        // With keepStyle only the cramped flag changes; the size of the style stays that of the
        // surroundings.
        const LayoutContext c = ctx.copyWith({.cramped = s->cramped, .style = s->keepStyle ? ctx.style : s->style});
        if (s->body)
            for (const NodePtr &n : s->body->nodes) pieces(n.get(), c, out);
        return;
    }
    case NodeType::Row: {
        const auto *r = static_cast<const RowNode *>(node);
        // Without braces the nodes belong to the outer row and are spaced against its atoms. With
        // braces they are laid out on their own, and the outer row sees one finished box.
        if (!r->braced) {
            rowPieces(r->nodes, ctx, out);
            return;
        }
        Piece p;
        p.context = ctx;
        p.box = r->nodes.empty() && r->incomplete ? Box::empty() : row(r->nodes, ctx);
        out.push_back(std::move(p));
        return;
    }
    default: break;
    }
}

// A binary operator needs an operand on both sides. The first pass looks to the left, the second
// to the right: in (-a+) the minus follows an Open and the plus precedes a Close, so both become
// Ord.
void MathList::binToOrd(Pieces &pieces)
{
    // Over the atoms only, each against the atom before it (glue and marks between them are
    // skipped); two passes in order, without a list of the atoms (every cell has a row).
    Piece *before = nullptr;
    for (Piece &p : pieces) {
        if (p.kind != Piece::Kind::atom) continue;
        if (p.type == AtomType::Bin) {
            if (!before) {
                p.type = AtomType::Ord;
            } else {
                // This is the type after earlier changes, so in a+++b the first plus stays Bin,
                // the second becomes Ord, and the third, now after an Ord, is Bin again.
                const AtomType b = before->type;
                if (b == AtomType::Bin || b == AtomType::Op || b == AtomType::Rel || b == AtomType::Open ||
                    b == AtomType::Punct)
                    p.type = AtomType::Ord;
            }
        }
        before = &p;
    }
    before = nullptr;
    for (Piece &p : pieces) {
        if (p.kind != Piece::Kind::atom) continue;
        const AtomType t = p.type;
        if (before && (t == AtomType::Rel || t == AtomType::Close || t == AtomType::Punct) &&
            before->type == AtomType::Bin)
            before->type = AtomType::Ord;
        before = &p;
    }
    // A binary operator at the end of the row has no right operand.
    if (before && before->type == AtomType::Bin) before->type = AtomType::Ord;
}

// A higher number makes a break less welcome: sums (300) break more readily than products (600).
// Other operators, and those without text, get 400; chunks gives relations nothing extra.
static int binPenalty(const std::optional<QString> &text)
{
    static const QStringList additive{"+", "-", QStringLiteral("\u2212"), QStringLiteral("\u00B1"),
        QStringLiteral("\u2213"), QStringLiteral("\u2214")};
    static const QStringList multiplicative{QStringLiteral("\u00D7"), QStringLiteral("\u00B7"),
        QStringLiteral("\u22C5"), QStringLiteral("\u2217"), "*", QStringLiteral("\u2218"), QStringLiteral("\u00F7"),
        QStringLiteral("\u2297"), QStringLiteral("\u2299"), QStringLiteral("\u2298"), QStringLiteral("\u22C6"),
        QStringLiteral("\u2219"), QStringLiteral("\u2A2F"), "/"};
    if (text && additive.contains(*text)) return 300;
    if (text && multiplicative.contains(*text)) return 600;
    return 400;
}

// An ordinary symbol of a text font (upright, bold, sans serif, typewriter) followed by a symbol
// of the same alphabet stands in a run of that font's letters: TeX sets its italic correction
// only after the run's last letter (\mathrm{(aq)} is as wide as its glyphs). The math italic
// keeps every letter's correction.
static bool inTextRun(const Piece &p, const Piece *next)
{
    // The next piece must follow directly: glue, a mark or the end of the row closes the run, and
    // the correction is then set.
    if (p.type != AtomType::Ord || !next || next->kind != Piece::Kind::atom || next->family != p.family) return false;
    switch (MathVariant(p.family)) {
    case MathVariant::normal:
    case MathVariant::bold:
    case MathVariant::sans:
    case MathVariant::sansBold:
    case MathVariant::monospace: return true;
    default: return false;
    }
}

// Works in a fixed order: atom types are settled first since spacing depends on them, then chunks
// and their glue are made, and break penalties come last, when all neighbours are known. The
// pieces are spent afterwards and must not be laid out again.
std::vector<Chunk> MathList::chunks(Pieces &pieces, LineBreaking breaking)
{
    binToOrd(pieces);
    std::vector<Chunk> out;
    out.reserve(pieces.size());
    // The last atom, not the last piece. Glue and boxes leave it alone, so a typed space between
    // two atoms is added to their math spacing and does not replace it.
    const Piece *previous = nullptr;
    bool breakableText = false;
    // The pieces are used up: their boxes and refits move into the chunks.
    for (size_t k = 0; k < pieces.size(); ++k) {
        Piece &p = pieces[k];
        switch (p.kind) {
        case Piece::Kind::mark:
            // A mark acts on the chunk before it, so one at the start of the row has nothing to
            // act on.
            if (out.empty()) break;
            if (p.breakBox) out.back().breakBox = std::move(p.breakBox);
            // Of several marks after one chunk the lowest penalty wins: 500 and then 200 leave
            // 200. From 10000 up a break is forbidden; this is kept as a flag because the code
            // below may still offer the chunk a penalty.
            if (p.penalty && *p.penalty < 10000)
                out.back().penalty = out.back().penalty ? std::min(*out.back().penalty, *p.penalty) : *p.penalty;
            else if (p.penalty) out.back().noBreak = true;
            break;
        case Piece::Kind::glue:
        case Piece::Kind::box: {
            // Made in place: a chunk is moved and destroyed once less for each piece.
            Chunk &c = p.kind == Piece::Kind::glue ? out.emplace_back(p.glue) : out.emplace_back(std::move(p.box));
            // A glue or box that brings its own penalty, as between words, is a place to break.
            // One such piece in the row also raises the price of every break offered at an atom.
            c.discardable = p.penalty.has_value();
            c.penalty = p.penalty;
            c.rtlRun = p.rtlRun;
            if (p.penalty) breakableText = true;
            break;
        }
        case Piece::Kind::atom: {
            if (previous) {
                // The current atom's style decides, not the previous one's. For a=b in text style
                // both gaps are 5/18, about 0.28 em.
                const int mu = interAtomMu(previous->type, p.type, p.context.style);
                if (mu > 0) out.emplace_back(Glue::fixed(mu / 18.0 * p.context.scale())).discardable = true;
            }
            // The correction is a space of its own after the symbol. The box is copied in this
            // case since its width is read beside it; otherwise it is moved.
            const bool italic =
                p.symbol && p.box.italic > 0 && !inTextRun(p, k + 1 < pieces.size() ? &pieces[k + 1] : nullptr);
            Chunk &c = out.emplace_back(italic ? Box::hbox({p.box, Box::space(p.box.italic)}) : std::move(p.box));
            c.type = p.type;
            c.refit = std::move(p.refit);
            c.rtlRun = p.rtlRun;
            c.text = std::move(p.text);
            c.delimiter = p.delimiter;
            previous = &p;
            break;
        }
        }
    }
    if (breaking != LineBreaking::none) {
        // Pointers into out are fine from here on, as no more chunks are added. Atoms are listed
        // alone so that neighbours are found across glue and boxes.
        std::vector<Chunk *> atoms;
        for (Chunk &c : out)
            if (c.type) atoms.push_back(&c);
        std::vector<int> depthOf(atoms.size());
        int d = 0;
        for (size_t i = 0; i < atoms.size(); ++i) {
            // Going down before the depth is noted and up after it gives both delimiters the depth
            // outside them: (a) has 0, 1, 0. An unmatched closing delimiter stops at 0.
            if (atoms[i]->delimiter == -1) d = std::max(d - 1, 0);
            depthOf[i] = d;
            if (atoms[i]->delimiter == 1) ++d;
        }
        // An offer never raises a penalty already set, so a cheaper one from a mark stays.
        auto offer = [](Chunk *c, int v) { c->penalty = c->penalty ? std::min(*c->penalty, v) : v; };
        for (size_t i = 0; i < atoms.size(); ++i) {
            Chunk *c = atoms[i];
            Chunk *prev = i > 0 ? atoms[i - 1] : nullptr;
            Chunk *next = i + 1 < atoms.size() ? atoms[i + 1] : nullptr;
            // Each level of delimiters adds 5000, so breaks outside groups come first. A plus
            // inside one pair costs 5300, or 5700 when the row also has text that can break.
            const int v = (breakableText ? 400 : 0) + 5000 * depthOf[i];
            const AtomType t = *c->type;
            // Other atoms allow a break in two places: after punctuation, at 500, unless a closing
            // delimiter or more punctuation follows, and between a closing and an opening
            // delimiter, as in (a)(b), at 1500. The last atom offers nothing.
            if (t != AtomType::Bin && t != AtomType::Rel) {
                if (!next) continue;
                if (t == AtomType::Punct && *next->type != AtomType::Close && *next->type != AtomType::Punct)
                    offer(c, v + 500);
                else if (c->delimiter == -1 && next->delimiter == 1) offer(c, v + 1500);
                continue;
            }
            const int value = v + (t == AtomType::Rel ? 0 : binPenalty(c->text));
            // A penalty stands for a break after its chunk. TeX's way breaks after the operator,
            // so the operator carries it; the other way breaks before the operator, so the
            // previous atom does.
            if (breaking == LineBreaking::tex) {
                if (!next) continue;
                const AtomType n = *next->type;
                // No break falls between two relations in a row, nor before a closing delimiter or
                // punctuation.
                if (n == AtomType::Rel || n == AtomType::Close || n == AtomType::Punct) continue;
                offer(c, value);
            } else {
                if (!prev) continue;
                const AtomType b = *prev->type;
                // At the start of a group, or after another operator or punctuation, the operator
                // stays with what stands before it.
                if (b == AtomType::Bin || b == AtomType::Rel || b == AtomType::Open || b == AtomType::Punct) continue;
                offer(prev, value);
            }
        }
    }
    // Done last so that a forbidden break wins over every penalty, whether it came from a mark or
    // was offered here.
    for (Chunk &c : out)
        if (c.noBreak) c.penalty.reset();
    return out;
}

// A chunk's box: its own, or its glue at its natural width.
static Box boxOf(Chunk &c)
{
    if (const Glue *g = c.glue()) return Box::space(g->natural);
    return std::move(*std::get_if<Box>(&c.content));
}

// The same appended to a row's boxes, made in its place.
static void appendBox(std::vector<Box> &boxes, Chunk &c)
{
    if (const Glue *g = c.glue()) boxes.emplace_back(g->natural, 0, 0, Box::empty().items);
    else boxes.push_back(std::move(*std::get_if<Box>(&c.content)));
}

// Sets the pieces on one line at natural width and uses them up. Text mode joins the boxes as they
// are, with no atom spacing and no italic correction.
Box MathList::assembleFrom(Pieces &pieces, const LayoutContext &ctx)
{
    if (ctx.textMode) {
        std::vector<Box> boxes;
        boxes.reserve(pieces.size());
        for (Piece &p : pieces)
            boxes.push_back(p.kind == Piece::Kind::glue ? Box::space(p.glue.natural) : std::move(p.box));
        return Box::hbox(boxes);
    }
    // Must give what chunks would. A lone atom has no neighbour to be spaced against and no run to
    // stand in, so only its italic correction remains.
    if (pieces.size() == 1) { // the chunk a lone piece makes, without the list (every cell of an array)
        Piece &p = pieces.front();
        switch (p.kind) {
        case Piece::Kind::mark: return Box::empty();
        case Piece::Kind::glue: return Box::space(p.glue.natural);
        case Piece::Kind::box: return std::move(p.box);
        case Piece::Kind::atom:
            return p.symbol && p.box.italic > 0 ? Box::hbox({p.box, Box::space(p.box.italic)}) : std::move(p.box);
        }
    }
    std::vector<Chunk> cs = chunks(pieces, LineBreaking::none);
    if (cs.empty()) return Box::empty();
    // One chunk is returned as it is, without an hbox around it.
    if (cs.size() == 1) return boxOf(cs.front()); // as a row of one box
    std::vector<Box> boxes;
    boxes.reserve(cs.size());
    for (Chunk &c : cs) appendBox(boxes, c);
    return Box::hbox(boxes);
}

// Looks through wrappers for the atom that decides the spacing: a scripted symbol takes the type
// of its base, so an equals sign with a superscript is still a relation. Null counts as Ord.
AtomType MathList::typeOf(const MathNode *node) const
{
    if (!node) return AtomType::Ord;
    switch (node->type) {
    case NodeType::Class: return static_cast<const ClassNode *>(node)->atom;
    case NodeType::Enclose:
        return static_cast<const EncloseNode *>(node)->cmd == QLatin1String("\\centernot") ? AtomType::Rel
                                                                                           : AtomType::Ord;
    case NodeType::ExtArrow: return AtomType::Rel;
    case NodeType::OverUnder: {
        const auto *o = static_cast<const OverUnderNode *>(node);
        // An explicit type wins. Otherwise only Bin and Rel pass from the base to the whole; any
        // other base gives Ord. A base row with one node is opened even if braced, unlike in the
        // Row case below.
        if (o->atom) return *o->atom;
        const MathNode *b = o->base.get();
        if (const auto *r = nodeAs<RowNode>(b); r && r->nodes.size() == 1) b = r->nodes.front().get();
        const AtomType t = typeOf(b);
        return t == AtomType::Bin || t == AtomType::Rel ? t : AtomType::Ord;
    }
    case NodeType::Brace: return AtomType::Op;
    case NodeType::DelimSize: return static_cast<const DelimSizeNode *>(node)->atom;
    case NodeType::Scripts: return typeOf(static_cast<const ScriptsNode *>(node)->base.get());
    case NodeType::Row: {
        const auto *r = static_cast<const RowNode *>(node);
        // Braces hide the type of their content, which is how {=} loses the spacing of a relation.
        if (r->braced || r->nodes.size() != 1) return AtomType::Ord;
        return typeOf(r->nodes.front().get());
    }
    case NodeType::LeftRight: return AtomType::Inner;
    case NodeType::Op: return AtomType::Op;
    case NodeType::Symbol: return symbolAtom(*static_cast<const SymbolNode *>(node));
    default: return AtomType::Ord;
    }
}

// No value means that the space must be drawn and cannot be plain glue; pieces and space both rely
// on this.
std::optional<Glue> MathList::spaceGlue(const SpaceNode &node, const LayoutContext &ctx)
{
    if (leaders_.count(&node)) return std::nullopt;
    if (node.cmd == QLatin1String("\\vspace")) return Glue::fixed(0); // vertical: nothing in the row
    if (node.cmd && (*node.cmd == QLatin1String("\\dotfill") || *node.cmd == QLatin1String("\\hrulefill") ||
                        *node.cmd == QLatin1String("\\upbracefill") || *node.cmd == QLatin1String("\\downbracefill") ||
                        *node.cmd == QLatin1String("\\hdotsfor")))
        return std::nullopt;
    double w = 0;
    if (node.spaceKind == SpaceKind::interword || node.spaceKind == SpaceKind::nonBreaking) {
        const int g = font_.glyph(U' ');
        // The width of the font's own space glyph, or a third of an em when the font has none
        // (glyph 0).
        w = (g ? font_.metrics(g).advance : 0.3333) * ctx.scale();
    } else if (node.width) {
        w = ctx.length(*node.width);
    }
    return Glue::fixed(w);
}

// Leaders are looked up first. After that, spaceGlue returns nothing only for the fill commands,
// which fillBox draws.
Box MathList::space(const SpaceNode &node, const LayoutContext &ctx)
{
    if (const auto it = leaders_.find(&node); it != leaders_.end()) return leadersBox(it->second, ctx);
    if (const auto glue = spaceGlue(node, ctx)) return Box::space(glue->natural);
    return fillBox(node, ctx);
}

// The factors of all listed classes multiply: 0.5 and 0.8 give 0.4. Classes without an entry
// change nothing.
double MathList::classScale(const QString &classes) const
{
    if (options_.classScales.isEmpty()) return 1;
    double f = 1;
    for (const QString &part : classes.split(QLatin1Char(' '))) {
        const auto it = options_.classScales.constFind(part);
        if (it != options_.classScales.cend()) f *= it.value();
    }
    return f;
}

// Lifts the middle of the box to the math axis. With height 8, depth 2 and the axis at 2.5 the
// middle lies at 3, so the box moves by -0.5, that is, down.
Box MathList::centerOnAxis(const Box &b, const LayoutContext &ctx) const
{
    return b.raise(ctx.c(QStringLiteral("axisHeight")) - (b.height - b.depth) / 2);
}

Box MathList::rule(const RuleNode &node, const LayoutContext &ctx)
{
    const double w = node.width ? ctx.length(*node.width) : 0;
    const double h = std::max(0.0, node.height ? ctx.length(*node.height) : 0);
    const double shift = node.shift ? ctx.length(*node.shift) : 0;
    ItemList items;
    // Items have y growing downwards, so the top edge is at minus the height. If spend refuses,
    // the rectangle is left out but the box keeps its extent and its surroundings do not shift.
    if (spend(1)) items.push_back(std::make_shared<const RectItem>(0, -(h + shift), w, h, info(&node), ctx.color));
    // A rule of height 5 shifted by -2 has height 3 and depth 2. Shifted up by 2 it has height 7
    // and depth -2, as it hangs clear of the baseline.
    return Box(w, h + shift, -shift, std::move(items));
}

} // namespace tesk::latex::layout_detail
