/*
 * Reads typed or stored text into a plain double, turning both unreadable text and a non-finite
 * result into 0.
 */
#include "core/units/oilfield_number.h"

#include "core/units/unit_text.h"
#include "core/utils/number_parser.h"

#include <cmath>

double parseOilfieldNum(const QString& text) {
  const auto v = NumberParser::parse(text);
  return v && std::isfinite(*v) ? *v : 0.0;
}

double parseOilfieldNum(const QString& text, UnitKind kind) {
  const auto v = UnitText::readStored(text, kind);
  return v && std::isfinite(*v) ? *v : 0.0;
}
