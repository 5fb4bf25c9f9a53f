#include "features/academy/academy_text.h"

#include <vector>

QStringList academySplit(const std::optional<QString>& text) {
  QStringList out;
  if (!text) return out;
  const QString& s = *text;
  // A comma splits unless a closing parenthesis comes before the next opening one (the
  // comma sits inside parentheses). Which parenthesis comes next is found once, from the
  // end, so a long text of commas stays linear.
  std::vector<bool> closesNext(std::size_t(s.size()) + 1, false);
  for (qsizetype i = s.size() - 1; i >= 0; --i) {
    if (s[i] == QLatin1Char(')')) closesNext[std::size_t(i)] = true;
    else if (s[i] == QLatin1Char('(')) closesNext[std::size_t(i)] = false;
    else closesNext[std::size_t(i)] = closesNext[std::size_t(i) + 1];
  }
  QString piece;
  auto flush = [&] {
    const QString t = piece.trimmed();
    if (!t.isEmpty()) out << t;
    piece.clear();
  };
  for (qsizetype i = 0; i < s.size(); ++i) {
    const QChar c = s[i];
    const char16_t u = c.unicode();
    if (u == u';' || u == 0xFF1B || u == 0x060C || u == 0xFF0C) {
      flush();
      continue;
    }
    if (u == u',' && !closesNext[std::size_t(i) + 1]) {
      flush();
      continue;
    }
    piece += c;
  }
  flush();
  return out;
}
