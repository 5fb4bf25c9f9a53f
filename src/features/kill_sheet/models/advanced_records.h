#pragma once

#include "core/utils/json_fwd.h"
#include "features/kill_sheet/models/id_capacity.h"
#include "features/shared/models/well_records.h"

#include <QList>
#include <QString>
#include <optional>

// Records of the advanced kill sheet. Values are stored-unit texts read when needed.

struct AdvancedCasingSection : IdCapacityCoupled {
  QString itemType = QStringLiteral("Casing");
  QString shoeSize, remarks;
  std::optional<QString> displacement;
  QString shoeTvd, shoeMd, topMd;

  Json toJson() const;
  static std::optional<AdvancedCasingSection> fromJson(const Json& j);
  bool operator==(const AdvancedCasingSection&) const = default;
};

struct AdvancedDrillStringSection : IdCapacityCoupled {
  QString itemType = QStringLiteral("Drill Pipe");
  QString od, length;
  std::optional<QString> displacement, adjustedWeight;
  QString inputMode = QStringLiteral("Capacity");
  QString remarks;

  // The custom capacity, else ID² / 1029.4 when the ID reads above 0, else none.
  std::optional<double> capacityPerFt() const;

  Json toJson() const;
  static std::optional<AdvancedDrillStringSection> fromJson(const Json& j);
  bool operator==(const AdvancedDrillStringSection&) const = default;
};

struct AdvancedHoleSection {
  QString itemType = QStringLiteral("Open Hole");
  QString holeSize, wellTvd, wellMd;
  std::optional<QString> fluidCap;
  QString remarks;

  Json toJson() const;
  static std::optional<AdvancedHoleSection> fromJson(const Json& j);
  bool operator==(const AdvancedHoleSection&) const = default;
};

struct AdvancedAnnularSection {
  QString itemType = QStringLiteral("DC / Open Hole");
  QString holeSize, pipeOd, length;
  std::optional<QString> capacity;
  bool isGenerated = false;
  bool isManuallyEdited = false;
  QString wellSectionName, od, stringComponentName;
  double holeFactor = 0, stringFactor = 0, capFactor = 0, sectionVolume = 0, stringWeight = 0;
  // Known for generated rows: whether the conduit is an open-hole section. Not saved.
  std::optional<bool> inOpenHole;

  bool isOpenHoleRow() const;
  Json toJson() const;
  static std::optional<AdvancedAnnularSection> fromJson(const Json& j);
  bool operator==(const AdvancedAnnularSection&) const = default;
};

using AdvancedScrReading = ScrReading;

struct AdvancedMudPump : MudPumpFields {
  QList<AdvancedScrReading> scrReadings;

  double effectiveSpm() const;
  double effectivePressure() const;
  double outputValue() const;
  Json toJson() const;
  static std::optional<AdvancedMudPump> fromJson(const Json& j);
  bool operator==(const AdvancedMudPump&) const = default;
};

struct AdvancedExtraVolume {
  QString name, volume, remarks;
  double volumeValue() const;
  Json toJson() const;
  static std::optional<AdvancedExtraVolume> fromJson(const Json& j);
  bool operator==(const AdvancedExtraVolume&) const = default;
};
