#pragma once

#include "agent/bridge/action_names.h"
#include "core/utils/json_fwd.h"

#include <QString>
#include <optional>

// What the kill sheets read from the assistant's action data: values of any JSON kind,
// taken through their text form. Nothing here throws.
namespace killagent {

inline const QString& kFillAction = agentactions::fillKillSheet;

// A text unchanged; an integer in digits; a real number in its shortest form with ".0"
// when whole; true/false; lists and maps as compact JSON. Null, and a number that is not
// finite, count as absent.
std::optional<QString> textForm(const Json& value);
// The text form of data[key], or none when the key is missing or absent by the rule above.
std::optional<QString> textOf(const Json& data, const char* key);
// A finite number, or none.
std::optional<double> finite(std::optional<double> v);
// True when the action data routes the action to the lite sheet ("_screen" = "lite").
bool forLiteSheet(const Json& data);

}  // namespace killagent
