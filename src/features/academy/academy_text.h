#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The pieces of an item's list text ("Main parts", "Common types"): split at semicolons,
// Arabic and full-width commas and semicolons, and at commas outside parentheses; trimmed,
// empty pieces dropped, in order. None gives an empty list.
QStringList academySplit(const std::optional<QString>& text);
