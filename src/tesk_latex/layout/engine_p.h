#pragma once
// The layout engine of one formula (internal): its state, the dispatch from node kinds to
// box builders, and the builders themselves, split over the part files of this folder.
#include "tesk_latex/ast/result.h"
#include "tesk_latex/font/math_table.h"
#include "tesk_latex/layout/budget.h"
#include "tesk_latex/layout/engine.h"
#include "tesk_latex/layout/stretchy.h"

#include <functional>
#include <memory>
#include <type_traits>
#include <set>
#include <unordered_map>

namespace tesk::latex {
class MathFont;
}

namespace tesk::latex::layout_detail {

// The rows of a long paragraph hold a piece and a chunk for every word and every space, so
// their rarely set members are shared handles, two pointers wide, not values.

// A box laid out again at a narrower width, where the row has one (fractions).
class Refit {
public:
    Refit() = default;
    template <class F>
    requires(!std::is_same_v<std::decay_t<F>, Refit>) Refit(F f)
        : f_(std::make_shared<const std::function<Box(double)>>(std::move(f))) // NOLINT: set from a lambda
    { }
    explicit operator bool() const { return bool(f_); }
    Box operator()(double width) const { return (*f_)(width); }

private:
    std::shared_ptr<const std::function<Box(double)>> f_;
};

// A box that is mostly absent: the break box of a mark (a hyphen).
class SharedBox {
public:
    SharedBox() = default;
    SharedBox(Box b) : p_(std::make_shared<const Box>(std::move(b))) { } // NOLINT: set from a box
    explicit operator bool() const { return bool(p_); }
    const Box &operator*() const { return *p_; }
    const Box *operator->() const { return p_.get(); }

private:
    std::shared_ptr<const Box> p_;
};

// What a piece keeps of the context it was made in: the style and size that set the space
// before it. A row of text holds a piece per word, so this stays small.
struct PieceContext {
    MathStyle style = MathStyle::text;
    double scaled = 1;
    PieceContext() = default;
    PieceContext(const LayoutContext &c)
        : style(c.style), scaled(c.scale()) { } // NOLINT: every piece is made in a context
    double scale() const { return scaled; }
};

// One piece of a row: an atom of TeX's math list, glue, or a break mark.
struct Piece {
    enum Kind { atom, glue, mark } kind = atom;
    Box box;
    AtomType type = AtomType::Ord;
    PieceContext context;
    bool symbol = false;
    std::optional<QString> text;
    int delimiter = 0;
    Refit refit;
    std::optional<int> rtlRun;
    std::optional<int> penalty; // glue and marks
    SharedBox breakBox;         // marks
};
using Pieces = std::vector<Piece>;

struct Chunk {
    Box box;
    std::optional<AtomType> type;
    bool discardable = false;
    std::optional<int> penalty;
    bool noBreak = false;
    bool stretchable = false;
    SharedBox breakBox;
    Refit refit;
    std::optional<int> rtlRun;
    std::optional<QString> text;
    int delimiter = 0;
};

// The size multipliers of \tiny (1) to \Huge (11); none outside the table.
std::optional<double> sizeFactor(int size);
// The inter-atom space in mu (0, 3, 4 or 5) between two atom types in a style.
int interAtomMu(AtomType previous, AtomType current, MathStyle style);
bool isRtlText(const QString &text);
// For each position of a node's text (and its end) the offset in the node's source that
// produced it, relative to the source's start; none when the two cannot be matched.
std::optional<std::vector<int>> alignText(QStringView text, QStringView source);
// The writing script of a code point whose letters are shaped as words (Hebrew 1, Arabic 2,
// …); 0 for everything that is set glyph by glyph.
int scriptOf(char32_t u);
std::vector<char32_t> codePoints(const QString &text);
bool isInvisible(char32_t u);
bool isCombiningMark(char32_t u);
bool hasDirection(char32_t u, AtomType t);
std::optional<char32_t> wideForm(char32_t u);
std::optional<AtomType> wideAtom(char32_t u);

// A symbol the engine draws as a filled outline: at size 1, in em, y down, baseline at 0.
struct DrawnSymbol {
    double width = 0, height = 0, depth = 0;
    std::vector<PathCommand> commands;
};
// The drawing of a dingbat the engine draws itself, or null (shared for the process).
const DrawnSymbol *drawnSymbol(char32_t u);

// The words of a paragraph of plain text, where its lines placed them (paragraphs.cpp).
struct TextLines;

class Engine {
public:
    Engine(std::shared_ptr<const ParseResult> result, LayoutOptions options, const MathFont &font,
        std::shared_ptr<TextShaper> shaper);

