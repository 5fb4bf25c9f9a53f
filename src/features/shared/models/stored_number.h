#pragma once

#include "core/units/unit_text.h"
#include "core/utils/number_parser.h"
#include "core/utils/quantity_input.h"

#include <QString>
#include <cmath>
#include <optional>

// Reading the stored-unit texts of the sheets' records as numbers.
namespace storednum {

// A typed number, or none when the text is empty, unreadable, not finite or longer than a
// number field takes.
inline std::optional<double> read(const QString& text) {
  if (text.size() > quantity::kMaxChars) return std::nullopt;
  const auto v = NumberParser::parse(text);
  if (!v || !std::isfinite(*v)) return std::nullopt;
  return v;
}
inline std::optional<double> read(const std::optional<QString>& text) { return text ? read(*text) : std::nullopt; }
inline double readOr0(const QString& text) { return read(text).value_or(0.0); }

// A stored value of a known kind: a text kept as typed with a mark of its own kind is
// converted to the stored unit; one with a mark of another kind ("10 m" for a mud
// weight, "5 in" for a depth) is no number of this kind.
// A pressure or a mud weight beyond what one can be (a 64-digit SIDPP) is no value either:
// the kill figures worked out from it would run off the sheet.
inline std::optional<double> read(const QString& text, UnitKind kind) {
  if (text.size() > quantity::kMaxChars) return std::nullopt;
  const auto v = UnitText::readStored(text, kind);
  if (!v || !std::isfinite(*v)) return std::nullopt;
  if ((kind == UnitKind::pressure || kind == UnitKind::mudWeight) && std::fabs(*v) > quantity::limitOf(kind))
    return std::nullopt;
  return v;
}
inline std::optional<double> read(const std::optional<QString>& text, UnitKind kind) {
  return text ? read(*text, kind) : std::nullopt;
}
inline double readOr0(const QString& text, UnitKind kind) { return read(text, kind).value_or(0.0); }

}  // namespace storednum
