#include "core/sheet_grid/cell_value.h"

#include <QHash>
#include <cmath>
#include <cstdio>

#include "core/utils/decimal_value.h"
#include "core/utils/number_text.h"

namespace {

const char* const kTypedErrors[] = {"#DIV/0!", "#VALUE!", "#REF!", "#NAME?", "#NUM!", "#N/A"};

QString trimZeros(QString s) {
  if (!s.contains(QLatin1Char('.'))) return s;
  while (s.endsWith(QLatin1Char('0'))) s.chop(1);
  if (s.endsWith(QLatin1Char('.'))) s.chop(1);
  return s;
}

}  // namespace

CellValue CellValue::rawNumber(double v) {
  CellValue c;
  c.kind_ = CellKind::CellNumber;
  c._number = v;
  return c;
}

CellValue CellValue::number(double v) {
  if (!std::isfinite(v)) return error(QStringLiteral("#NUM!"));
  return rawNumber(v);
}

CellValue CellValue::text(const QString& t) {
  CellValue c;
  c.kind_ = CellKind::CellText;
  c._text = t;
  return c;
}

CellValue CellValue::boolean(bool b) {
  CellValue c;
  c.kind_ = CellKind::CellBool;
  c.bool_ = b;
  return c;
}

CellValue CellValue::error(const QString& code) {
  CellValue c;
  c.kind_ = CellKind::CellError;
  c._text = code;
  return c;
}

CellValue CellValue::fromTyped(const QString& typed) {
  const QString t = typed.trimmed();
  if (t.isEmpty()) return {};
  if (auto n = parseNumber(t)) return rawNumber(*n);
  const QString up = t.toUpper();
  if (up == QLatin1String("TRUE")) return boolean(true);
  if (up == QLatin1String("FALSE")) return boolean(false);
  for (const char* code : kTypedErrors)
    if (up == QLatin1String(code)) return error(QLatin1String(code));
  return text(typed);
}

std::optional<double> CellValue::parseNumber(const QString& text) {
  QString s = text.trimmed();
  s.remove(QLatin1Char(','));
  if (s.isEmpty()) return std::nullopt;
  double factor = 1;
  if (s.endsWith(QLatin1Char('%'))) {
    s.chop(1);
    s = s.trimmed();
    factor = 0.01;
  }
  if (!isDecimalLiteral(s)) return std::nullopt;
  // Below the range of a double the text reads as the nearest double (0 or a subnormal);
  // beyond it, the text is no number.
  const double v = decimalValue(s.toStdString());
  if (!std::isfinite(v)) return std::nullopt;
  return v * factor;
}

QString CellValue::formatGeneral(double v) {
  if (v == 0) return QStringLiteral("0");
  if (!std::isfinite(v))
    return std::isnan(v) ? QStringLiteral("NaN") : (v > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity"));
  if (std::abs(v) < 1e15 && v == std::trunc(v)) return QString::number(static_cast<qlonglong>(v));
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.14e", v);
  const QString sci = QString::fromLatin1(buf);
  const int ePos = sci.indexOf(QLatin1Char('e'));
  const int exponent = sci.mid(ePos + 1).toInt();
  if (exponent >= 15 || exponent < -6) {
    const QString mantissa = trimZeros(sci.left(ePos));
    return mantissa + QLatin1Char('E') + (exponent < 0 ? QLatin1Char('-') : QLatin1Char('+')) +
           QString::number(std::abs(exponent));
  }
  const double rounded = sci.toDouble();
  std::snprintf(buf, sizeof buf, "%.*f", std::max(0, 14 - exponent), rounded);
  return trimZeros(QString::fromLatin1(buf));
}

QString CellValue::showNumber(double v) {
  if (!std::isfinite(v)) return numtext::shortest(v);
  if (std::abs(v) >= 1e21) return numtext::shortest(v);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.4f", v);
  return trimZeros(QString::fromLatin1(buf));
}

std::optional<double> CellValue::asNumber() const {
  switch (kind_) {
    case CellKind::CellEmpty: return 0.0;
    case CellKind::CellNumber: return _number;
    case CellKind::CellText: return parseNumber(_text);
    case CellKind::CellBool: return bool_ ? 1.0 : 0.0;
    case CellKind::CellError: return std::nullopt;
  }
  return std::nullopt;
}

QString CellValue::asText() const {
  switch (kind_) {
    case CellKind::CellEmpty: return {};
    case CellKind::CellNumber: return formatGeneral(_number);
    case CellKind::CellText:
    case CellKind::CellError: return _text;
    case CellKind::CellBool: return bool_ ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
  }
  return {};
}

std::optional<bool> CellValue::asBool() const {
  switch (kind_) {
    case CellKind::CellEmpty: return false;
    case CellKind::CellNumber: return _number != 0;
    case CellKind::CellText: {
      const QString t = _text.trimmed().toUpper();
      if (t == QLatin1String("TRUE")) return true;
      if (t == QLatin1String("FALSE")) return false;
      return std::nullopt;
    }
    case CellKind::CellBool: return bool_;
    case CellKind::CellError: return std::nullopt;
  }
  return std::nullopt;
}

QString CellValue::shown() const { return kind_ == CellKind::CellNumber ? showNumber(_number) : asText(); }

QString CellValue::debugText() const {
  switch (kind_) {
    case CellKind::CellEmpty: return QStringLiteral("CellEmpty");
    case CellKind::CellNumber: return QStringLiteral("CellNumber(") + numtext::shortest(_number) + QLatin1Char(')');
    case CellKind::CellText: return QStringLiteral("CellText(") + _text + QLatin1Char(')');
    case CellKind::CellBool: return bool_ ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case CellKind::CellError: return QStringLiteral("CellError(") + _text + QLatin1Char(')');
  }
  return {};
}

bool CellValue::operator==(const CellValue& o) const {
  if (kind_ != o.kind_) return false;
  switch (kind_) {
    case CellKind::CellEmpty: return true;
    case CellKind::CellNumber: return _number == o._number;
    case CellKind::CellText:
    case CellKind::CellError: return _text == o._text;
    case CellKind::CellBool: return bool_ == o.bool_;
  }
  return false;
}

size_t qHash(const CellValue& v, size_t seed) {
  switch (v.kind()) {
    case CellKind::CellEmpty: return ::qHash(0, seed);
    case CellKind::CellNumber: return ::qHash(v.numberValue() == 0 ? 0.0 : v.numberValue(), seed);
    case CellKind::CellText: return ::qHash(v.textValue(), seed);
    case CellKind::CellBool: return ::qHash(v.boolValue(), seed);
    case CellKind::CellError: return ::qHash(v.textValue(), seed ^ 0x5bd1e995u);
  }
  return seed;
}

CellValue CellRange::at(int row, int column) const {
  const long long i = static_cast<long long>(column) + static_cast<long long>(row) * columns;
  if (row < 0 || column < 0 || column >= columns || i < 0 || i >= static_cast<long long>(values.size())) return {};
  return values[static_cast<size_t>(i)];
}
