/*
 * Turns a raw assistant reply into styled spans and a short list of follow-up steps. The order is
 * fixed: repair surrogates, drop model tokens, decode entities, lift out the step blocks, hold
 * back a cut-off tag, then split what is left by style. Nothing is kept between calls, so a
 * streamed reply is parsed whole at each piece. The plain-text form is built from the same parse,
 * so it agrees with the spans.
 */
#include "features/assistant/reply_markup.h"

#include "vellum_view/config.h"

#include <QRegularExpression>

namespace {

const QRegularExpression& styleTag() {
  static const QRegularExpression re(QStringLiteral("</?(hl|warn)>"), QRegularExpression::CaseInsensitiveOption);
  return re;
}

// A block runs to the nearest closing tag, or to the very end of the text when none comes.
const QRegularExpression& nextTag() {
  // The lazy group ends at the first closing tag, so two blocks in a row stay two steps, and the
  // class [\s\S] lets one step run over several lines.
  static const QRegularExpression re(QStringLiteral("<next>([\\s\\S]*?)(?:</next>|\\z)"),
                                     QRegularExpression::CaseInsensitiveOption);
  return re;
}

const QRegularExpression& modelToken() {
  static const QRegularExpression re(QStringLiteral("\\]<\\][A-Za-z0-9_:\\-]*\\[>\\["));
  return re;
}

bool isAsciiLetter(QChar c) {
  const char16_t u = c.unicode();
  return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
}

QString withoutStyleTags(QString text) { return text.remove(styleTag()); }

}  // namespace

QString decodeReplyEntities(const QString& text) {
  if (!text.contains(QLatin1Char('&'))) return text;
  QString out = text;
  out.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
  out.replace(QStringLiteral("&#34;"), QStringLiteral("\""));
  out.replace(QStringLiteral("&apos;"), QStringLiteral("'"));
  out.replace(QStringLiteral("&#39;"), QStringLiteral("'"));
  out.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
  return out;
}

// For "see <war" three letters bring i from 8 to 5, the character before it is "<", and the answer
// is 4. For "hello" the walk stops after four letters at "h", so the answer is -1.
qsizetype partialTagStart(const QString& text) {
  // At most "<" "/" and four letters: look back no further than six characters.
  qsizetype i = text.size();
  int letters = 0;
  while (i > 0 && letters < 4 && isAsciiLetter(text.at(i - 1))) {
    --i;
    ++letters;
  }
  if (i > 0 && text.at(i - 1) == QLatin1Char('/')) --i;
  if (i > 0 && text.at(i - 1) == QLatin1Char('<')) return i - 1;
  return -1;
}

QString wellFormedReply(const QString& text) { return vellum::wellFormed(text); }

ParsedReply parseReply(const QString& raw, bool streaming) {
  ParsedReply out;
  // A lone surrogate makes every pattern refuse the whole text (the tags would then show):
  // it becomes U+FFFD first.
  QString text = wellFormedReply(raw);
  if (text.contains(QLatin1String("]<]"))) text.remove(modelToken());
  text = decodeReplyEntities(text);

  bool tookSteps = false;
  if (text.contains(QLatin1String("<next>"), Qt::CaseInsensitive)) {
    QString rest;
    rest.reserve(text.size());
    qsizetype from = 0;
    auto it = nextTag().globalMatch(text);
    while (it.hasNext()) {
      const QRegularExpressionMatch m = it.next();
      // Each block is cut from the visible text even when its step turns out empty or comes after
      // the limit is reached.
      rest += QStringView(text).mid(from, m.capturedStart() - from);
      from = m.capturedEnd();
      tookSteps = true;
      const QString step = withoutStyleTags(m.captured(1)).trimmed();
      if (!step.isEmpty() && out.nextSteps.size() < kMaxNextSteps) out.nextSteps << step;
    }
    rest += QStringView(text).mid(from);
    text = rest;
  }

  if (streaming) {
    // Tested only after the blocks are out, because the end that matters is the end of the visible
    // text.
    const qsizetype cut = partialTagStart(text);
    if (cut >= 0) text.truncate(cut);
  }
  // A removed block leaves behind the line breaks that stood before it; without this trim the
  // reply would end in blank lines.
  if (tookSteps) {
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace()) --end;
    text.truncate(end);
  }

  // Style tags found by hand: "<" then "hl>", "warn>", "/hl>" or "/warn>" in any case. A
  // reply is read again at every streamed piece, so this scan stays a plain pass.
  ReplySpanKind current = ReplySpanKind::plain;
  qsizetype position = 0;
  // Uses the style in force at the moment of the call, so it must run before a tag changes
  // `current`.
  auto push = [&](qsizetype from, qsizetype to) {
    if (to > from) out.spans << ReplySpan{text.mid(from, to - from), current};
  };
  const qsizetype n = text.size();
  for (qsizetype at = text.indexOf(QLatin1Char('<')); at >= 0 && at < n; at = text.indexOf(QLatin1Char('<'), at + 1)) {
    qsizetype k = at + 1;
    const bool closing = k < n && text.at(k) == QLatin1Char('/');
    if (closing) ++k;
    const QStringView rest = QStringView(text).mid(k, 5);
    ReplySpanKind kind;
    qsizetype length;
    if (rest.startsWith(QLatin1String("hl>"), Qt::CaseInsensitive)) {
      kind = ReplySpanKind::highlight;
      length = 3;
    } else if (rest.startsWith(QLatin1String("warn>"), Qt::CaseInsensitive)) {
      kind = ReplySpanKind::warning;
      length = 5;
    } else {
      continue;
    }
    // In "a<hl>b</hl>c" the first tag pushes "a" as plain and moves position to 5; the closing tag
    // pushes "b" as highlight and moves it to 11, leaving "c" for the last push.
    push(position, at);
    position = k + length;
    // Styles do not nest: an opening tag replaces the one in force, and a closing tag of the other
    // style is dropped without changing anything.
    if (!closing) current = kind;
    else if (current == kind) current = ReplySpanKind::plain;
    at = position - 1;
  }
  push(position, text.size());
  return out;
}

QString plainReplyText(const QString& text) {
  const ParsedReply parsed = parseReply(text);
  QString out;
  for (const ReplySpan& s : parsed.spans) out += s.text;
  if (!parsed.nextSteps.isEmpty()) {
    QStringList bullets;
    for (const QString& s : parsed.nextSteps) bullets << QStringLiteral("• ") + s;
    out += QStringLiteral("\n\n") + bullets.join(QLatin1Char('\n'));
  }
  return out;
}
