#pragma once
// How much of a streamed tail can be shown before its open constructs complete.
#include <QString>

namespace vellum {

class MarkdownHtml;

// An index from 0 to the text's length: the text before it may be shown now.
qsizetype inlineSafeLength(const QString &text, bool dollarMath, const MarkdownHtml &html);

// Helpers, exposed for tests.
QString maskLineMarkers(const QString &text);
qsizetype lastUnpairedStar(QStringView text);
qsizetype lastOpenUnderscore(QStringView text);
qsizetype lastUnpairedDollar(QStringView text);
qsizetype lastUnclosedHtmlTag(QStringView text, const MarkdownHtml &html);
qsizetype partialTag(QStringView text, const MarkdownHtml &html);

} // namespace vellum
