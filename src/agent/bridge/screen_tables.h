#pragma once

// The key results of a screen tool as a small table the app writes itself, in the user's
// units and language, so that the figures in the chat are the app's and never ones the
// model retyped.

#include "core/utils/json_fwd.h"

#include <QString>
#include <optional>

class AppLocalizations;

class ScreenTables {
 public:
  // None for a result with an error or nothing filled, or a tool without a table.
  static std::optional<QString> of(const QString& tool, const Json& result, const AppLocalizations& strings);
  // A number with that many decimals, trailing zeros dropped ("12.5", "12", "100"); "–"
  // for a value that is no finite number; anything else as its text.
  static QString figure(const Json& value, int decimals);
  static QString figure(double value, int decimals);
};
