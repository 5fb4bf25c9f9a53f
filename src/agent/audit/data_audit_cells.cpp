// Cell reading: numbers with units, thousands separators, decimal commas, sizes written as
// fractions, error values, units named by headers and the way findings write numbers.

#include "agent/audit/data_audit.h"
#include "agent/audit/data_audit_detail.h"

#include <QRegularExpression>

#include <cmath>

namespace {

// Typed readings are short; longer texts are never numbers, which also keeps the patterns
// below from working through pages of text.
constexpr qsizetype kMaxNumberText = 80;

// Group 1 is the number text and must end in a digit; group 2 is the unit, with an optional
// closing point. "12.5 ft." gives "12.5" and "ft".
const QRegularExpression& withUnit() {
  static const QRegularExpression re(
      QStringLiteral(
          "^(-?[\\d,.\\s/]*\\d)\\s*(ft|feet|m|meters?|metres?|in|inch|inches|mm|ppg|sg|psi|bar|\"|\u201D)\\.?$"),
      QRegularExpression::CaseInsensitiveOption);
  return re;
}
// Three digits after a comma mean thousands here, while decimalComma takes one or two. No text
// fits both, so "3,500" reads as 3500 and "12,5" as 12.5.
const QRegularExpression& thousands() {
  static const QRegularExpression re(QStringLiteral("^-?\\d{1,3}(,\\d{3})+(\\.\\d+)?$"));
  return re;
}
const QRegularExpression& decimalComma() {
  static const QRegularExpression re(QStringLiteral("^-?\\d+,\\d{1,2}$"));
  return re;
}
const QRegularExpression& mixed() {
  static const QRegularExpression re(QStringLiteral("^(\\d+)\\s+(\\d+)/(\\d+)$"));
  return re;
}
const QRegularExpression& fraction() {
  static const QRegularExpression re(QStringLiteral("^(\\d+)/(\\d+)$"));
  return re;
}
const QRegularExpression& decimal() {
  static const QRegularExpression re(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
  return re;
}
const QRegularExpression& errorValue() {
  static const QRegularExpression re(QStringLiteral("^#(REF!|DIV/0!|VALUE!|N/A|NAME\\?|NUM!|NULL!)$"));
  return re;
}
const QRegularExpression& bracketUnit() {
  static const QRegularExpression re(QStringLiteral("[(\\[]\\s*([^)\\]]+?)\\s*[)\\]]"));
  return re;
}

// A digit text read as a real number; none past the range of a double.
std::optional<double> digitsValue(QStringView digits) {
  bool ok = false;
  const double v = digits.toDouble(&ok);
  if (!ok || !std::isfinite(v)) return std::nullopt;
  return v;
}

// Every number the cells are read as starts with a digit, a sign, a point, a comma or a
// slash: other texts are passed over without trying the patterns.
bool mayBeNumber(const QString& t) {
  if (t.isEmpty()) return false;
  const QChar c = t[0];
  return (c >= u'0' && c <= u'9') || c == u'-' || c == u'+' || c == u'.' || c == u',' || c == u'/';
}

}  // namespace

// Folds spellings to one key so that units from cells and headers can be compared as plain text:
// "Feet" gives "ft", an inch mark gives "in". A unit without a synonym here comes back lowercased.
QString unitKey(const QString& unit) {
  const QString u = unit.toLower();
  if (u == u"feet") return QStringLiteral("ft");
  if (u == u"meter" || u == u"meters" || u == u"metre" || u == u"metres") return QStringLiteral("m");
  if (u == u"inch" || u == u"inches" || u == u"\"" || u == u"\u201D") return QStringLiteral("in");
  return u;
}

// The unit key a cell carries (number followed by a unit), or none.
std::optional<QString> cellUnit(const AuditCell& cell) {
  if (!std::holds_alternative<QString>(cell)) return std::nullopt;
  const QString t = std::get<QString>(cell).trimmed();
  if (t.size() > kMaxNumberText || !mayBeNumber(t)) return std::nullopt;
  const auto m = withUnit().match(t);
  if (!m.hasMatch()) return std::nullopt;
  return unitKey(m.captured(2));
}

QString DataAudit::cellText(const AuditCell& cell) {
  if (const auto* t = std::get_if<QString>(&cell)) return t->trimmed();
  if (const auto* i = std::get_if<qint64>(&cell)) return QString::number(*i);
  if (const auto* d = std::get_if<double>(&cell)) {
    // The shortest text that reads back as the same double. A whole value gets ".0", which keeps
    // 12.0 distinct from the integer 12; exponent forms and non-finite values stay as they are.
    QString s = QString::number(*d, 'g', QLocale::FloatingPointShortest);
    if (std::isfinite(*d) && !s.contains(u'.') && !s.contains(u'e')) s += QStringLiteral(".0");
    return s;
  }
  if (const auto* b = std::get_if<bool>(&cell)) return *b ? QStringLiteral("true") : QStringLiteral("false");
  return QString();
}

// The flag says whether the cell is well formed, and callers need it as well as the value. A blank
// gives no value but true, unreadable text gives no value and false, and an improper fraction
// gives a value and false.
std::pair<std::optional<double>, bool> DataAudit::sizeOf(const AuditCell& cell) {
  if (const auto* i = std::get_if<qint64>(&cell)) return {static_cast<double>(*i), true};
  if (const auto* d = std::get_if<double>(&cell)) {
    if (!std::isfinite(*d)) return {std::nullopt, false};
    return {*d, true};
  }
  QString t = cellText(cell);
  // Inch marks go first because the patterns are anchored at both ends and would not match with a
  // mark left in place.
  t.remove(u'"');
  t.remove(QChar(0x201D));
  t = t.trimmed();
  if (t.isEmpty()) return {std::nullopt, true};
  if (t.size() > kMaxNumberText || !mayBeNumber(t)) return {std::nullopt, false};
  if (const auto m = mixed().match(t); m.hasMatch()) {
    const auto w = digitsValue(m.capturedView(1)), n = digitsValue(m.capturedView(2)),
               d = digitsValue(m.capturedView(3));
    if (!w || !n || !d || *d == 0) return {std::nullopt, false};
    // "9 5/8" gives 9 + 0.625 = 9.625 and true. "9 8/5" gives 10.6 and false, because its fraction
    // part is not below one.
    return {*w + *n / *d, *n < *d};
  }
  if (const auto m = fraction().match(t); m.hasMatch()) {
    const auto n = digitsValue(m.capturedView(1)), d = digitsValue(m.capturedView(2));
    if (!n || !d || *d == 0) return {std::nullopt, false};
    return {*n / *d, *n < *d};
  }
  if (decimal().match(t).hasMatch()) {
    // A text past the range of a double, such as 1e999, fits the pattern but has no value and
    // falls through to the unreadable result.
    if (const auto v = digitsValue(t)) return {*v, true};
  }
  return {std::nullopt, false};
}

// Strips a unit, settles the commas, then leaves the parsing to sizeOf: "1,234.5 ft" becomes
// "1,234.5", then "1234.5", then the value 1234.5.
std::optional<double> DataAudit::number(const AuditCell& cell) {
  if (const auto* i = std::get_if<qint64>(&cell)) return static_cast<double>(*i);
  if (const auto* d = std::get_if<double>(&cell)) {
    if (!std::isfinite(*d)) return std::nullopt;
    return *d;
  }
  QString t = cellText(cell);
  if (t.isEmpty() || t.size() > kMaxNumberText || !mayBeNumber(t)) return std::nullopt;
  // The unit must go before the comma patterns are tried, since they are anchored at the end of
  // the text.
  if (const auto m = withUnit().match(t); m.hasMatch()) t = m.captured(1);
  t = t.trimmed();
  if (thousands().match(t).hasMatch()) {
    t.remove(u',');
  } else if (decimalComma().match(t).hasMatch()) {
    t.replace(u',', u'.');
  }
  const auto [v, normal] = sizeOf(AuditCell(t));
  // The result has no flag of its own, so a value that sizeOf marks as malformed is dropped: "9
  // 8/5" gives none, not 10.6.
  if (!normal) return std::nullopt;
  return v;
}

bool DataAudit::isError(const AuditCell& cell) {
  const auto* t = std::get_if<QString>(&cell);
  if (!t) return false;
  const QString s = t->trimmed();
  return s.startsWith(u'#') && s.size() <= 8 && errorValue().match(s).hasMatch();
}

bool DataAudit::skip(const AuditCell& cell) {
  const auto* t = std::get_if<QString>(&cell);
  return t && (t->trimmed() == kMark || isError(cell));
}

// The first bracketed piece wins, otherwise the last word: "Length (ft)" and "Length ft" both give
// "ft". That word need not be a unit, as "Length" alone gives "length".
QString DataAudit::unitOf(const QString& header) {
  QString h = header.toLower().trimmed();
  QString piece;
  if (const auto m = bracketUnit().match(h); m.hasMatch()) {
    piece = m.captured(1);
  } else {
    static const QRegularExpression split(QStringLiteral("[\\s,]+"));
    const QStringList parts = h.split(split, Qt::SkipEmptyParts);
    piece = parts.isEmpty() ? QString() : parts.last();
  }
  piece.replace(QChar(0x00B3), u'3');
  return unitKey(piece);
}

QString DataAudit::g(double v) {
  if (!std::isfinite(v)) return QString::number(v);
  // Fixed decimals guarantee a point, which shields the zeros of the whole part from the trimming:
  // 100.000 becomes 100 and 12.500 becomes 12.5.
  QString s = QString::number(v, 'f', 3);
  static const QRegularExpression tail(QStringLiteral("\\.?0+$"));
  const auto m = tail.match(s);
  if (m.hasMatch()) s.truncate(m.capturedStart());
  if (s.isEmpty() || s == u"-") return QStringLiteral("0");
  // A small negative such as -0.0001 is rounded to -0.000 and trimmed to -0, so the sign is
  // dropped here.
  if (s == u"-0") return QStringLiteral("0");
  return s;
}

QString DataAudit::clip(const QString& text) {
  const QString t = text.trimmed();
  if (t.size() <= 30) return t;
  return t.left(30) + QChar(0x2026);
}

// Makes a typed cell from a text field, trying integer, hexadecimal and decimal in that order. A
// field holding nothing but the removed marks becomes an empty cell. Texts with units, commas or
// fractions stay text, which number and sizeOf can read later.
AuditCell DataAudit::cleaned(const QString& field) {
  QString t = field;
  t.remove(QStringLiteral("[?]"));
  t.remove(QStringLiteral("**"));
  t = t.trimmed();
  if (t.isEmpty()) return {};
  static const QRegularExpression integer(QStringLiteral("^[+-]?\\d+$"));
  static const QRegularExpression hex(QStringLiteral("^[+-]?0[xX][0-9a-fA-F]+$"));
  // Texts out of range and the words for not-a-number and infinity stay texts: such values
  // must never reach sums, medians or whole-number tests.
  if (t.size() <= 40 && integer.match(t).hasMatch()) {
    bool ok = false;
    const qint64 v = t.toLongLong(&ok, 10);
    if (ok) return v;
    // Returning here keeps an integer too long for 64 bits out of the decimal branch, which would
    // turn it into a rounded double.
    return t;
  }
  if (t.size() <= 40 && hex.match(t).hasMatch()) {
    const bool negative = t.startsWith(u'-');
    QString digits = t;
    // The sign comes off first so that mid(2) drops exactly the 0x: "-0x1F" leaves "1F", which is
    // 31, and the result is -31.
    if (digits.startsWith(u'+') || digits.startsWith(u'-')) digits.remove(0, 1);
    bool ok = false;
    const qint64 v = digits.mid(2).toLongLong(&ok, 16);
    if (ok) return negative ? -v : v;
    return t;
  }
  if (t.size() <= kMaxNumberText && decimal().match(t).hasMatch()) {
    if (const auto v = digitsValue(t)) return *v;
  }
  return t;
}
