#pragma once

// The small markup inside the assistant's replies: "hl" and "warn" style tags, up to three
// "next" follow-up requests, model tokens leaked into the output and a few character
// entities. Every reading accepts any text (unclosed, unmatched or cut-off tags) and never
// fails; the cost grows with the text's length and no faster.

#include <QList>
#include <QString>
#include <QStringList>

enum class ReplySpanKind { plain, highlight, warning };

// One run of visible reply text in one style; never empty, free of style tags.
struct ReplySpan {
  QString text;
  ReplySpanKind kind = ReplySpanKind::plain;
  bool operator==(const ReplySpan&) const = default;
};

struct ParsedReply {
  QList<ReplySpan> spans;  // concatenated, the visible text
  QStringList nextSteps;   // at most three, in order
  bool operator==(const ParsedReply&) const = default;
};

inline constexpr int kMaxNextSteps = 3;

// "&quot;", "&#34;", "&apos;", "&#39;" and last "&amp;": one level only, so "&amp;quot;"
// gives "&quot;" and "&lt;hl&gt;" never becomes a tag.
QString decodeReplyEntities(const QString& text);

// Spans and next steps. While `streaming`, a tag cut off at the very end ("<", "</h",
// "<war") is held back so it does not flash up as text.
ParsedReply parseReply(const QString& text, bool streaming = false);

// The visible text, then "\n\n" and the next steps as "• step" lines: what copy and share
// hand out.
QString plainReplyText(const QString& text);

// The text with every unpaired surrogate as U+FFFD (a high one at the very end, the rest of
// a character still arriving, dropped): the patterns refuse a text that holds one.
QString wellFormedReply(const QString& text);

// The end of the text holds a tag whose rest has not arrived: "<", "</" or up to four ASCII
// letters after them, nothing following. Answers where it starts, or -1.
qsizetype partialTagStart(const QString& text);
