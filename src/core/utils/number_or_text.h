#pragma once

#include "core/utils/json_fwd.h"

#include <optional>

// What a number the assistant or an older file writes may come as: a JSON number, or a
// text that reads as one once trimmed ("12.5", " 3 "). Anything else (no value, null, a
// flag, a list, an object, a text of no number) and a value that is not finite give none.
std::optional<double> numberOrNumberText(const Json* value);