    std::shared_ptr<const MathLayout> unbroken();

    // For the builders.
    Box nodeBox(const MathNode *node, const LayoutContext &ctx);
    // Through the row rules, so a lone digit is a number and a lone typed letter a word.
    Box nodeBox(const NodePtr &node, const LayoutContext &ctx);
    Box row(const NodeList &nodes, const LayoutContext &ctx);
    ItemInfo info(const MathNode *node) const;
    static double thick(double t) { return t >= 0 || t != t ? t : 0; }
    const LayoutContext &firstContext();
    LayoutBudget &budget() { return budget_; }
    bool spend(std::int64_t n) { return budget_.take(n); }
    const LayoutOptions &options() const { return options_; }

    // Rows (rows.cpp).
    void rowPieces(const NodeList &nodes, const LayoutContext &ctx, Pieces &out);
    void pieces(const MathNode *node, const LayoutContext &ctx, Pieces &out);
    Box assemble(Pieces pieces, const LayoutContext &ctx) { return assembleFrom(pieces, ctx); }
    // Uses the pieces up, leaving the list for reuse.
    Box assembleFrom(Pieces &pieces, const LayoutContext &ctx);
    // Uses the pieces up: their boxes move into the chunks.
    std::vector<Chunk> chunks(Pieces &pieces, LineBreaking breaking);
    static void binToOrd(Pieces &pieces);
    AtomType typeOf(const MathNode *node) const;
    Box space(const SpaceNode &node, const LayoutContext &ctx);
    double classScale(const QString &classes) const;
    Piece atomFor(const MathNode *node, const LayoutContext &ctx);
    Box centerOnAxis(const Box &b, const LayoutContext &ctx) const;
    Box rule(const RuleNode &node, const LayoutContext &ctx);

    // Fill commands (fills.cpp): how many a node holds (through rows, text groups, colours and
    // fonts), the node with each realised at w em, and one standing alone at 2 em.
    static int countFills(const MathNode *node);
    NodePtr withFills(const NodePtr &node, double w);
    Box fillBox(const SpaceNode &node, const LayoutContext &ctx);
    NodePtr dotLeaders(const SpaceNode &fill, double w);
    // Leaders realised at a width: the space node standing for them, the dot, the number of
    // dots, the gap a beside each dot and the margin outside the outer ones (em).
    struct Leaders {
        NodePtr node;
        NodePtr dot;
        std::int64_t count = 0;
        double gap = 0, margin = 0, width = 0;
    };
    Box leadersBox(const Leaders &leaders, const LayoutContext &ctx);
    static NodePtr braceFill(const SpaceNode &fill, double w);

    // The amscd diagram and its arrows (cd.cpp): an arrow about the length long (horizontal)
    // or tall (vertical), with its labels.
    Box cd(const ArrayNode &node, const LayoutContext &ctx);
    Box cdArrow(const CdArrowNode &node, const LayoutContext &ctx, double length);

    // Commutative diagrams of the tikz-cd kind (diagrams.cpp).
    Box diagram(const DiagramNode &node, const LayoutContext &ctx);

