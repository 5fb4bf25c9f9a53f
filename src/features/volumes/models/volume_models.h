#pragma once

#include "core/units/unit_table.h"
#include "core/utils/json.h"
#include "features/volumes/models/iso_stamp.h"

#include <QList>
#include <QString>
#include <cstddef>
#include <memory>
#include <optional>

// The number reader of the hole-volume and kill-sheet code: the lenient typed-number
// grammar, 0 for an empty, unreadable or non-finite text. Never fails.
double parseOilfieldNum(const QString& text);
inline double parseOilfieldNum(const std::optional<QString>& text) { return text ? parseOilfieldNum(*text) : 0.0; }
// The same for a stored value of a known kind: a text kept as typed with a mark of its
// own kind ("1524 m" for a depth) is converted to the stored unit, and one with a mark
// of another kind ("5 in" for a depth, "3000 ft" for a diameter) is no number (0).
double parseOilfieldNum(const QString& text, UnitKind kind);

// Pipe constant: diameter in inches squared over this gives bbl/ft.
inline constexpr double kPipeConstant = 1029.4;

// One conduit of the well (casing, liner or open hole). Texts are stored-unit numbers.
struct WellSectionModel {
  QString type = QStringLiteral("Casing");
  QString od, id, length, tvd, md, startPointMd, remark;
  std::optional<double> customCapacity, customDisplacement, adjustedWeight;

  bool isCasing() const;
  double odValue() const { return parseOilfieldNum(od, UnitKind::size); }
  double idValue() const { return parseOilfieldNum(id, UnitKind::size); }
  double lengthValue() const { return parseOilfieldNum(length, UnitKind::length); }
  double sectionLength() const;
  double capacityPerFt() const;
  double displacementPerFt() const;
  QString describe() const;
  std::size_t hash() const;

  Json toJson() const;
  static std::optional<WellSectionModel> fromJson(const Json& j);
  bool operator==(const WellSectionModel&) const = default;
};

// One drill-string component; the string list runs from the bit upward.
struct StringComponentModel {
  QString type = QStringLiteral("Drill Pipe");
  QString od, id, length, remark;
  std::optional<double> customCapacity, customDisplacement, adjustedWeight;

  double odValue() const { return parseOilfieldNum(od, UnitKind::size); }
  double idValue() const { return parseOilfieldNum(id, UnitKind::size); }
  double capacityPerFt() const;
  double displacementPerFt() const;
  double capacity() const { return capacityPerFt() * parseOilfieldNum(length, UnitKind::length); }
  QString describe() const;
  std::size_t hash() const;

  Json toJson() const;
  static std::optional<StringComponentModel> fromJson(const Json& j);
  bool operator==(const StringComponentModel&) const = default;
};

struct ScrReading {
  QString spm, pressure;
  double spmValue() const { return parseOilfieldNum(spm); }
  Json toJson() const;
  static std::optional<ScrReading> fromJson(const Json& j);
  bool operator==(const ScrReading&) const = default;
};

using ScrReadingList = std::shared_ptr<const QList<ScrReading>>;

struct MudPumpModel {
  QString name = QStringLiteral("MP 1");
  QString output, spm, pressure, remarks;
  // Shared, immutable list: pump equality compares the list instance, not its items.
  ScrReadingList scrReadings = std::make_shared<const QList<ScrReading>>();
  std::optional<int> selectedScrIndex;

  const QList<ScrReading>& readings() const;
  double effectiveSpm() const;
  // An argument that is absent keeps the current value, so copyWith never clears the selection.
  MudPumpModel copyWith(std::optional<QString> name = {}, std::optional<QString> output = {}, std::optional<QString> spm = {},
                        std::optional<QString> pressure = {}, std::optional<QString> remarks = {},
                        std::optional<QList<ScrReading>> scrReadings = {}, std::optional<int> selectedScrIndex = {}) const;
  QString describe() const;
  std::size_t hash() const;

  Json toJson() const;
  static std::optional<MudPumpModel> fromJson(const Json& j);
  bool operator==(const MudPumpModel& o) const;
};

struct ExtraVolumeModel {
  QString name = QStringLiteral("Volume");
  QString volume, remarks;
  double volumeValue() const { return parseOilfieldNum(volume, UnitKind::volume); }
  Json toJson() const;
  static std::optional<ExtraVolumeModel> fromJson(const Json& j);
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

// Strict readers shared by the sheet documents: missing or null gives the default, a value
// of another JSON kind fails the record (returns false).
namespace docread {
bool text(const Json& j, const char* key, QString& out, const QString& fallback = {});
bool optText(const Json& j, const char* key, std::optional<QString>& out);
bool optReal(const Json& j, const char* key, std::optional<double>& out);
// Any finite JSON number, cut toward zero and clamped into int range before the cast.
bool optIndex(const Json& j, const char* key, std::optional<int>& out);
bool flag(const Json& j, const char* key, bool& out, bool fallback = false);
Json optTextJson(const std::optional<QString>& v);
Json optRealJson(const std::optional<double>& v);
}  // namespace docread
