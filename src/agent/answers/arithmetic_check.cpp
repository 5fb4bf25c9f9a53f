#include "agent/answers/arithmetic_check.h"

#include "agent/checks/value_sources.h"

#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace {

bool digit(QChar c) { return c >= u'0' && c <= u'9'; }
bool wordChar(QChar c) { return digit(c) || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_'; }
bool operatorChar(QChar c) {
  return c == u'x' || c == u'*' || c == u'/' || c == u'+' || c == u'-' || c == QChar(0x00D7) || c == QChar(0x00F7) ||
         c == QChar(0x2212) || c == QChar(0x2013);
}
// As a JavaScript "\s" counts blanks.
bool blank(QChar c) { return c.isSpace() || c == QChar(0xFEFF); }

double valueOf(const QString& written) {
  QString plain = written;
  plain.remove(u',');
  bool ok = false;
  const double v = plain.toDouble(&ok);
  return ok ? v : std::numeric_limits<double>::quiet_NaN();
}

// The end of a number written at `at` ("1,234.5" or "1234.5"), or -1. Thousands groups are
// tried first, as a pattern engine tries its first alternative; `notDigitAfter` asks that
// no digit follow, taking fewer groups or the plain form when one does.
qsizetype numberEnd(const QString& t, qsizetype at, bool notDigitAfter) {
  const qsizetype n = t.size();
  if (at >= n || !digit(t[at])) return -1;
  auto fraction = [&](qsizetype i) {
    if (i + 1 < n && t[i] == u'.' && digit(t[i + 1])) {
      i += 2;
      while (i < n && digit(t[i])) ++i;
    }
    return i;
  };
  auto fine = [&](qsizetype end) { return !notDigitAfter || end >= n || !digit(t[end]); };
  qsizetype lead = at;
  while (lead < n && lead - at < 3 && digit(t[lead])) ++lead;
  QList<qsizetype> groupEnds;
  for (qsizetype i = lead; i + 3 < n + 0 && t[i] == u',' && digit(t[i + 1]) && digit(t[i + 2]) && digit(t[i + 3]);
       i += 4)
    groupEnds << i + 4;
  for (qsizetype g = groupEnds.size() - 1; g >= 0; --g) {
    const qsizetype withFraction = fraction(groupEnds[g]);
    if (fine(withFraction)) return withFraction;
    if (withFraction != groupEnds[g] && fine(groupEnds[g])) return groupEnds[g];
  }
  qsizetype i = at;
  while (i < n && digit(t[i])) ++i;
  return fraction(i);  // all the digits are taken, so no digit follows
}

qsizetype skipBlanks(const QString& t, qsizetype i) {
  while (i < t.size() && blank(t[i])) ++i;
  return i;
}

const QRegularExpression& carry() {
  static const QString number = QStringLiteral(R"((?:\d{1,3}(?:,\d{3})+(?:\.\d+)?|\d+(?:\.\d+)?))");
  static const QRegularExpression re(QString::fromUtf8(R"(\G\s*[,;]?\s*(?:then\s+|and\s+)?([x×*/÷+\-−–])\s*()") +
                                     number + QStringLiteral(R"()\s*=\s*()") + number + QStringLiteral(R"()(?![\d]))"));
  return re;
}

// The shortest decimal text that reads back as the value, always with a fraction.
QString runningText(double v) {
  QString s = QString::number(v, 'g', 17);
  for (int p = 1; p <= 17; ++p) {
    const QString shorter = QString::number(v, 'g', p);
    if (shorter.toDouble() == v) {
      s = shorter;
      break;
    }
  }
  if (s.contains(u'e') || s.contains(u'E')) s = QString::number(v, 'f', 1);
  if (!s.contains(u'.')) s += QStringLiteral(".0");
  return s;
}

}  // namespace

double ArithmeticCheck::apply(QChar op, double a, double b) {
  if (op == u'x' || op == u'*' || op == QChar(0x00D7)) return a * b;
  if (op == u'/' || op == QChar(0x00F7)) return b == 0 ? std::numeric_limits<double>::quiet_NaN() : a / b;
  if (op == u'+') return a + b;
  return a - b;
}

