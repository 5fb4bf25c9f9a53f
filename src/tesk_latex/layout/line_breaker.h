#pragma once
// The line breaker (internal): a chunk list broken into lines no wider than a width, text
// groups cut into words at their line-break opportunities (hyphenated in justified
// paragraphs), paragraphs of a width, and fractions laid out again in centred broken lines to
// fit a width. Part files: breaking (lines and fitted fractions) and paragraphs (words and
// paragraphs); where a list may break is planned in break_plan.h.
#include "tesk_latex/ast/nodes.h"
#include "tesk_latex/layout/layout_state.h"
#include "tesk_latex/layout/lists.h"

#include <memory>
#include <optional>
#include <vector>

namespace tesk::latex::layout_detail {

class MathList;

// For each position of a node's text (and its end) the offset in the node's source that
// produced it, relative to the source's start; none when the two cannot be matched.
std::optional<std::vector<int>> alignText(QStringView text, QStringView source);
// True when the first strongly directed character of the text runs right to left.
bool isRtlText(const QString &text);

// The words of a paragraph of plain text, where its lines placed them (paragraphs.cpp).
struct TextLines;

class LineBreaker {
public:
    LineBreaker(LayoutState &state, MathList &list);
    LineBreaker(const LineBreaker &) = delete;
    LineBreaker &operator=(const LineBreaker &) = delete;

    // The lines of the chunks, each a box; justified lines (all but the last and those ended by
    // a forced break) are set to the width.
    std::vector<Box> breakLines(
        const std::vector<Chunk> &chunks, const LayoutContext &ctx, double width, bool justify = false);
    // The fraction with its numerator and denominator broken into centred lines that fit the
    // width: the refit of a fraction's atom in a row being broken.
    Box fracFit(const FracNode &node, const LayoutContext &ctx, double width);
    Box brokenCentred(const NodePtr &node, const LayoutContext &ctx, double width);

    // The words of a text group in a row being broken, with glue that may break between them.
    void textWords(const TextGroupNode &group, const LayoutContext &ctx, Pieces &out);
    // The node broken into lines of the width. `vpos` "b" puts the last baseline on the box's,
    // "m" centres the block on the axis, anything else puts the first baseline there; `align`
    // "c", "r", "j" (justified and hyphenated) or flush left. The box is the width wide.
    Box paragraph(const NodePtr &node, const LayoutContext &ctx, QChar vpos, QChar align, double width);

private:
    // A paragraph made only of text groups of plain text whole, or none for other content; a
    // long one is one list of items.
    std::optional<Box> textParagraph(
        const NodeList &nodes, const LayoutContext &ctx, QChar vpos, QChar align, double width);
    // The lines of such a paragraph, broken as the general line breaker would, without a
    // piece and a chunk per word: each word keeps its size and text in `words`, and the lines
    // come without items, which the paragraph makes once it knows where each line lands. None
    // (and nothing made) for any other content.
    std::shared_ptr<TextLines> textWordsOf(const NodeList &nodes, const LayoutContext &ctx);
    void textLines(TextLines &words, double width, bool justify, std::vector<Box> &lines);

    LayoutState &state_;
    MathList &list_;
    // A justified paragraph is being broken: its words may be hyphenated.
    bool hyphenate_ = false;
    int rtlRunCounter_ = 0;
};

} // namespace tesk::latex::layout_detail
