#include "agent/service/turn_quality.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace {

QSet<QString> wordsOf(const QString& text) {
  static const QRegularExpression apart(QStringLiteral("[^\\p{L}\\p{N}.]+"),
                                        QRegularExpression::UseUnicodePropertiesOption);
  QSet<QString> out;
  for (const QString& w : text.toLower().split(apart, Qt::SkipEmptyParts))
    if (w.size() > 2) out.insert(w);
  return out;
}

}  // namespace

double TurnQuality::similarity(const QString& a, const QString& b) {
  const QSet<QString> x = wordsOf(a), y = wordsOf(b);
  if (x.isEmpty() || y.isEmpty()) return 0;
  const QSet<QString>& small = x.size() <= y.size() ? x : y;
  const QSet<QString>& large = x.size() <= y.size() ? y : x;
  int common = 0;
  for (const QString& w : small)
    if (large.contains(w)) ++common;
  return double(common) / double(small.size());
}

std::optional<std::pair<TurnProblem, QString>> TurnQuality::assess(const TurnStats& stats) {
  const qint64 seconds = std::chrono::duration_cast<std::chrono::seconds>(stats.duration).count();
  // The most repeated step; of equals, the one that came first.
  QHash<QString, int> counts;
  for (const QString& s : stats.steps) ++counts[s];
  QString top;
  int topCount = 0;
  for (const QString& s : stats.steps)
    if (counts[s] > topCount) {
      top = s;
      topCount = counts[s];
    }
  if (stats.steps.size() >= 10 || topCount >= 3 || stats.attempts >= 3) {
    const QString detail = topCount >= 3 ? u'"' + top.section(u'|', 0, 0) + QStringLiteral("\" repeated ") +
                                               QString::number(topCount) + u'x'
                           : stats.attempts < 3 ? QString::number(stats.steps.size()) + QStringLiteral(" steps")
                                                : QString::number(stats.attempts) + QStringLiteral(" model attempts");
    return std::pair{TurnProblem::looped, QStringLiteral("Looped answer: ") + detail + QStringLiteral(" in ") +
                                              QString::number(seconds) + QStringLiteral(" s")};
  }
  if (seconds >= 90) return std::pair{TurnProblem::slow, QStringLiteral("Slow answer: %1 s").arg(seconds)};
  const QStringList words =
      stats.question.trimmed().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
  const QString answer = stats.answer.trimmed();
  if (words.size() >= 8 && stats.steps.isEmpty() && answer.size() < 80)
    return std::pair{
        TurnProblem::tooShort,
        QStringLiteral("Too short: %1 characters for a %2-word request").arg(answer.size()).arg(words.size())};
  for (qsizetype i = stats.earlier.size() - 1; i >= 0; --i)
    if (similarity(stats.earlier[i], stats.question) >= 0.7)
      return std::pair{TurnProblem::askedAgain,
                       QStringLiteral("Asked again: the earlier answer did not get the user there")};
  return std::nullopt;
}
