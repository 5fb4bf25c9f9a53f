#pragma once
// The parser's view of its input: the caller's string, the normalised text that every span
// indexes (line ends unified, then Unicode NFC), and the two offset maps back to the input.
#include "tesk_latex/source/span.h"
#include "tesk_latex/source/unicode.h"

#include <QString>

#include <vector>

namespace tesk::latex {

class SourceText {
public:
    // A carriage-return/line-feed pair becomes one line feed (recorded as the pair
    // (normalised offset after the new line feed, input offset after the pair)), a lone
    // carriage return becomes a line feed, then the text goes through toNfc. Never fails.
    explicit SourceText(const QString &input = QString());

    const QString &input() const { return input_; }
    const QString &text() const { return text_; }
    const OffsetMap &newlineMap() const { return newlines_; }
    const OffsetMap &compositionMap() const { return composition_; }

    // An offset of text() mapped to the input: first through the composition map, then
    // through the newline map. What mapOffset gives, in a time that does not grow with the
    // maps (a look-up of the offset's stretch, then a search among the few pairs in it).
    int originalOffset(int offset) const
    {
        return newlineIndex_.map(newlines_, compositionIndex_.map(composition_, offset));
    }
    SourceSpan originalSpan(SourceSpan span) const { return {originalOffset(span.start), originalOffset(span.end)}; }

private:
    // For each stretch of kStretch offsets, how many pairs of a map begin before it.
    class OffsetIndex {
    public:
        void build(const OffsetMap &map);
        int map(const OffsetMap &map, int offset) const;

    private:
        static constexpr int kShift = 6;
        std::vector<int> before_;
    };

    QString input_;
    QString text_;
    OffsetMap newlines_;
    OffsetMap composition_;
    OffsetIndex newlineIndex_;
    OffsetIndex compositionIndex_;
};

} // namespace tesk::latex
