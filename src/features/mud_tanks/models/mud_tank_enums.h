#pragma once

#include <QString>
#include <optional>

// The enumerations of the tank feature. A record stores a member by its bare name
// ("horizontalSilo"); the text form of a member is the type name, a point and the
// member name ("TankShape.horizontalSilo").

enum class TankShape { rectangular, verticalSilo, horizontalSilo };
enum class TankOpType { fill, pump, dump, transfer, received, backload, propertiesUpdated, tankUpdated };
enum class LevelFormat { decimalFt, ftDecIn, ftFracIn, meters };
enum class DimensionUnit { feet, inches };
enum class TankDisplayMode { grid, board };
enum class WeightUnit { ppg, sg, kgm3, pcf, psi1000ft };
enum class BoardInteractionMode { edit, operations };

namespace tankenum {

QString name(TankShape v);
QString name(TankOpType v);
QString name(LevelFormat v);
QString name(DimensionUnit v);
QString name(TankDisplayMode v);
QString name(WeightUnit v);
QString name(BoardInteractionMode v);

QString text(TankShape v);   // "TankShape.rectangular"
QString text(TankOpType v);  // "TankOpType.fill"

std::optional<TankShape> shapeNamed(const QString& name);
std::optional<TankOpType> opTypeNamed(const QString& name);

}  // namespace tankenum

// Mud weights between ppg and the units the tank screens show them in. The psi per
// 1,000 ft unit is the gradient the weight makes under the user's rule at the moment of
// conversion (PressureGradient::current).
class WeightUnitExtension {
 public:
  static double fromPPG(WeightUnit unit, double ppg);
  static double toPPG(WeightUnit unit, double value);
  // "PPG", "SG", "kg/m³", "pcf", "psi/1000ft".
  static QString label(WeightUnit unit);

  static constexpr double kPpgPerSg = 8.34540445201933;
  static constexpr double kKgm3PerPpg = 119.82642731689664;
  static constexpr double kKgm3PerPcf = 16.018463373960138;
};
