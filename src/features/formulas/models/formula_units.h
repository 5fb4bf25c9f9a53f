#pragma once

#include "core/units/unit_table.h"

#include <QString>
#include <optional>

// Relates the units written in a formula's title or variable names ("TVD (ft)") to the
// user's units. The catalogue is written in oilfield units; the user types and reads in
// their own, and values are converted on the way in and out. Only the stored-unit symbols
// ("ft", "in", "psi", "ppg", "psi/ft", "bbl", "bbls", "bbl/ft", "bbl/stk", "gpm", "lb/ft",
// "lbs/ft", "lb", "lbs", "ft-lbs", "ft-lb") name a unit; any other written unit ("bbls/ft",
// "ft/min", "SG") is never converted.
class FormulaUnits {
 public:
  // The text inside the brackets at the very end of the trimmed text, trimmed.
  static std::optional<QString> writtenUnit(const QString& text);
  static std::optional<AppUnit> formulaUnit(const QString& text);
  static std::optional<AppUnit> userUnit(const QString& text);
  // "TVD (m)" for "TVD (ft)" when the user works in metres; otherwise the name unchanged.
  static QString label(const QString& variable);
  // The unit shown after a result: the user's symbol, or the written unit as the title has it.
  static std::optional<QString> resultSymbol(const QString& title);
  // A result of the formula in the user's unit.
  static double fromFormula(double value, const QString& title);
  // A value typed in the user's unit, in the formula's unit.
  static double toFormula(double value, const QString& variable);
  // Whether the text's unit is converted for this user.
  static bool converts(const QString& text);
};
