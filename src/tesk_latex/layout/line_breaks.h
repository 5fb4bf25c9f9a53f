#pragma once
// Where a line of text may start: the pair rules of the Unicode line breaking algorithm over
// the Line_Break classes of Unicode 13.0. Knows nothing of fonts or widths.
#include <QString>
#include <QStringView>

#include <vector>

namespace tesk::latex {

struct LineBreakOpportunity {
    int position = 0;       // UTF-16 index of the first code point of the new line
    bool mandatory = false; // after a hard line break
    // "12", or "12!" when mandatory.
    QString toString() const { return QString::number(position) + (mandatory ? QStringLiteral("!") : QString()); }
    bool operator==(const LineBreakOpportunity &) const = default;
};

// The opportunities of a text, in increasing position; never before the first code point
// or after the last. A lone surrogate is a code point of its own.
std::vector<LineBreakOpportunity> lineBreaks(QStringView text);

} // namespace tesk::latex
