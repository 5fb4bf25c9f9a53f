#include "agent/bridge/app_screens.h"

#include <QRegularExpression>
#include <QSet>

namespace {

const std::vector<QRegularExpression>& leadIns() {
  static const std::vector<QRegularExpression> patterns = [] {
    const QStringList leads{
        QStringLiteral("\\b(?:(?:for|of|on)\\s+(?:the\\s+)?well|well\\s+name\\s*(?:is|:|=)?)\\s+"),
        QStringLiteral("(?:^|\\s)(?:اسم البئر\\s*(?:هو|:|=)?|للبئر|لبئر|البئر|بئر)\\s+"),
        QStringLiteral("(?:^|\\s)(?:(?:para|del|de)\\s+(?:el\\s+)?pozo|nombre del pozo\\s*(?:es|:|=)?|pozo)\\s+"),
        QStringLiteral("(?:^|\\s)(?:(?:pour|du|de)\\s+(?:le\\s+)?puits|nom du puits\\s*(?:est|:|=)?|puits)\\s+"),
        QStringLiteral("(?:^|\\s)(?:(?:para|do|de)\\s+(?:o\\s+)?poço|nome do poço\\s*(?:é|:|=)?|poço)\\s+"),
        QStringLiteral("(?:^|\\s)(?:для скважины|скважины|скважина|название скважины\\s*(?::|=)?)\\s+"),
        QStringLiteral("(?:井名\\s*(?:是|为|:|：|=)?|井号\\s*(?:是|为|:|：|=)?|井\\s*(?=[A-Za-z0-9]))\\s*"),
    };
    std::vector<QRegularExpression> out;
    for (const QString& lead : leads)
      out.emplace_back(QStringLiteral("(?:") + lead + QStringLiteral(")([\\p{L}\\p{N}][\\p{L}\\p{N}_\\-/]*)"),
                       QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    return out;
  }();
  return patterns;
}

const QSet<QString>& stopWords() {
  static const QSet<QString> words{
      "control", "kill", "depth", "data", "tvd", "md",  "is", "the", "a",   "الذي", "التي", "عمق", "عمقه", "هو",     "في",  "على",
      "de",      "del",  "el",    "la",   "es",  "est", "le", "du",  "des", "do",   "da",   "o",   "é",    "глубина", "это", "رقم"};
  return words;
}

bool allDigits(const QString& s) {
  for (const QChar c : s)
    if (!c.isDigit()) return false;
  return !s.isEmpty();
}

}  // namespace

std::optional<QString> AppScreens::wellNameIn(const QString& message) {
  static const QRegularExpression unitNext(
      QStringLiteral("^\\s*(?:(?:ft|feet|m|meters?|psi|ppg)\\b|قدم|متر|英尺|米|фут|м(?!\\p{L}))"),
      QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
  for (const QRegularExpression& lead : leadIns()) {
    for (auto it = lead.globalMatch(message); it.hasNext();) {
      const auto m = it.next();
      const QString candidate = m.captured(1);
      if (stopWords().contains(candidate.toLower())) continue;
      if (!allDigits(candidate)) return candidate;
      if (!unitNext.match(message.mid(m.capturedEnd())).hasMatch()) return candidate;
    }
  }
  return std::nullopt;
}

QString ScreenTable::markdown(const QStringList& header, const std::vector<QStringList>& rows) {
  auto line = [](const QStringList& cells) { return QStringLiteral("| ") + cells.join(QStringLiteral(" | ")) + QStringLiteral(" |"); };
  QStringList lines{line(header)};
  QStringList rule;
  for (int i = 0; i < header.size(); ++i) rule << QStringLiteral("---");
  lines << line(rule);
  for (const QStringList& r : rows) lines << line(r);
  return lines.join(QLatin1Char('\n'));
}
