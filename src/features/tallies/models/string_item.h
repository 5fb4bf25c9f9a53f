#pragma once

// One row of a tally: a joint, pup, accessory or tool with its length, sizes, weight,
// connections and status. A row is identified by its key, which stays the same across
// edits; rows have no value equality.

#include "core/utils/json_fwd.h"
#include "features/tallies/models/item_type.h"
#include "features/tallies/models/ordered_map.h"
#include "features/tallies/models/tally_file.h"
#include "features/tallies/models/tally_kind.h"

#include <QList>
#include <QString>
#include <optional>

using TextMap = OrderedMap<QString, QString>;

// The connection at one end of a row.
struct Connection {
  QString thread;  // as typed
  std::optional<ThreadEnd> end;

  bool isEmpty() const { return thread.trimmed().isEmpty() && !end; }
  // The trimmed thread and the end's name, joined by a space.
  QString label() const;
  Json toJson() const;
  // None for anything but an object, and for an empty connection.
  static std::optional<Connection> fromJson(const Json& j);
  bool operator==(const Connection&) const = default;
};

// A new random version-4 UUID.
QString newRowKey();

struct StringItem {
  // A row without a key yet, for readers that set one themselves.
  struct Unkeyed {};
  StringItem() = default;
  explicit StringItem(Unkeyed) : key() {}

  QString key = newRowKey();  // a new random UUID for every new row
  ItemType type = ItemType::joint;
  QString name;
  QString number;
  std::optional<double> length;  // ft
  QString serial;
  ItemStatus status = ItemStatus::inString;
  std::optional<double> od;      // in
  std::optional<double> id;      // in
  std::optional<double> weight;  // lb/ft
  QString grade;
  std::optional<Connection> bottom;
  std::optional<Connection> top;
  std::optional<double> fishNeckOd;      // in
  std::optional<double> fishNeckLength;  // ft
  std::optional<double> gaugeOd;         // in
  std::optional<double> makeUpLoss;      // ft
  std::optional<double> sensorOffset;    // ft
  std::optional<int> centralizers;
  QString vendor;
  QString remarks;
  TextMap custom;     // custom column id (without "c:") to typed text
  TextMap formulas;   // column key to stored formula
  TextMap overrides;  // computed column name to the text typed over it
  QList<TallyFile> files;

  // A new in-string joint with a fresh key.
  static StringItem make(ItemType type = ItemType::joint);
  // A copy under a new key.
  StringItem withNewKey() const;

  TallyList list() const { return listOf(status); }
  // In string and not a free row: the rows that are counted, summed and numbered.
  bool inString() const { return status == ItemStatus::inString && type != ItemType::free; }

  Json toJson() const;
  // Throws TallyFormatError for a value of the wrong kind at "key", "type", "status",
  // "centralizers", "custom", "formulas" or "overrides".
  static StringItem fromJson(const Json& j);
};

// Field by field, the key included.
bool sameRow(const StringItem& a, const StringItem& b);
