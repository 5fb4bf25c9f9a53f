/*
 * Picks the hydrostatic rule that fits a pair of pressure and mud weight units, and turns the
 * rule's constant into one gradient for values held in psi, ppg and feet. ruleFor makes the
 * choice; storedFor takes its constant and scales it with the factors of the two units. The
 * current functions ask UnitsController for its units on each call and keep nothing, so a result
 * goes out of date when the user changes units.
 */
#include "core/units/pressure_gradient.h"

#include "core/units/units_controller.h"
#include "core/utils/number_text.h"

namespace gradientrule {

std::optional<double> constant(GradientRule rule) {
  switch (rule) {
    case GradientRule::api052: return 0.052;
    case GradientRule::bar0981: return 0.0981;
    case GradientRule::bar102: return 1.0 / 10.2;
    case GradientRule::kpa00981: return 0.00981;
    case GradientRule::kgcm2Ten: return 0.1;
    case GradientRule::mpa00981: return 0.00981;
    case GradientRule::pcf0007: return 0.007;
    case GradientRule::exact: return std::nullopt;
  }
  return std::nullopt;
}

// Tells storedFor whether the constant is per metre and so needs scaling to feet.
bool depthInMetres(GradientRule rule) {
  switch (rule) {
    case GradientRule::bar0981:
    case GradientRule::bar102:
    case GradientRule::kpa00981:
    case GradientRule::kgcm2Ten:
    case GradientRule::mpa00981: return true;
    default: return false;
  }
}

// The kPa and MPa rules share one code, so a code cannot be turned back into a single rule.
QString code(GradientRule rule) {
  switch (rule) {
    case GradientRule::api052: return QStringLiteral("R1");
    case GradientRule::bar0981: return QStringLiteral("R2");
    case GradientRule::bar102: return QStringLiteral("R3");
    case GradientRule::kpa00981: return QStringLiteral("R4");
    case GradientRule::kgcm2Ten: return QStringLiteral("R5");
    case GradientRule::mpa00981: return QStringLiteral("R4");
    case GradientRule::pcf0007: return QStringLiteral("R14");
    case GradientRule::exact: return QStringLiteral("R6");
  }
  return {};
}

}  // namespace gradientrule

namespace {
// These three ids carry the same factor in the unit table, so one constant serves them all.
bool isDensityLitre(const QString& id) {
  return id == QLatin1String("kg_l") || id == QLatin1String("sg") || id == QLatin1String("g_cm3");
}
}  // namespace

// Pairs are matched by unit id, and a mixed pair such as psi with kg/l falls through to exact. The
// tenPointTwo choice matters for bar alone.
GradientRule PressureGradient::ruleFor(const AppUnit& pressure, const AppUnit& mudWeight, bool tenPointTwo) {
  const QString& p = pressure.id;
  const QString& m = mudWeight.id;
  if (p == QLatin1String("psi") && m == QLatin1String("ppg")) return GradientRule::api052;
  if (p == QLatin1String("psi") && m == QLatin1String("pcf")) return GradientRule::pcf0007;
  if (p == QLatin1String("bar") && isDensityLitre(m)) return tenPointTwo ? GradientRule::bar102 : GradientRule::bar0981;
  if (p == QLatin1String("kpa") && m == QLatin1String("kg_m3")) return GradientRule::kpa00981;
  if (p == QLatin1String("kg_cm2") && isDensityLitre(m)) return GradientRule::kgcm2Ten;
  if (p == QLatin1String("mpa") && isDensityLitre(m)) return GradientRule::mpa00981;
  return GradientRule::exact;
}

// Scales the constant from the user's units to psi, ppg and feet. For bar with kg/l: 0.0981 ×
// 14.5038 × 0.3048 ÷ 8.3454 gives about 0.051966.
double PressureGradient::storedFor(const AppUnit& pressure, const AppUnit& mudWeight, bool tenPointTwo) {
  const GradientRule rule = ruleFor(pressure, mudWeight, tenPointTwo);
  // Must come before the last line, which dereferences the constant: exact has none.
  if (rule == GradientRule::exact) return 0.05194805194805196;
  if (rule == GradientRule::api052) return 0.052;
  const double depth = gradientrule::depthInMetres(rule) ? 0.3048 : 1.0;
  return *gradientrule::constant(rule) * pressure.factor * depth / mudWeight.factor;
}

double PressureGradient::current() {
  auto& c = UnitsController::instance();
  return storedFor(c.unitFor(UnitKind::pressure), c.unitFor(UnitKind::mudWeight), c.tenPointTwo());
}

GradientRule PressureGradient::currentRule() {
  auto& c = UnitsController::instance();
  return ruleFor(c.unitFor(UnitKind::pressure), c.unitFor(UnitKind::mudWeight), c.tenPointTwo());
}

// Seven decimals with the closing zeros cut, so 0.0520000 reads 0.052.
QString PressureGradient::currentText() {
  QString t = QString::number(current(), 'f', 7);
  if (t.contains(QLatin1Char('.'))) {
    while (t.endsWith(QLatin1Char('0'))) t.chop(1);
    if (t.endsWith(QLatin1Char('.'))) t.chop(1);
  }
  return t;
}

std::optional<QString> PressureGradient::printedHydrostatic(GradientRule rule) {
  switch (rule) {
    case GradientRule::api052:
      return QStringLiteral("Hydrostatic pressure (psi) = mud weight (ppg) × 0.052 × TVD (ft)");
    case GradientRule::bar0981:
      return QStringLiteral("Hydrostatic pressure (bar) = fluid density (kg/l) × 0.0981 × TVD (m)");
    case GradientRule::bar102:
      return QStringLiteral("Hydrostatic pressure (bar) = fluid density (kg/l) × TVD (m) ÷ 10.2");
    case GradientRule::kpa00981:
      return QStringLiteral("Hydrostatic pressure (kPa) = fluid density (kg/m³) × 0.00981 × TVD (m)");
    case GradientRule::kgcm2Ten:
      return QStringLiteral("Hydrostatic pressure (kg/cm²) = fluid density (kg/l) × TVD (m) ÷ 10");
    case GradientRule::pcf0007:
      return QStringLiteral("Hydrostatic pressure (psi) = mud weight (pcf) × 0.007 × TVD (ft)");
    case GradientRule::mpa00981:
    case GradientRule::exact: return std::nullopt;
  }
  return std::nullopt;
}