    // Proof trees (proof_trees.cpp) and the dash pattern along a polyline they share with
    // diagrams (dashes and samples charged to the item budget; a pattern that cannot advance
    // is drawn solid).
    Box proofTree(const ProofTreeNode &node, const LayoutContext &ctx);
    std::vector<PathCommand> dashed(const std::vector<std::pair<double, double>> &points, double dash, double gap);

    // Drawn symbols no math font has (synthetic.cpp): the drawing of a code point, or none.
    std::optional<Box> synthetic(char32_t u, const SymbolNode &node, const LayoutContext &ctx);
    // The bag, wave, arrow, junction and sign shapes and the filled figures (synthetic_shapes.cpp).
    std::optional<Box> moreSynthetic(char32_t u, const SymbolNode &node, const LayoutContext &ctx);
    static std::vector<PathCommand> up(std::vector<PathCommand> commands);
    static std::vector<PathCommand> mirrored(std::vector<PathCommand> commands, double width);
    // Commands given with y upwards, stroked (1.2 × the fraction rule unless told), in a box
    // of the width reaching half the stroke beyond the drawing's extreme y values.
    Box strokedBox(const std::vector<PathCommand> &commands, const LayoutContext &ctx, const SymbolNode &node,
        double width, std::optional<double> stroke = std::nullopt);
    Box bracePiece(const LayoutContext &ctx, const SymbolNode &node, bool mirror, bool upwards);
    Box hook(const LayoutContext &ctx, const SymbolNode &node, bool curlLeft);
    std::optional<Box> dingbat(char32_t u, const LayoutContext &ctx, const SymbolNode &node);
    // A stroked path item of commands in display coordinates (1.2 × the fraction rule unless
    // told), or none past the budget; a drawing's box of that item.
    ItemPtr stroked(std::vector<PathCommand> commands, const LayoutContext &ctx, const SymbolNode &node,
        std::optional<double> stroke = std::nullopt);
    static Box drawnBox(ItemPtr item, double width, double height, double depth);
    Box doubleCeilFloor(const LayoutContext &ctx, const SymbolNode &node, bool ceiling, bool left);
    Box circledWedge(const LayoutContext &ctx, const SymbolNode &node, bool vee, bool square);
    Box octagon(const LayoutContext &ctx, const SymbolNode &node);
    Box earth(const LayoutContext &ctx, const SymbolNode &node);
    Box pentastar(const LayoutContext &ctx, const SymbolNode &node);
    Box hexastar(const LayoutContext &ctx, const SymbolNode &node, bool vertical);
    Box halfCircle(const LayoutContext &ctx, const SymbolNode &node, bool bulgeLeft);
    Box bigParallel(const LayoutContext &ctx, const SymbolNode &node);
    Box merge(const LayoutContext &ctx, const SymbolNode &node);

    // Line breaking (breaking.cpp).
    std::vector<Box> breakLines(
        const std::vector<Chunk> &chunks, const LayoutContext &ctx, double width, bool justify = false);
    Box fracFit(const FracNode &node, const LayoutContext &ctx, double width);
    Box brokenCentred(const NodePtr &node, const LayoutContext &ctx, double width);

    // Words of text groups while breaking, and paragraphs (paragraphs.cpp).
    void textWords(const TextGroupNode &group, const LayoutContext &ctx, Pieces &out);
    // The node broken into lines of the width. `vpos` "b" puts the last baseline on the box's,
    // "m" centres the block on the axis, anything else puts the first baseline there; `align`
    // "c", "r", "j" (justified and hyphenated) or flush left. The box is the width wide.
    Box paragraph(const NodePtr &node, const LayoutContext &ctx, QChar vpos, QChar align, double width);
    // The lines of a paragraph made only of text groups of plain text, broken as the general
    // line breaker would, without a piece and a chunk per word: each word keeps its size and
    // text in `words`, and the lines come without items, which the paragraph makes once it
    // knows where each line lands. False (and nothing made) for any other content.
    bool textLines(const NodeList &nodes, const LayoutContext &ctx, double width, bool justify, std::vector<Box> &lines,
        std::shared_ptr<const TextLines> &words);
    // Such a paragraph whole, or none for other content; a long one is one list of items.
    std::optional<Box> textParagraph(
        const NodeList &nodes, const LayoutContext &ctx, QChar vpos, QChar align, double width);
    // Lines stacked 1.2 em apart (further when tall) and aligned in the width, as `paragraph` places them.
    static std::vector<Box::Placed> placedLines(
        const std::vector<Box> &lines, const LayoutContext &ctx, QChar vpos, QChar align, double width);

