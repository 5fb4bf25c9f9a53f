#include "core/utils/quantity_input.h"

#include "core/units/unit_text.h"
#include "core/utils/number_parser.h"

#include <QByteArray>

#include <cctype>
#include <cmath>
#include <cstdlib>

namespace quantity {

double limitOf(UnitKind kind) {
  switch (kind) {
    case UnitKind::length: return 1.0e6;      // ft
    case UnitKind::size: return 1000;         // in
    case UnitKind::pressure: return 1.0e6;    // psi
    case UnitKind::mudWeight: return 1.0e4;   // ppg
    case UnitKind::gradient: return 100;      // psi/ft
    case UnitKind::volume: return 1.0e8;      // bbl
    case UnitKind::capacity: return 100;      // bbl/ft
    case UnitKind::pumpOutput: return 10;     // bbl/stk
    case UnitKind::flowRate: return 1.0e5;    // bbl/min
    case UnitKind::pipeWeight: return 1.0e4;  // lb/ft
    case UnitKind::load: return 1.0e9;
    case UnitKind::torque: return 1.0e9;
    case UnitKind::temperature: return 1.0e4;
  }
  return 1.0e9;
}

bool isBlank(const QString& text) { return text.trimmed().isEmpty(); }

namespace {

// The number of a text, in the stored unit, with what is wrong with it when there is none.
Reading readWithin(const QString& text, std::optional<double> raw, double limit) {
  if (isBlank(text)) return {std::nullopt, Problem::empty};
  if (text.size() > kMaxChars) return {std::nullopt, Problem::tooLong};
  if (!raw) {
    // "1/0" and "1e400" read as numbers with no finite value; "abc" reads as none.
    return {std::nullopt, Problem::unreadable};
  }
  if (std::isnan(*raw)) return {std::nullopt, Problem::unreadable};
  if (!std::isfinite(*raw) || std::fabs(*raw) > limit) return {std::nullopt, Problem::outOfRange};
  return {*raw, Problem::none};
}

// A text with an infinite value ("1e400", "1/0") is out of range; one that reads as no
// number at all is unreadable. UnitText::readStored drops the infinite ones of a marked
// text, so the plain number of the text is asked again for them.
// A plain decimal number past the double range ("1e400"), which the number reader gives
// no value for: infinite here, so that it reads as out of range rather than as no number.
std::optional<double> overflowOf(const QString& text) {
  const QByteArray t = text.trimmed().toLatin1();
  if (t.isEmpty() || t.contains('\0')) return std::nullopt;
  char* end = nullptr;
  const double v = std::strtod(t.constData(), &end);
  if (end != t.constData() + t.size() || std::isfinite(v)) return std::nullopt;
  // "inf" and "nan" spelt out are words, not numbers.
  for (char c : t)
    if (std::isalpha(static_cast<unsigned char>(c)) && c != 'e' && c != 'E') return std::nullopt;
  return v;
}

std::optional<double> rawOf(const QString& text, std::optional<UnitKind> kind) {
  if (kind) {
    if (auto v = UnitText::readStored(text, *kind)) return v;
    if (UnitText::hasForeignMark(text, *kind)) return std::nullopt;
    if (auto v = NumberParser::parse(text); v && !std::isfinite(*v)) return v;
    return overflowOf(text);
  }
  if (auto v = NumberParser::parse(text)) return v;
  return overflowOf(text);
}

Reading abovePositive(Reading r) {
  if (r.usable() && !(*r.value > 0)) return {std::nullopt, Problem::notPositive};
  return r;
}

}  // namespace

Reading positive(const QString& text, UnitKind kind) {
  if (text.size() > kMaxChars && !isBlank(text)) return {std::nullopt, Problem::tooLong};
  return abovePositive(readWithin(text, rawOf(text, kind), limitOf(kind)));
}

Reading positiveRate(const QString& text) {
  if (text.size() > kMaxChars && !isBlank(text)) return {std::nullopt, Problem::tooLong};
  return abovePositive(readWithin(text, rawOf(text, std::nullopt), kRateLimit));
}

Reading finite(const QString& text, UnitKind kind) {
  if (text.size() > kMaxChars && !isBlank(text)) return {std::nullopt, Problem::tooLong};
  return readWithin(text, rawOf(text, kind), limitOf(kind));
}

}  // namespace quantity
