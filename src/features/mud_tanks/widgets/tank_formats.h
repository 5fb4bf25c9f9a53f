#pragma once

#include "features/mud_tanks/models/mud_tank_enums.h"
#include "features/mud_tanks/models/mud_tank_system.h"

#include <QColor>
#include <QString>

// The texts of tank levels, lengths in sixteenths of an inch and mud weights, as the tank
// cards and the full tank screen write them. Pure functions: the same figures always give
// the same text (the psi-per-1,000-ft weight reads the user's gradient rule).
namespace tankformat {

// A level in feet in the chosen format; a negative level (or one that is no number) reads 0.
QString level(LevelFormat format, double feet);
// "5 ft 0 0/16 in": feet, whole inches and sixteenths, the sixteenths never reduced.
QString feetInches(double feet);
// "12 8/16 in".
QString totalInches(double inches);
// "10.00 ppg", "1.20 SG", "1198 kg/m³", "74.81 pcf", "520.00 psi/kft".
QString weight(WeightUnit unit, double ppg);

// Black or white, whichever reads on `background` (perceived brightness below 130: white).
QColor textOn(const QColor& background);
// The agitator's label: its trimmed name or "Agitator"; in the compact size a label longer
// than 12 characters keeps its first 10 and "…".
QString agitatorLabel(const QString& name, bool compact);

}  // namespace tankformat

// The figures a tank card shows, in stored units (bbl, bbl/ft).
struct TankFigures {
  double capacity = 0;
  double volume = 0;
  double empty = 0;  // capacity - volume: negative for an over-full tank
  double dead = 0;
  double pumpable = 0;
  double perFoot = 0;
  double perInch = 0;
  double fill = 0;  // 0..1

  static TankFigures of(const MudTank& tank);
  // Summed over the tanks (a combine group).
  static TankFigures ofGroup(const QList<MudTank>& tanks);
};

// The share of the capacity the volume fills, within 0..1; 0 without a capacity.
double tankFillFraction(double volume, double capacity);