    // Numbers, words of shaped scripts and typed radicals in math rows (words.cpp).
    static int wordScript(const MathNode *node);
    size_t word(const NodeList &nodes, size_t first, size_t end, const LayoutContext &ctx, Pieces &out);
    static size_t numberEnd(const NodeList &nodes, size_t start);
    static bool isSeparator(const MathNode *node);
    Box number(const NodeList &nodes, size_t first, size_t end, const LayoutContext &ctx);
    static NodePtr typedRadical(const SymbolNode &radical, const NodePtr &next);

    // Symbols (symbols.cpp).
    Box symbol(const SymbolNode &node, const LayoutContext &ctx);
    std::optional<Box> glyphOf(const SymbolNode &node, char32_t u, const LayoutContext &ctx);
    static bool isDots(char32_t u) { return u == 0x2026 || u == 0x22EE || u == 0x22EF || u == 0x22F1; }
    // The glyph of the engine's font that draws a code point (styled first, then plain) at the
    // context's script level, or 0.
    int ownGlyph(char32_t u, char32_t styled, const LayoutContext &ctx) const;
    // The same for a symbol of one code unit that `symbol` draws as that one glyph; 0 for any
    // other symbol.
    int ownGlyph(const SymbolNode &node, const LayoutContext &ctx) const;
    Box composite(const SymbolNode &node, const std::vector<char32_t> &cps, const LayoutContext &ctx);
    Box dots(const SymbolNode &node, char32_t u, const LayoutContext &ctx);
    Box unsupported(const SymbolNode &node, const LayoutContext &ctx);
    AtomType symbolAtom(const SymbolNode &node) const;
    Box marked(const SymbolNode &node, const std::vector<char32_t> &cps, const LayoutContext &ctx);
    // Substitute drawings for characters neither math font has (substitutes.cpp).
    std::optional<Box> substitute(char32_t u, const SymbolNode &node, const LayoutContext &ctx);
    std::optional<Box> turned(char32_t u, const LayoutContext &ctx, const SymbolNode &node, bool rotate);
    std::optional<Box> reflected(char32_t u, const LayoutContext &ctx, const SymbolNode &node);
    std::optional<Box> subscriptLetter(const SymbolNode &node, const LayoutContext &ctx);
    std::optional<Box> vulgarFraction(
        const QString &num, const QString &den, const SymbolNode &node, const LayoutContext &ctx);
    std::optional<Box> uprightLetters(const QString &text, const SymbolNode &node, const LayoutContext &ctx);
    Box enclosed(const Box &b, char32_t mark, const SymbolNode &node, const LayoutContext &ctx);
    static PathCommand quarter(bool leavesHorizontally, double x0, double y0, double x1, double y1);
    static std::vector<PathCommand> circle(double cx, double cy, double r);

    // Text (text.cpp).
    Box shapeText(const QString &text, const TextFont &font, const LayoutContext &ctx, const ItemInfo &info);
    Box shapedRun(
        const QString &text, const TextFont &font, const LayoutContext &ctx, const ItemInfo &info, const ShapedText &m);
    Box textGroup(const RowNode &row, const LayoutContext &ctx);
    Box textNode(const MathNode *node, const LayoutContext &ctx);
    static LayoutContext withFont(const QString &command, const LayoutContext &ctx);
    Box error(const ErrorNode &node, const LayoutContext &ctx);

