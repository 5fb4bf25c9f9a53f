#pragma once

#include "core/utils/json_fwd.h"
#include "features/kill_sheet/models/section_fields.h"

#include <QList>
#include <QString>
#include <optional>

// Records of the lite kill sheet. Values are stored-unit texts.

struct LiteCasingSection : CasingShoeFields {
  Json toJson() const;
  static std::optional<LiteCasingSection> fromJson(const Json& j);
  bool operator==(const LiteCasingSection&) const = default;
};

struct LiteHoleSection : HoleFields {
  Json toJson() const;
  static std::optional<LiteHoleSection> fromJson(const Json& j);
  bool operator==(const LiteHoleSection&) const = default;
};

struct LiteDrillStringSection : StringSectionFields {
  Json toJson() const;
  static std::optional<LiteDrillStringSection> fromJson(const Json& j);
  bool operator==(const LiteDrillStringSection&) const = default;
};

// An annular interval. Its capacity is the crew's to type, or the sheet's, worked out from
// the hole size and the pipe OD: such a capacity is marked as computed ("capacityComputed",
// written only when set) and follows the sizes until the crew types one of their own.
struct LiteAnnularSection : AnnularFields {
  bool capacityComputed = false;
  // The crew's own capacity, in place of any the sheet worked out.
  void typeCapacity(const QString& text) {
    capacity = text;
    capacityComputed = false;
  }
  Json toJson() const;
  static std::optional<LiteAnnularSection> fromJson(const Json& j);
  bool operator==(const LiteAnnularSection&) const = default;
};

struct LiteMudPump {
  QString output, scrStrokes, scrPressure;
  Json toJson() const;
  static std::optional<LiteMudPump> fromJson(const Json& j);
  bool operator==(const LiteMudPump&) const = default;
};

struct LiteSheetState {
  QString wellName, remarks, rigName, country, date, currentMudWeight;
  QList<LiteCasingSection> casings;            // newest first
  QList<LiteHoleSection> holes;                // newest first
  QList<LiteDrillStringSection> drillStrings;  // surface first
  QList<LiteMudPump> mudPumps;
  QList<LiteAnnularSection> annulars;
  int activeMudPumpIndex = 0;
  QString lotPressure, shoeTestMw, formationFractureGradientInput, sidpp, sicp, pitGain, shutInTime;
};
