/*
 * Finds the figures of a reply that the given sources do not back, and cuts the sentences that
 * state them. strip and followUp each take a list of figures, such as the one unproven returns.
 * strip works line by line and sentence by sentence, then closes the gaps it left.
 */
#include "agent/answers/figure_guard.h"

#include "agent/answers/answer_gate.h"
#include "agent/checks/value_sources.h"

#include <QRegularExpression>

namespace {

bool numberPart(QChar c) { return (c >= u'0' && c <= u'9') || c == u'.' || c == u','; }

// Whether the sentence states the figure with its number whole: not right after a digit,
// a decimal point or a thousands comma.
bool states(const QString& sentence, const QString& figure) {
  if (figure.isEmpty()) return false;
  const bool startsWithDigit = figure[0] >= u'0' && figure[0] <= u'9';
  // A rejected hit does not end the search: in "15 in and 5 in" the figure "5 in" is refused after
  // the 1 and found at the second place.
  for (qsizetype at = sentence.indexOf(figure); at >= 0; at = sentence.indexOf(figure, at + 1))
    if (!startsWithDigit || at == 0 || !numberPart(sentence[at - 1])) return true;
  return false;
}

}  // namespace

QStringList FigureGuard::unproven(const QString& reply, const ValueSources& sources) {
  QStringList kept;
  for (const QString& line : reply.split(u'\n'))
    if (!line.contains(kEstimateMarker)) kept << line;
  return sources.unsourcedFigures(kept.join(u'\n'));
}

QString FigureGuard::strip(const QString& text, const QStringList& figures, const QString& note) {
  // With no figures the text comes back untouched and without the note.
  if (figures.isEmpty()) return text;
  // The lookbehind leaves the punctuation on its sentence, and the required whitespace keeps "2.5"
  // in one piece.
  static const QRegularExpression sentence(QString::fromUtf8(R"((?<=[.!?؟])\s+)"));
  QStringList lines = text.split(u'\n');
  for (QString& line : lines) {
    if (line.trimmed().startsWith(u'|') || line.contains(QStringLiteral("<next>"))) continue;
    QStringList kept;
    for (const QString& s : line.split(sentence)) {
      bool gone = false;
      for (const QString& f : figures)
        if (states(s, f)) gone = true;
      if (!gone) kept << s;
    }
    line = kept.join(u' ');
  }
  QString out = lines.join(u'\n');
  // Trailing blanks go first, so that lines holding only blanks count as empty when runs of breaks
  // are shortened.
  static const QRegularExpression blanksBeforeBreak(QStringLiteral("[ \\t]+\\n"));
  static const QRegularExpression manyBreaks(QStringLiteral("\\n{3,}"));
  out.replace(blanksBeforeBreak, QStringLiteral("\n"));
  out.replace(manyBreaks, QStringLiteral("\n\n"));
  return AnswerGate::beforeNext(out.trimmed(), note);
}

QString FigureGuard::followUp(const QStringList& figures) {
  return QStringLiteral("These figures in your answer have no source: ") + figures.join(QStringLiteral(", ")) +
         QStringLiteral(
             ". Take each from the screen's result or the file, or leave it out. Do not repeat the rest of your "
             "answer.");
}