    // Reflection, laps, phantoms, images and references (small_boxes.cpp).
    static Box reflect(const Box &b);
    static PathCommand mirrorCommand(const PathCommand &c, double width);
    Box lap(const LapNode &node, const LayoutContext &ctx);
    Box phantom(const PhantomNode &node, const LayoutContext &ctx);
    Box graphics(const GraphicsNode &node, const LayoutContext &ctx);
    Box ref(const RefNode &node, const LayoutContext &ctx);

    // Equation numbers (engine.cpp).
    Box tagBox(const TagNode &tag, const LayoutContext &ctx);
    Box autoNumber(const LayoutContext &ctx, const ArrayNode &array);
    Box formed(const RowNode &content, const LayoutContext &ctx, const MathNode *node);
    // Around the rows of a "subequations" container: one equation number shared by rows
    // lettered a, b, … z, a, …
    int startSubequations();
    void endSubequations() { subequationNumber_.reset(); }

    // Constructions (structures.cpp).
    Box frac(const FracNode &node, const LayoutContext &ctx, const std::optional<Box> &numerator = std::nullopt,
        const std::optional<Box> &denominator = std::nullopt);
    Box sqrt(const SqrtNode &node, const LayoutContext &ctx);
    Piece scripts(const ScriptsNode &node, const LayoutContext &ctx, const std::optional<Box> &baseBox = std::nullopt);
    // The MATH constants that place scripts, unscaled.
    struct ScriptConstants {
        double superscriptBaselineDropMax = 0, subscriptBaselineDropMin = 0, superscriptShiftUp = 0,
               superscriptShiftUpCramped = 0, superscriptBottomMin = 0, subscriptShiftDown = 0, subscriptTopMax = 0,
               subSuperscriptGapMin = 0, superscriptBottomMaxWithSubscript = 0, spaceAfterScript = 0;
    };
    const ScriptConstants &scriptConstants(const MathFont *font);
    double mathKern(const SymbolNode &node, MathKernCorner corner, const LayoutContext &ctx, double height) const;
    Box op(const OpNode &node, const LayoutContext &ctx);
    bool limitsApply(const OpNode &node, const LayoutContext &ctx) const;
    Box limits(const ScriptsNode &node, const OpNode &base, const LayoutContext &ctx);
    static Box stackLimits(const Box &base, const std::optional<Box> &over, const std::optional<Box> &under,
        const LayoutContext &ctx, double italic = 0);
    Box overUnder(const OverUnderNode &node, const LayoutContext &ctx);
    Box delimiter(const QString &spec, const LayoutContext &ctx, const ItemInfo &info, double height);
    static char32_t delimiterCodePoint(const QString &spec);
    std::optional<Box> stretchedGlyph(
        const MathFont &font, int glyph, const LayoutContext &ctx, const ItemInfo &info, double height);
    Box delimSize(const DelimSizeNode &node, const LayoutContext &ctx);
    Pieces leftRightPieces(const LeftRightNode &node, const LayoutContext &ctx);
    Box leftRight(const LeftRightNode &node, const LayoutContext &ctx);

    // Accents, braces, bars and extensible arrows (accents.cpp).
    Box accent(const AccentNode &node, const LayoutContext &ctx);
    Box underAccent(const AccentNode &node, const Box &body, const LayoutContext &ctx, const ItemInfo &info);
    Box overStretch(const AccentNode &node, const Box &body, const LayoutContext &ctx, const ItemInfo &info);
    Box triangle(const LayoutContext &ctx, const ItemInfo &info, double width);
    Box segment(const LayoutContext &ctx, const ItemInfo &info, double width);
    Box arrowShape(const QString &text, const LayoutContext &ctx, const ItemInfo &info, double width);
    Box stackArrow(
        const Box &arrow, const std::optional<Box> &above, const std::optional<Box> &below, const LayoutContext &ctx);
    Box brace(const BraceNode &node, const LayoutContext &ctx);
    Box braceShape(const BraceNode &node, const LayoutContext &ctx, double width);
    Box braceWithLabel(const ScriptsNode &node, const BraceNode &base, const LayoutContext &ctx);
    Box line(const LineNode &node, const LayoutContext &ctx);
    Box extArrow(const ExtArrowNode &node, const LayoutContext &ctx);

