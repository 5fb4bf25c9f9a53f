/*
 * Turns enumeration members into their stored names and back, and converts mud weights with ppg as
 * the common unit. Each name table is indexed by the member's numeric value, so one table serves
 * both directions and its order must follow the enumeration's declaration.
 */
#include "features/mud_tanks/models/mud_tank_enums.h"

#include "core/units/pressure_gradient.h"

#include <array>

namespace tankenum {

namespace {
// Returns the member whose value is the index of the matching text: "horizontalSilo" is at index 2
// of kShapes and gives TankShape::horizontalSilo. The comparison is case-sensitive, and an unknown
// name gives nullopt, which leaves the default to the caller.
template <typename E, size_t N>
std::optional<E> byName(const std::array<const char*, N>& names, const QString& name) {
  for (size_t i = 0; i < N; ++i)
    if (name == QLatin1String(names[i])) return static_cast<E>(i);
  return std::nullopt;
}

constexpr std::array<const char*, 3> kShapes{"rectangular", "verticalSilo", "horizontalSilo"};
// Log entries store these texts, so after a rename the older entries no longer match and are read
// as fill.
constexpr std::array<const char*, 8> kOps{
    "fill", "pump", "dump", "transfer", "received", "backload", "propertiesUpdated", "tankUpdated"};
constexpr std::array<const char*, 4> kLevels{"decimalFt", "ftDecIn", "ftFracIn", "meters"};
constexpr std::array<const char*, 2> kDims{"feet", "inches"};
constexpr std::array<const char*, 2> kModes{"grid", "board"};
constexpr std::array<const char*, 5> kWeights{"ppg", "sg", "kgm3", "pcf", "psi1000ft"};
constexpr std::array<const char*, 2> kBoard{"edit", "operations"};
}  // namespace

// The index is not range-checked here or in the overloads below, so the value must be a declared
// member.
QString name(TankShape v) { return QLatin1String(kShapes[static_cast<size_t>(v)]); }
QString name(TankOpType v) { return QLatin1String(kOps[static_cast<size_t>(v)]); }
QString name(LevelFormat v) { return QLatin1String(kLevels[static_cast<size_t>(v)]); }
QString name(DimensionUnit v) { return QLatin1String(kDims[static_cast<size_t>(v)]); }
QString name(TankDisplayMode v) { return QLatin1String(kModes[static_cast<size_t>(v)]); }
QString name(WeightUnit v) { return QLatin1String(kWeights[static_cast<size_t>(v)]); }
QString name(BoardInteractionMode v) { return QLatin1String(kBoard[static_cast<size_t>(v)]); }

QString text(TankShape v) { return QStringLiteral("TankShape.") + name(v); }
QString text(TankOpType v) { return QStringLiteral("TankOpType.") + name(v); }

std::optional<TankShape> shapeNamed(const QString& n) { return byName<TankShape>(kShapes, n); }
std::optional<TankOpType> opTypeNamed(const QString& n) { return byName<TankOpType>(kOps, n); }

}  // namespace tankenum

double WeightUnitExtension::fromPPG(WeightUnit unit, double x) {
  switch (unit) {
    case WeightUnit::ppg: return x;
    // 10 ppg is about 1.198 sg, and 74.8 pcf by way of kg/m³ below.
    case WeightUnit::sg: return x / kPpgPerSg;
    case WeightUnit::kgm3: return x * kKgm3PerPpg;
    case WeightUnit::pcf: return (x * kKgm3PerPpg) / kKgm3PerPcf;
    case WeightUnit::psi1000ft: return x * PressureGradient::current() * 1000;
  }
  // Reached only by a value outside the enumeration, which passes through unconverted.
  return x;
}

double WeightUnitExtension::toPPG(WeightUnit unit, double x) {
  switch (unit) {
    case WeightUnit::ppg: return x;
    case WeightUnit::sg: return x * kPpgPerSg;
    case WeightUnit::kgm3: return x / kKgm3PerPpg;
    case WeightUnit::pcf: return x * kKgm3PerPcf / kKgm3PerPpg;
    // The gradient is read at each call, so a value converts back to the same weight only while
    // the user's rule stays unchanged.
    case WeightUnit::psi1000ft: return x / (PressureGradient::current() * 1000);
  }
  return x;
}

QString WeightUnitExtension::label(WeightUnit unit) {
  switch (unit) {
    case WeightUnit::ppg: return QStringLiteral("PPG");
    case WeightUnit::sg: return QStringLiteral("SG");
    case WeightUnit::kgm3: return QStringLiteral("kg/m³");
    case WeightUnit::pcf: return QStringLiteral("pcf");
    case WeightUnit::psi1000ft: return QStringLiteral("psi/1000ft");
  }
  return {};
}
