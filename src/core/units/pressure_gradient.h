#pragma once

#include "core/units/unit_table.h"

#include <QString>
#include <optional>

// The hydrostatic rule of the formula sheet that matches the user's units.
enum class GradientRule { api052, bar0981, bar102, kpa00981, kgcm2Ten, mpa00981, pcf0007, exact };

namespace gradientrule {
std::optional<double> constant(GradientRule rule);  // none for exact
bool depthInMetres(GradientRule rule);
QString code(GradientRule rule);
}  // namespace gradientrule

// Turns the user's formula-sheet constant into G in stored units:
// pressure (psi) = G x mud weight (ppg) x TVD (ft).
class PressureGradient {
 public:
  static GradientRule ruleFor(const AppUnit& pressure, const AppUnit& mudWeight, bool tenPointTwo);
  static double storedFor(const AppUnit& pressure, const AppUnit& mudWeight, bool tenPointTwo);
  // From the units controller, read afresh on every call.
  static double current();
  static GradientRule currentRule();
  static QString currentText();
  // The formula sheet's hydrostatic line for the rule, as the sheet prints it: English in
  // every language, the crew's own formula sheet quoted as it stands.
  static std::optional<QString> printedHydrostatic(GradientRule rule);
};