    // Enclosures (enclose.cpp).
    Box enclose(const EncloseNode &node, const LayoutContext &ctx);
    ItemList arrowLine(const LayoutContext &ctx, const std::optional<LatexColor> &color, const ItemInfo &info,
        double x1, double y1, double x2, double y2, double thickness);
    static std::vector<PathCommand> ellipse(double cx, double cy, double rx, double ry);
    static std::vector<PathCommand> roundedRect(double top, double width, double height, double radius);

    // Arrays and alignments with their rules (arrays.cpp).
    Box array(const ArrayNode &node, const LayoutContext &ctx);
    Box arrayBox(const ArrayNode &node, const LayoutContext &ctx, bool hang);

    const MathFont &font() const { return font_; }
    const Stretcher &stretcher() const { return stretcher_; }
    int nextIsland() { return ++islandCounter_; }

private:
    struct DepthGuard {
        Engine &e;
        explicit DepthGuard(Engine &en) : e(en) { ++e.depth_; }
        ~DepthGuard() { --e.depth_; }
    };
    // The pieces list of one row, taken from the engine's spares and given back cleared: the
    // many one-atom rows of a large array reuse a few blocks instead of one each.
    struct ScratchPieces {
        Engine &e;
        Pieces list;
        explicit ScratchPieces(Engine &en) : e(en)
        {
            if (!e.sparePieces_.empty()) {
                list = std::move(e.sparePieces_.back());
                e.sparePieces_.pop_back();
            }
        }
        ~ScratchPieces()
        {
            list.clear();
            if (list.capacity() > 0 && list.capacity() <= 256) e.sparePieces_.push_back(std::move(list));
        }
        ScratchPieces(const ScratchPieces &) = delete;
        ScratchPieces &operator=(const ScratchPieces &) = delete;
    };
    Box rowWithNumbers(const NodeList &nodes, const LayoutContext &ctx);
    void topLevelArrays(const NodeList &nodes, std::set<const ArrayNode *> &out) const;
    double vspaceIn(const NodeList &nodes);
    Box stackLines(
        const std::vector<Box> &lines, const std::vector<std::optional<Dimension>> &gaps, const LayoutContext &ctx);

    std::shared_ptr<const ParseResult> result_;
    LayoutOptions options_;
    const MathFont &font_;
    std::shared_ptr<TextShaper> shaper_;
    LayoutBudget budget_;
    Stretcher stretcher_;
    int equationCounter_ = 0;
    std::vector<EquationNumber> numbers_;
    bool hyphenate_ = false;
    int listDepth_ = 0;
    std::optional<LayoutContext> ctx_;
    std::shared_ptr<const MathLayout> unbroken_;
    bool breaking_ = false;
    int depth_ = 0;
    int rtlRunCounter_ = 0;
    std::set<const ArrayNode *> topLevelArrays_;
    int islandCounter_ = 0;
    const MathFont *scriptConstantsFont_ = nullptr;
    ScriptConstants scriptConstants_;
    // The island every item info made now belongs to (the digits of a number).
    std::optional<int> island_;
    std::optional<int> subequationNumber_;
    std::unordered_map<const MathNode *, Leaders> leaders_;
    int letterCounter_ = 0;
    std::vector<Pieces> sparePieces_;
    // Node ids are made in blocks, each id shared from its block: an id of its own for every
    // glyph would be a small block to make and free per glyph.
    static constexpr std::size_t kIdsPerBlock = 256;
    mutable std::shared_ptr<std::vector<DeferredId>> ids_;
};

} // namespace tesk::latex::layout_detail
