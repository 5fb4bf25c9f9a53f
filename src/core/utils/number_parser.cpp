#include "core/utils/number_parser.h"

#include "core/utils/decimal_value.h"

#include <cmath>
#include <string>

// The grammar is matched by hand rather than with regular expressions: every
// pattern is small and anchored, hand matching keeps "digit" strictly ASCII and
// "end" strictly the end of the text, and it copes with any UTF-16 input,
// including lone surrogates from a bad paste.

namespace {

bool isDigit(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }

bool isWordChar(QChar c) {
  const char16_t u = c.unicode();
  return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_';
}

// Counts ASCII digits from `i`.
qsizetype digitRun(const QString& s, qsizetype i) {
  qsizetype n = 0;
  while (i + n < s.size() && isDigit(s[i + n])) ++n;
  return n;
}

// Grammar-checked decimal text (ASCII only by then) -> double.
double toDouble(const QString& text) { return decimalValue(text.toStdString()); }

// ^-?\d{1,3}(,\d{3})+(\.\d+)?$ — except that a whole part of zero carries no
// thousands: "0,125" is a decimal comma (0.125), never 125.
bool isThousands(const QString& s) {
  qsizetype i = 0;
  const qsizetype n = s.size();
  if (i < n && s[i] == u'-') ++i;
  const qsizetype lead = digitRun(s, i);
  if (lead < 1 || lead > 3) return false;
  bool zeroLead = true;
  for (qsizetype k = i; k < i + lead; ++k) zeroLead = zeroLead && s[k] == u'0';
  if (zeroLead) return false;
  i += lead;
  int groups = 0;
  while (i < n && s[i] == u',') {
    if (digitRun(s, i + 1) != 3) return false;
    i += 4;
    ++groups;
  }
  if (groups == 0) return false;
  if (i < n && s[i] == u'.') {
    const qsizetype frac = digitRun(s, i + 1);
    if (frac == 0) return false;
    i += 1 + frac;
  }
  return i == n;
}

// ^-?\d*,\d+$
bool isDecimalComma(const QString& s) {
  qsizetype i = 0;
  if (i < s.size() && s[i] == u'-') ++i;
  i += digitRun(s, i);
  if (i >= s.size() || s[i] != u',') return false;
  ++i;
  const qsizetype frac = digitRun(s, i);
  return frac > 0 && i + frac == s.size();
}

// Step 4: one left-to-right pass deleting ["'”″] and the unit words mm, in, ft, m
// when a word boundary follows (ASCII word characters, lower case only).
QString stripMarks(const QString& s) {
  static const char16_t* const kUnits[] = {u"mm", u"in", u"ft", u"m"};
  QString out;
  out.reserve(s.size());
  qsizetype i = 0;
  while (i < s.size()) {
    const QChar c = s[i];
    if (c == u'"' || c == u'\'' || c == QChar(0x201D) || c == QChar(0x2033)) {
      ++i;
      continue;
    }
    qsizetype matched = 0;
    for (const char16_t* unit : kUnits) {
      const QStringView u(unit);
      if (QStringView(s).mid(i).startsWith(u)) {
        const qsizetype end = i + u.size();
        if (end == s.size() || !isWordChar(s[end])) {
          matched = u.size();
          break;
        }
      }
    }
    if (matched > 0) {
      i += matched;
      continue;
    }
    out.append(c);
    ++i;
  }
  return out;
}

QString collapseSpaces(const QString& s) {
  QString out;
  out.reserve(s.size());
  bool inSpace = false;
  for (const QChar c : s) {
    if (c.isSpace()) {
      if (!inSpace) out.append(u' ');
      inSpace = true;
    } else {
      out.append(c);
      inSpace = false;
    }
  }
  return out;
}

std::optional<double> fraction(bool negative, std::optional<double> whole, const QString& num, const QString& den) {
  const double d = toDouble(den);
  if (d == 0) return std::nullopt;
  double v = toDouble(num) / d;
  if (whole) v += *whole;
  return negative ? -v : v;
}

// ^(-?)(\d+)[\s-](\d+)/(\d+)$ then ^(-?)(\d+)/(\d+)$ (spaces are single by now).
std::optional<double> readFraction(const QString& s, bool* matched) {
  *matched = false;
  qsizetype i = 0;
  const bool negative = !s.isEmpty() && s[0] == u'-';
  if (negative) ++i;
  const qsizetype a = digitRun(s, i);
  if (a == 0) return std::nullopt;
  const qsizetype afterA = i + a;
  if (afterA >= s.size()) return std::nullopt;
  const QChar sep = s[afterA];
  if (sep == u' ' || sep == u'-') {
    const qsizetype b = digitRun(s, afterA + 1);
    const qsizetype slash = afterA + 1 + b;
    if (b > 0 && slash < s.size() && s[slash] == u'/') {
      const qsizetype c = digitRun(s, slash + 1);
      if (c > 0 && slash + 1 + c == s.size()) {
        *matched = true;
        return fraction(negative, toDouble(s.mid(i, a)), s.mid(afterA + 1, b), s.mid(slash + 1, c));
      }
    }
    return std::nullopt;
  }
  if (sep == u'/') {
    const qsizetype c = digitRun(s, afterA + 1);
    if (c > 0 && afterA + 1 + c == s.size()) {
      *matched = true;
      return fraction(negative, std::nullopt, s.mid(i, a), s.mid(afterA + 1, c));
    }
  }
  return std::nullopt;
}

std::optional<double> plain(const QString& s) {
  if (s.isEmpty()) return std::nullopt;
  if (isDecimalLiteral(s)) return toDouble(s);
  bool matched = false;
  return readFraction(s, &matched);
}

}  // namespace

