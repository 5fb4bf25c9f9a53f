#pragma once

#include "core/utils/json_fwd.h"
#include "features/kill_sheet/models/id_capacity.h"

#include <QList>
#include <QString>
#include <optional>

// Records of the lite kill sheet. Values are stored-unit texts.

struct GeneralCasingSection : IdCapacityCoupled {
  QString itemType = QStringLiteral("Casing");
  QString shoeSize, shoeTvd, shoeMd;
  Json toJson() const;
  static std::optional<GeneralCasingSection> fromJson(const Json& j);
  bool operator==(const GeneralCasingSection&) const = default;
};

struct GeneralHoleSection {
  QString itemType = QStringLiteral("Open Hole");
  QString holeSize, wellTvd, wellMd;
  Json toJson() const;
  static std::optional<GeneralHoleSection> fromJson(const Json& j);
  bool operator==(const GeneralHoleSection&) const = default;
};

struct GeneralDrillStringSection : IdCapacityCoupled {
  QString itemType = QStringLiteral("Drill Pipe");
  QString od, length;
  QString inputMode = QStringLiteral("Capacity");
  Json toJson() const;
  static std::optional<GeneralDrillStringSection> fromJson(const Json& j);
  bool operator==(const GeneralDrillStringSection&) const = default;
};

struct GeneralAnnularSection {
  QString itemType = QStringLiteral("DC / Open Hole");
  QString holeSize, pipeOd, length;
  std::optional<QString> capacity;
  bool isGenerated = false;
  Json toJson() const;
  static std::optional<GeneralAnnularSection> fromJson(const Json& j);
  bool operator==(const GeneralAnnularSection&) const = default;
};

struct GeneralMudPump {
  QString output, scrStrokes, scrPressure;
  Json toJson() const;
  static std::optional<GeneralMudPump> fromJson(const Json& j);
  bool operator==(const GeneralMudPump&) const = default;
};

struct LiteSheetState {
  QString wellName, remarks, rigName, country, date, currentMudWeight;
  QList<GeneralCasingSection> casings;  // newest first
  QList<GeneralHoleSection> holes;      // newest first
  QList<GeneralDrillStringSection> drillStrings;  // surface first
  QList<GeneralMudPump> mudPumps;
  QList<GeneralAnnularSection> annulars;
  int activeMudPumpIndex = 0;
  QString lotPressure, shoeTestMw, formationFractureGradientInput, sidpp, sicp, pitGain, shutInTime;
};
