/*
 * Number and text inputs are converted separately, then share one finiteness check.
 */
#include "core/utils/number_or_text.h"

#include "core/utils/json.h"

#include <cmath>

std::optional<double> numberOrNumberText(const Json* value) {
  if (!value) return std::nullopt;
  double out = 0;
  if (value->is_number()) {
    out = value->get<double>();
  } else if (value->is_string()) {
    bool ok = false;
    out = json::toQ(value->get<std::string>()).trimmed().toDouble(&ok);
    if (!ok) return std::nullopt;
  } else {
    return std::nullopt;
  }
  if (!std::isfinite(out)) return std::nullopt;
  return out;
}