QString NumberParser::normalizeDigits(const QString& text) {
  QString out = text;
  for (QChar& c : out) {
    const char16_t u = c.unicode();
    if (u >= 0x0660 && u <= 0x0669) c = QChar(u'0' + (u - 0x0660));
    else if (u >= 0x06F0 && u <= 0x06F9) c = QChar(u'0' + (u - 0x06F0));
    else if (u == 0x066B) c = u'.';
    else if (u == 0x066C) c = u',';
  }
  return out;
}

namespace {
std::optional<double> readText(const QString& text, bool compact);
}  // namespace

// A reading beyond the range of a double is no number: an infinity would pass on into
// every figure and stored text built from it.
std::optional<double> NumberParser::parse(const QString& text, bool compact) {
  const auto v = readText(text, compact);
  if (!v || !std::isfinite(*v)) return std::nullopt;
  return v;
}

namespace {
std::optional<double> readText(const QString& text, bool compact) {
  if (text.isNull()) return std::nullopt;
  QString s = NumberParser::normalizeDigits(text).trimmed();
  if (s.isEmpty()) return std::nullopt;

  s.replace(QChar(0x00BD), QStringLiteral(" 1/2"));
  s.replace(QChar(0x00BC), QStringLiteral(" 1/4"));
  s.replace(QChar(0x00BE), QStringLiteral(" 3/4"));

  s = stripMarks(s).trimmed();

  if (isThousands(s)) s.remove(u',');
  else if (isDecimalComma(s)) s.replace(u',', u'.');

  if (compact && s.size() >= 3 && digitRun(s, 0) == s.size()) {
    // The fast entry writes hundredths without the point ("3126" is 31.26). A
    // run too long for a whole number still reads, through the double.
    return toDouble(s) / 100.0;
  }

  return plain(collapseSpaces(s));
}
}  // namespace

std::optional<long long> NumberParser::parseInt(const QString& text) {
  const auto v = parse(text);
  if (!v || !std::isfinite(*v) || *v != std::trunc(*v)) return std::nullopt;
  // Whole values outside the 64-bit range have no whole-number form: none,
  // rather than an undefined cast. 2^63 is exactly representable.
  constexpr double kLimit = 9223372036854775808.0;
  if (*v >= kLimit || *v < -kLimit) return std::nullopt;
  return static_cast<long long>(*v);
}
