#pragma once

// The user's tally preferences: display choices, entry behaviour, editor panels, joint
// length ranges, visible columns and row-form fields per kind, saved column templates
// and user tool types. One record per installation, kept by TallySettingsStore.

#include "core/utils/json_fwd.h"
#include "features/tallies/models/entry_fields.h"
#include "features/tallies/models/item_type.h"
#include "features/tallies/models/tally_columns.h"
#include "features/tallies/models/tally_kind.h"
#include "features/tallies/models/tally_sheet.h"

#include <QList>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

struct JointRange {
  double min = 0;  // ft
  double max = 0;  // ft

  bool contains(double length) const { return min <= length && length <= max; }
  Json toJson() const;
  // None unless an object with both ends and max above min; throws for an end that is
  // not a number.
  static std::optional<JointRange> fromJson(const Json& j);
  bool operator==(const JointRange&) const = default;
};

// A tool type of the user's own: a row of the base type named with the tool's name.
struct CustomTool {
  QString id;  // base-36 microseconds of its making when not given
  QString name;
  ItemType base = ItemType::custom;

  static CustomTool make(const QString& name, ItemType base, const QString& id = {});
  Json toJson() const;
  static std::optional<CustomTool> fromJson(const Json& j);
  bool operator==(const CustomTool&) const = default;
};

struct TallySettings {
  LengthUnit lengthUnit = LengthUnit::ft;
  SizeUnit sizeUnit = SizeUnit::inch;
  bool fractions = true;
  PipeWeightUnit weightUnit = PipeWeightUnit::lbPerFt;
  MudUnit mudUnit = MudUnit::ppg;
  int decimals = 2;
  bool compactEntry = false;
  bool topFirst = false;
  bool showSummary = false;
  bool showEntryBar = false;
  std::optional<bool> showRibbon;
  JointRange drillPipeRange{27, 32};
  JointRange casingRange{34, 48};
  std::vector<std::pair<TallyKind, QList<TallyColumn>>> columns;     // in insertion order
  std::vector<std::pair<TallyKind, QList<EntryField>>> entryFields;  // each a set in insertion order
  QList<CustomColumn> columnTemplates;
  QList<CustomTool> customTools;

  Json toJson() const;
  // Throws TallyFormatError for a value of the wrong kind at a strict key.
  static TallySettings fromJson(const Json& j);

  QList<TallyColumn> columnsFor(TallyKind kind) const;
  QList<EntryField> entryFieldsFor(TallyKind kind) const;
  std::optional<JointRange> rangeFor(TallyKind kind) const;
  TallySettings withColumns(TallyKind kind, const QList<TallyColumn>& list) const;
  TallySettings withEntryFields(TallyKind kind, const QList<EntryField>& set) const;
  // A copy whose four unit choices follow the app's units.
  TallySettings withAppUnits() const;

  static QList<TallyColumn> defaultColumns(TallyKind kind);
  static QList<EntryField> offeredFields(TallyKind kind);
  static QList<EntryField> defaultFields(TallyKind kind);

  bool operator==(const TallySettings&) const = default;
};