std::optional<double> ArithmeticCheck::evaluate(const QString& expression) {
  // Tokens: numbers and operators; anything else between them is passed over.
  QList<double> numbers;
  QList<QChar> ops;
  QList<bool> isNumber;
  for (qsizetype i = 0; i < expression.size();) {
    const qsizetype end = numberEnd(expression, i, false);
    if (end > i) {
      numbers << valueOf(expression.mid(i, end - i));
      isNumber << true;
      i = end;
    } else if (operatorChar(expression[i])) {
      ops << expression[i];
      isNumber << false;
      ++i;
    } else {
      ++i;
    }
  }
  const qsizetype tokens = isNumber.size();
  if (tokens < 3 || tokens % 2 == 0) return std::nullopt;
  for (qsizetype i = 0; i < tokens; ++i)
    if (isNumber[i] != (i % 2 == 0)) return std::nullopt;
  QList<double> terms{numbers[0]};
  QList<bool> plus;
  for (qsizetype k = 0; k < ops.size(); ++k) {
    const QChar op = ops[k];
    const double n = numbers[k + 1];
    if (op == u'x' || op == u'*' || op == QChar(0x00D7)) {
      terms.last() *= n;
    } else if (op == u'/' || op == QChar(0x00F7)) {
      if (n == 0) return std::nullopt;
      terms.last() /= n;
    } else {
      terms << n;
      plus << (op == u'+');
    }
  }
  double value = terms[0];
  for (qsizetype i = 1; i < terms.size(); ++i) value += plus[i - 1] ? terms[i] : -terms[i];
  return value;
}

bool ArithmeticCheck::wrong(const QString& stated, double computed) {
  const qsizetype dot = stated.indexOf(u'.');
  const int decimals = dot < 0 ? 0 : int(stated.size() - dot - 1);
  const double allowed = 0.5 * std::pow(10.0, -decimals) + 1e-9;
  const double diff = std::abs(computed - valueOf(stated));
  return diff > allowed && diff > 0.002 * std::abs(computed);
}

QList<ArithmeticSlip> ArithmeticCheck::of(const QString& reply) {
  const QString t = ValueSources::westernDigits(reply);
  QList<ArithmeticSlip> out;
  const qsizetype n = t.size();
  qsizetype i = 0;
  while (i < n) {
    if (!digit(t[i]) || (i > 0 && (wordChar(t[i - 1]) || t[i - 1] == u'.' || t[i - 1] == u','))) {
      ++i;
      continue;
    }
    const qsizetype start = i;
    qsizetype end = numberEnd(t, i, false);
    int pairs = 0;
    for (;;) {
      const qsizetype op = skipBlanks(t, end);
      if (op >= n || !operatorChar(t[op])) break;
      const qsizetype num = skipBlanks(t, op + 1);
      const qsizetype numEnd = numberEnd(t, num, false);
      if (numEnd < 0) break;
      end = numEnd;
      ++pairs;
    }
    const qsizetype eq = skipBlanks(t, end);
    const qsizetype statedAt = eq < n && t[eq] == u'=' ? skipBlanks(t, eq + 1) : -1;
    const qsizetype statedEnd = pairs > 0 && statedAt >= 0 ? numberEnd(t, statedAt, true) : -1;
    if (statedEnd < 0) {
      // Every number inside this run reaches the same end without "=": go past the run.
      i = end > start ? end : start + 1;
      continue;
    }
    i = statedEnd;
    const QString expression = t.mid(start, end - start);
    const QString statedText = t.mid(statedAt, statedEnd - statedAt);
    const std::optional<double> value = evaluate(expression);
    if (!value) continue;
    if (std::isfinite(*value) && std::isfinite(valueOf(statedText)) && wrong(statedText, *value))
      out.append({expression.trimmed(), valueOf(statedText), *value});
    double running = valueOf(statedText);
    qsizetype rest = statedEnd;
    for (;;) {
      const auto m =
          carry().match(t, rest, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
      if (!m.hasMatch()) break;
      const QString op = m.captured(1), operand = m.captured(2), result = m.captured(3);
      const double computed = apply(op[0], running, valueOf(operand));
      if (std::isfinite(computed) && std::isfinite(running) && std::isfinite(valueOf(result)) &&
          wrong(result, computed))
        out.append({runningText(running) + u' ' + op + u' ' + operand, valueOf(result), computed});
      running = valueOf(result);
      rest = m.capturedEnd(0);
    }
  }
  return out;
}
