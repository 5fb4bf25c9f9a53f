#pragma once

#include "core/utils/json_fwd.h"
#include "features/shared/models/well_records.h"
#include "core/utils/iso_stamp.h"

#include <QList>
#include <QString>
#include <memory>
#include <optional>

// The classic surface kill sheet's document and its records. Values are stored-unit texts.

enum class KillSheetType { surface, subsea };
QString killSheetTypeName(KillSheetType t);
QString killSheetTypeText(KillSheetType t);  // "KillSheetType.surface"

struct KillSheetWellSectionModel : PipeFields {
  QString tvd, md;
  bool isCasingShoe = false, isCasingLiner = false;
  QString linerTopDepth;

  KillSheetWellSectionModel() { type = QStringLiteral("Casing"); }
  double tvdValue() const;
  double capacityPerFt() const;
  double displacementPerFt() const;
  double volume() const;
  // The diameter the capacity is taken from: ID for a casing, OD otherwise.
  double boreDiameter() const;
  QString describe() const;
  std::size_t hash() const;
  Json toJson() const;
  static std::optional<KillSheetWellSectionModel> fromJson(const Json& j);
  bool operator==(const KillSheetWellSectionModel&) const = default;
};

// The classic sheet stores its string components and readings as the hole-volume sheet does.
using KillSheetStringComponentModel = StringComponentModel;
using KillSheetScrReading = ScrReading;

struct KillSheetMudPumpModel : MudPumpFields {
  std::shared_ptr<const QList<KillSheetScrReading>> scrReadings = std::make_shared<const QList<KillSheetScrReading>>();

  KillSheetMudPumpModel() { name = QStringLiteral("MP 1"); }
  const QList<KillSheetScrReading>& readings() const;
  double outputValue() const;
  // The selected reading, or none when nothing is selected or the position is outside the list.
  const KillSheetScrReading* selectedReading() const;
  double effectiveSpm() const;
  double effectivePressure() const;
  KillSheetMudPumpModel copyWith(std::optional<int> selected,
                                 std::optional<QList<KillSheetScrReading>> readings = {}) const;
  Json toJson() const;
  static std::optional<KillSheetMudPumpModel> fromJson(const Json& j);
  bool operator==(const KillSheetMudPumpModel& o) const = default;
};

struct KillSheetData {
  QString id;
  KillSheetType type = KillSheetType::surface;
  QString wellName;
  IsoStamp date;
  QString remarks, sidpp, sicp, pitGain, timeOfShutIn, totalTvd, totalMd, shoeMd, currentMudWeight, lotPressure,
      lotMudWeight, shoeTvd, fractureGradient;
  QList<KillSheetMudPumpModel> mudPumps;
  QList<KillSheetWellSectionModel> wellSections;
  QList<KillSheetStringComponentModel> stringComponents;

  double shoeTvdValue() const;
  double lotPressureValue() const;
  double lotMudWeightValue() const;
  double currentMudWeightValue() const;

  Json toJson() const;
  // Fails (nothing built) on a value of the wrong JSON kind.
  static std::optional<KillSheetData> fromJson(const Json& j);
};
