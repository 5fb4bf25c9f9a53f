#pragma once

#include "core/utils/iso_stamp.h"
#include "core/utils/json_fwd.h"
#include "features/mud_tanks/models/mud_tank_enums.h"

#include <QColor>
#include <QList>
#include <QString>
#include <optional>

// A rig's mud tanks under one name, with combine groups and the log of operations. The
// JSON form of MudTankSystem is the one stored format of a tank system: the cloud
// document, the guest's record and the mirrored sheet file hold the same object.
//
// Stored units: lengths and levels in ft, volumes in bbl, capacity in bbl per foot of
// level, mud weight in ppg, viscosity in seconds. A record never holds a number that is
// not finite: readers take a non-finite or null number as absent, writers put the field's
// default in its place.

// Cubic feet in one barrel.
inline constexpr double kCubicFeetPerBarrel = 5.6146;

struct MudTank {
  QString id;
  QString name;
  TankShape tankShape = TankShape::rectangular;
  double length = 0;         // ft: a pit's length, a horizontal silo's cylinder length
  double width = 0;          // ft: a pit's width
  double depth = 8;          // ft: the level at which the tank is full (a horizontal silo's diameter)
  double diameter = 0;       // ft: silos
  double capacityPerFt = 0;  // bbl per ft of level; capacityPerFt x depth is the full capacity
  bool isActive = false;
  double currentLevel = 0;   // ft
  double currentVolume = 0;  // bbl
  QString mudTypeId = QStringLiteral("wbm");
  double weight = 0;      // ppg, 0 when none was given
  double viscosity = 0;   // s, 0 when none was given
  double deadVolume = 0;  // bbl that cannot be pumped out
  std::optional<QString> groupId;
  bool showAgitator = false;
  QString agitatorName;
  QString agitatorRemarks;
  // The tank's rectangle on the board, as fractions of the board's width (x, width) and
  // height (y, height); a width or height of 0 or less means not placed yet.
  double boardX = 0;
  double boardY = 0;
  double boardWidth = 0;
  double boardHeight = 0;

  // A new tank with a new id. A pit whose length and width are above 0 gets its capacity
  // per foot from them; a horizontal silo's depth is 0 until its diameter is known.
  static MudTank create(const QString& name, TankShape shape = TankShape::rectangular, double length = 0,
                        double width = 0, double depth = 8);

  bool isCombined() const { return groupId && !groupId->isEmpty(); }
  bool isPlaced() const { return boardWidth > 0 && boardHeight > 0; }
  double fullCapacity() const { return capacityPerFt * depth; }
  // The level of a volume: 0 for nothing, the full level for the full capacity or more,
  // the circular segment's level for a horizontal silo, else proportional.
  double levelAtVolume(double volume) const;
  double pumpableVolume() const;   // contents above the dead volume, never below 0
  double availableVolume() const;  // room left; negative when over-full

  // A copy in the group, or in none when `groupId` is empty.
  MudTank inGroup(const QString& groupId) const;
  // A copy whose numbers are all finite: a non-finite one becomes its field's default.
  MudTank finite() const;

  Json toJson() const;  // all 23 keys, "groupId" null when none
  // None when a required key is missing or a value has the wrong JSON kind; `why` then
  // names the key.
  static std::optional<MudTank> fromJson(const Json& j, QString* why = nullptr);
  bool operator==(const MudTank& o) const;

  // The volume a horizontal silo holds at level h, from its diameter and length.
  double horizontalSiloVolumeAtLevel(double level) const;

 private:
  double horizontalSiloLevelAtVolume(double volume) const;
};

namespace tankgeometry {
// Capacity per foot of level derived from dimensions (ft).
double rectangularCapacityPerFt(double length, double width);
double verticalSiloCapacityPerFt(double diameter);
// The full volume of the cylinder spread over its diameter.
double horizontalSiloCapacityPerFt(double diameter, double length);
// The share of a circle's area below a level at `fraction` of its diameter (0..1).
double circleFractionBelow(double fraction);
}  // namespace tankgeometry

struct TankGroupDefinition {
  QString id;
  QString name;
  qint64 colorInt = 0;  // 32-bit ARGB, kept as read

  QColor color() const { return QColor::fromRgba(static_cast<QRgb>(colorInt & 0xFFFFFFFF)); }
  Json toJson() const;
  static std::optional<TankGroupDefinition> fromJson(const Json& j, QString* why = nullptr);
  bool operator==(const TankGroupDefinition&) const = default;
};

struct MudTankOperationEntry {
  QString id;
  TankOpType type = TankOpType::fill;
  QString tankId;
  QString tankName;
  double volumeBbl = 0;  // amount moved, 0 for entries that move nothing
  std::optional<QString> targetTankId;
  std::optional<QString> targetTankName;
  std::optional<QString> note;
  IsoStamp timestamp;
  QString mudTypeId = QStringLiteral("wbm");
  double mudWeightPpg = 0;
  double viscosity = 0;
  double volumeAfterBbl = 0;
  std::optional<QString> targetMudTypeId;
  std::optional<double> targetMudWeightPpg;
  std::optional<double> targetViscosity;
  std::optional<double> targetVolumeAfterBbl;

  bool isVolumeEvent() const { return type != TankOpType::propertiesUpdated && type != TankOpType::tankUpdated; }
  // A new entry (new id, now) from the tank after the operation and, when given, the
  // target after it; the target's id and name come from their own arguments.
  static MudTankOperationEntry fromTank(const std::optional<QString>& note, const MudTank& tankAfter,
                                        const MudTank* targetAfter, const std::optional<QString>& targetId,
                                        const std::optional<QString>& targetName, double volumeBbl, TankOpType type);

  Json toJson() const;  // the optional keys only when set
  static std::optional<MudTankOperationEntry> fromJson(const Json& j, QString* why = nullptr);
  bool operator==(const MudTankOperationEntry& o) const;
};

struct MudTankSystem {
  QString id;
  QString name;
  QList<MudTank> tanks;  // display order
  QList<TankGroupDefinition> groups;
  IsoStamp updatedAt;
  QString wellName;
  QString rigName;
  QString country;
  QString date;  // "yyyy-MM-dd" or empty
  QString remarks;
  QList<MudTankOperationEntry> operationsLog;  // newest first

  // Documents with longer lists than these are not tank systems anyone kept; they are
  // refused whole on reading.
  static constexpr int kMaxTanks = 500;
  static constexpr int kMaxGroups = 500;
  static constexpr int kMaxStoredLog = 20000;

  static MudTankSystem create(const QString& name);
  // A copy stamped with the time now, as every change is.
  MudTankSystem touched() const;

  int indexOfTank(const QString& tankId) const;
  const MudTank* tank(const QString& tankId) const;
  int indexOfGroup(const QString& groupId) const;

  // Puts the tank in place of the one with its id and levels the group that tank was in
  // before. False when no tank has the id.
  bool replaceTank(const MudTank& tank);
  // Brings the members of a combine group to one level that keeps the group's total
  // volume (see the .cpp). False when the group has no member with a capacity.
  bool levelGroup(const QString& groupId);

  double totalCapacity() const;
  double totalVolume() const;
  double activeVolume() const;
  int activeTankCount() const;
  double totalDeadVolume() const;
  double emptyCapacity() const;
  // The volume as a whole percentage of the total capacity, halves away from zero.
  int percentOfCapacity(double volume) const;

  Json toJson() const;
  static std::optional<MudTankSystem> fromJson(const Json& j, QString* why = nullptr);
  bool operator==(const MudTankSystem& o) const;
};
