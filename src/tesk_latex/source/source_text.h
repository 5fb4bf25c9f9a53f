#pragma once
// The parser's view of its input: the caller's string, the normalised text that every span
// indexes (line ends unified, then Unicode NFC), and the two offset maps back to the input.
#include "tesk_latex/source/span.h"
#include "tesk_latex/source/unicode.h"

#include <QString>

namespace tesk::latex {

class SourceText {
public:
    // A carriage-return/line-feed pair becomes one line feed (recorded as the pair
    // (normalised offset after the new line feed, input offset after the pair)), a lone
    // carriage return becomes a line feed, then the text goes through toNfc. Never fails.
    explicit SourceText(const QString &input = QString());

    const QString &input() const { return m_input; }
    const QString &text() const { return m_text; }
    const OffsetMap &newlineMap() const { return m_newlines; }
    const OffsetMap &compositionMap() const { return m_composition; }

    // An offset of text() mapped to the input: first through the composition map, then
    // through the newline map. Binary search.
    int originalOffset(int offset) const { return mapOffset(m_newlines, mapOffset(m_composition, offset)); }
    SourceSpan originalSpan(SourceSpan span) const { return {originalOffset(span.start), originalOffset(span.end)}; }

private:
    QString m_input;
    QString m_text;
    OffsetMap m_newlines;
    OffsetMap m_composition;
};

} // namespace tesk::latex
