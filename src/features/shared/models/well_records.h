#pragma once

#include "core/units/oilfield_number.h"
#include "core/utils/json_fwd.h"

#include <QList>
#include <QString>
#include <cstddef>
#include <memory>
#include <optional>

// Records that the worksheets store in the same form: the fields of a pipe (a well
// section or a string component), the drill-string component itself, and the slow
// circulating rate readings and common fields of a mud pump. Each sheet keeps its own
// record types and key order where its documents differ; these carry what is the same.

// The fields every stored pipe has: its type, diameters and length as stored-unit texts, a
// remark and the figures set by hand.
struct PipeFields {
  QString type, od, id, length, remark;
  std::optional<double> customCapacity, customDisplacement, adjustedWeight;

  double odValue() const { return parseOilfieldNum(od, UnitKind::size); }
  double idValue() const { return parseOilfieldNum(id, UnitKind::size); }
  double lengthValue() const { return parseOilfieldNum(length, UnitKind::length); }

  // Reads the eight keys; a missing "type" gives `defaultType`. False on a value of the
  // wrong kind.
  bool readPipe(const Json& j, const QString& defaultType);
  // "type", "od", "id", "length": the head of every pipe record.
  void writePipeHead(Json& j) const;
  // "remark", "customCapacity", "customDisplacement", "adjustedWeight".
  void writePipeTail(Json& j) const;
  std::size_t pipeHash() const;

  bool operator==(const PipeFields&) const = default;
};

// One conduit of the well (casing, liner or open hole). Texts are stored-unit numbers.
struct WellSectionModel : PipeFields {
  QString tvd, md, startPointMd;

  WellSectionModel() { type = QStringLiteral("Casing"); }
  bool isCasing() const;
  double sectionLength() const;
  double capacityPerFt() const;
  double displacementPerFt() const;
  QString describe() const;
  std::size_t hash() const;

  Json toJson() const;
  static std::optional<WellSectionModel> fromJson(const Json& j);
  bool operator==(const WellSectionModel&) const = default;
};

// One drill-string component; the string list runs from the bit upward. The hole-volume
// sheet and the classic surface kill sheet store it in this one form.
struct StringComponentModel : PipeFields {
  StringComponentModel() { type = QStringLiteral("Drill Pipe"); }

  double capacityPerFt() const;
  double displacementPerFt() const;
  double capacity() const { return capacityPerFt() * lengthValue(); }
  QString describe() const;
  std::size_t hash() const { return pipeHash(); }

  Json toJson() const;
  static std::optional<StringComponentModel> fromJson(const Json& j);
  bool operator==(const StringComponentModel&) const = default;
};

// One slow circulating rate reading of a pump: strokes per minute and the pressure.
struct ScrReading {
  QString spm, pressure;
  double spmValue() const { return parseOilfieldNum(spm); }
  double pressureValue() const { return parseOilfieldNum(pressure, UnitKind::pressure); }
  Json toJson() const;
  static std::optional<ScrReading> fromJson(const Json& j);
  bool operator==(const ScrReading&) const = default;
};

// The fields every stored mud pump has, and their reading and writing.
struct MudPumpFields {
  QString name, output, spm, pressure, remarks;
  std::optional<int> selectedScrIndex;

  // The order of the stored keys, which differs between the sheets' documents.
  enum class KeyOrder {
    spmFirst,      // name, output, spm, pressure, remarks, scrReadings, selectedScrIndex
    remarksFirst,  // name, output, remarks, spm, pressure, scrReadings, selectedScrIndex
  };
  // Reads the fields and the readings; a missing "name" gives `defaultName`. False on a
  // value of the wrong kind, the readings included.
  bool readPump(const Json& j, const QString& defaultName, QList<ScrReading>& readings);
  Json pumpJson(KeyOrder order, const QList<ScrReading>& readings) const;

  bool operator==(const MudPumpFields&) const = default;
};

// Readings shared between copies of a pump: equality compares the list instance.
using ScrReadingList = std::shared_ptr<const QList<ScrReading>>;

// A mud pump with its own list of readings, as the kill sheets and the pump dialogs hold it.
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

// A volume the sheet adds to its figures (a trip tank, surface lines) under a name.
struct ExtraVolumeModel {
  QString name = QStringLiteral("Volume");
  QString volume, remarks;
  double volumeValue() const { return parseOilfieldNum(volume, UnitKind::volume); }
  Json toJson() const;
  static std::optional<ExtraVolumeModel> fromJson(const Json& j);
  bool operator==(const ExtraVolumeModel&) const = default;
};
