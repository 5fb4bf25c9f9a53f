#pragma once

// One pipe tally as a document: the rows of a BHA, drill-pipe or casing string with the
// job header, the pipe spec the rows fall back on, depth notes, user formula columns,
// attached files, the grid layout and the user's typed-over totals; and its JSON form.

#include "core/sheet_grid/sheet_layout.h"
#include "core/utils/iso_stamp.h"
#include "core/utils/json_fwd.h"
#include "features/tallies/models/string_item.h"
#include "features/tallies/models/tally_file.h"
#include "features/tallies/models/tally_kind.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

struct TallyHeader {
  QString title;
  QString well;
  QString rig;
  QString operatorName;  // "operator" in the file
  QString field;
  std::optional<IsoStamp> date;
  QString runNumber;
  QString purpose;
  std::optional<double> holeSize;     // in
  std::optional<double> depthIn;      // ft
  std::optional<double> depthOut;     // ft
  std::optional<double> mudWeight;    // ppg
  std::optional<double> inclination;  // degrees
  double safetyFactor = 15;           // percent
  std::optional<double> targetDepth;  // ft
  std::optional<double> lengthBelow;  // ft
  QString preparedBy;
  QString checkedBy;
  QString remarks;

  Json toJson() const;
  static TallyHeader fromJson(const Json& j);
  bool operator==(const TallyHeader&) const = default;
};

struct PipeSpec {
  QString label;
  std::optional<QString> catalogueId;
  std::optional<double> od;      // in
  std::optional<double> id;      // in
  std::optional<double> weight;  // lb/ft
  QString grade;
  QString connection;
  std::optional<double> makeUpLoss;    // ft per connection
  std::optional<double> capacity;      // bbl/ft
  std::optional<double> displacement;  // bbl/ft

  // No label, OD, ID, weight or make-up loss: not written, and dropped by the editor.
  bool isEmpty() const { return label.isEmpty() && !od && !id && !weight && !makeUpLoss; }
  PipeSpec withMakeUpLoss(std::optional<double> loss) const;
  Json toJson() const;
  // None for anything but an object; throws for a "catalogueId" that is not a text.
  static std::optional<PipeSpec> fromJson(const Json& j);
  bool operator==(const PipeSpec&) const = default;
};

struct DepthNote {
  double depth = 0;  // ft
  QString text;
  Json toJson() const;
  bool operator==(const DepthNote&) const = default;
};

// A user column: typed values, or a formula in stored reference form.
struct CustomColumn {
  QString id;
  QString title;
  QString formula;
  QString unit;

  QString key() const { return QStringLiteral("c:") + id; }
  CustomColumn withTitle(const QString& t) const;
  Json toJson() const;
  // None unless an object with an "id".
  static std::optional<CustomColumn> fromJson(const Json& j);
  bool operator==(const CustomColumn&) const = default;
};

using RowColors = OrderedMap<RowRule, long long>;

// The grid layout of a tally with its row colours. It stays a tally layout through
// clone(), so grid code that copies a layout keeps the colours.
class TallyLayout : public SheetLayout {
 public:
  RowColors rowColors;  // rule to ARGB colour

  TallyLayout() = default;
  static TallyLayout of(const SheetLayout& grid, RowColors colors);
  // A value that is not an object gives the default layout; "rowColors" present but not
  // an object throws TallyFormatError.
  static TallyLayout fromJson(const Json& j);

  std::unique_ptr<SheetLayout> clone() const override { return std::make_unique<TallyLayout>(*this); }
  Json extraJson() const override;
  bool isDefault() const override;
};

// The row tint of the table and the report, from the layout's row colours; none for no tint.
std::optional<long long> rowColorOf(const TallyLayout& layout, bool isJoint, int index, bool rejected, bool spare,
                                    std::optional<int> standNumber);

struct TallySheet {
  TallyKind kind = TallyKind::drillPipe;
  TallyHeader header;
  std::optional<PipeSpec> spec;
  QList<StringItem> items;
  QList<DepthNote> notes;
  QList<CustomColumn> customColumns;
  int standSize = 3;
  QStringList dismissed;  // check ids, in insertion order, no repeats
  TallyLayout layout;
  QList<TallyFile> files;
  TextMap totals;  // grid column key to the typed number or stored formula

  Json toJson() const;
  // Throws TallyFormatError for a value of the wrong kind at a key that needs one.
  static TallySheet fromJson(const Json& j, TallyKind fallback = TallyKind::drillPipe);

  // The sheet itself when no row's type changes under rowType, else a copy with the
  // changed rows retyped (same keys, same order).
  TallySheet normalized() const;
  static ItemType rowType(TallyKind kind, ItemType type, const QString& name = {});

  bool hasData() const { return !items.isEmpty() || !header.well.isEmpty() || !header.title.isEmpty(); }
  void dismiss(const QString& id) {
    if (!dismissed.contains(id)) dismissed.append(id);
  }
};
