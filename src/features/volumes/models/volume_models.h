#pragma once

#include "core/units/oilfield_number.h"
#include "features/shared/models/well_records.h"
#include "core/utils/json_fwd.h"
#include "core/utils/iso_stamp.h"

#include <QList>
#include <QString>
#include <cstddef>
#include <memory>
#include <optional>

struct MudPumpModel : MudPumpFields {
  // Shared, immutable list: pump equality compares the list instance, not its items.
  ScrReadingList scrReadings = std::make_shared<const QList<ScrReading>>();

  MudPumpModel() { name = QStringLiteral("MP 1"); }
  const QList<ScrReading>& readings() const;
  double effectiveSpm() const;
  // An argument that is absent keeps the current value, so copyWith never clears the selection.
  MudPumpModel copyWith(std::optional<QString> name = {}, std::optional<QString> output = {},
                        std::optional<QString> spm = {}, std::optional<QString> pressure = {},
                        std::optional<QString> remarks = {}, std::optional<QList<ScrReading>> scrReadings = {},
                        std::optional<int> selectedScrIndex = {}) const;
  QString describe() const;
  std::size_t hash() const;

  Json toJson() const;
  static std::optional<MudPumpModel> fromJson(const Json& j);
  bool operator==(const MudPumpModel& o) const = default;
};

struct VolumeSheetData {
  QString id, name = QStringLiteral("Untitled");
  std::optional<QString> wellName, rigName, country, date, remarks;
  IsoStamp createdAt, modifiedAt;
  QList<WellSectionModel> wellSections;
  QList<StringComponentModel> stringComponents;
  QList<MudPumpModel> mudPumps;
  QList<ExtraVolumeModel> extraVolumes;

  QString summary() const;
  QString describe() const;
  Json toJson() const;
  // Fails only on a top-level value of the wrong kind; bad list items are skipped one by one.
  static std::optional<VolumeSheetData> fromJson(const Json& j);
};
