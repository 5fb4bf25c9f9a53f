#pragma once

// One pipe inventory of a rig or yard: its count fields, its kinds of pipe with the joints
// counted in each field, and the change log that every save closes. Values only; every
// change makes a new value (Qt's shared lists keep the untouched parts shared, which the
// controller's undo history of whole documents relies on).
//
// The stored form is JSON "version" 2. Older files keep the fields under "categories" and
// may give an item one count as "categoryId" and "joints"; both read the same way.

#include "core/utils/json_fwd.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <optional>
#include <stdexcept>
#include <utility>

// A document that holds a value of the wrong kind under a known key.
class InventoryFormatError : public std::runtime_error {
 public:
  explicit InventoryFormatError(const QString& message) : std::runtime_error(message.toStdString()) {}
  QString message() const { return QString::fromStdString(what()); }
};

// Which totals a field's joints count into.
enum class CountsIn { location, all, none };
enum class InventoryType { drillPipe, hwdp, drillCollar, casing, tubing, pup, accessory, other };
enum class InventoryAction {
  added,
  edited,
  removed,
  moved,
  quantity,
  total,
  fieldAdded,
  fieldRenamed,
  fieldRemoved,
  fieldCounting
};

// The names as files store them ("drillPipe"), and the text forms ("InventoryType.drillPipe").
QString countsInName(CountsIn v);
QString inventoryTypeName(InventoryType v);
QString inventoryActionName(InventoryAction v);
CountsIn countsInOf(const QString& name);                // unknown: location
InventoryType inventoryTypeOf(const QString& name);      // unknown: other
InventoryAction inventoryActionOf(const QString& name);  // older field names; unknown: edited
QString textForm(CountsIn v);
QString textForm(InventoryType v);
QString textForm(InventoryAction v);

// Counts beyond this many joints (either sign) are not a count: they read as absent, so
// that sums over thousands of items stay exact in 64 bits.
inline constexpr qint64 kMaxInventoryJoints = 1'000'000'000;
// A finite number cut toward zero, or none when not finite or beyond the bound above.
std::optional<qint64> inventoryCountOf(double value);

// A small map that keeps its keys in the order they were set (field id to count or note).
template <typename V>
struct KeyedList {
  QList<std::pair<QString, V>> entries;

  const V* find(const QString& key) const {
    for (const auto& e : entries)
      if (e.first == key) return &e.second;
    return nullptr;
  }
  void set(const QString& key, V value) {
    for (auto& e : entries)
      if (e.first == key) {
        e.second = std::move(value);
        return;
      }
    entries.append({key, std::move(value)});
  }
  void remove(const QString& key) {
    entries.removeIf([&](const auto& e) { return e.first == key; });
  }
  bool isEmpty() const { return entries.isEmpty(); }
  bool operator==(const KeyedList&) const = default;
};

struct InventoryField {
  QString id;
  QString name;
  CountsIn countsIn = CountsIn::location;

  // A new field; without an id it gets a new random one.
  static InventoryField make(const QString& name, CountsIn countsIn = CountsIn::location,
                             std::optional<QString> id = std::nullopt);
  static InventoryField fromJson(const Json& j);
  Json toJson() const;
  bool operator==(const InventoryField&) const = default;
};

// Totals of one item: the total of all and the total on location.
struct JointTotals {
  qint64 all = 0;
  qint64 location = 0;
  bool operator==(const JointTotals&) const = default;
};

// A value to set that may be "absent": copyWith tells "not given" from "cleared".
template <typename T>
using Set = std::optional<std::optional<T>>;

struct InventoryItem {
  QString key;
  InventoryType type = InventoryType::drillPipe;
  QString description;
  std::optional<double> od;
  std::optional<double> weight;
  QString grade;
  QString connection;
  QString range;
  std::optional<qint64> totalAll;
  std::optional<qint64> onLocation;
  KeyedList<qint64> quantities;
  KeyedList<QString> notes;
  std::optional<double> length;
  QString place;
  QString remarks;

  // A new item with a new random key.
  static InventoryItem make(InventoryType type = InventoryType::drillPipe);
  static InventoryItem fromJson(const Json& j);
  Json toJson() const;

  qint64 quantity(const QString& fieldId) const;
  // The counts of the given fields summed as each field counts (ids not in the list: none).
  JointTotals breakdown(const QList<InventoryField>& fields) const;
  // The breakdown with the user's overrides in place of their sums.
  JointTotals totals(const QList<InventoryField>& fields) const;
  bool mismatch(const QList<InventoryField>& fields) const;
  // The trimmed description, else OD, weight, grade and connection ("5\" 19.5# G105").
  QString label() const;
  // The count set (0 drops it), then every zero count dropped.
  InventoryItem withQuantity(const QString& fieldId, qint64 joints) const;
  // The trimmed note set, then every empty note dropped.
  InventoryItem withNote(const QString& fieldId, const QString& text) const;

  struct Changes {
    std::optional<InventoryType> type = std::nullopt;
    std::optional<QString> description = std::nullopt;
    Set<double> od = std::nullopt;
    Set<double> weight = std::nullopt;
    std::optional<QString> grade = std::nullopt;
    std::optional<QString> connection = std::nullopt;
    std::optional<QString> range = std::nullopt;
    Set<qint64> totalAll = std::nullopt;
    Set<qint64> onLocation = std::nullopt;
    std::optional<KeyedList<qint64>> quantities = std::nullopt;
    std::optional<KeyedList<QString>> notes = std::nullopt;
    Set<double> length = std::nullopt;
    std::optional<QString> place = std::nullopt;
    std::optional<QString> remarks = std::nullopt;
  };
  InventoryItem copyWith(const Changes& c) const;
  bool operator==(const InventoryItem&) const = default;
};

struct InventoryChange {
  InventoryAction action = InventoryAction::edited;
  QString subject;
  std::optional<qint64> joints;
  std::optional<qint64> before;
  QString from;
  QString to;

  static InventoryChange fromJson(const Json& j);
  Json toJson() const;
  bool operator==(const InventoryChange&) const = default;
};

struct InventoryLogEntry {
  QDateTime at;  // local time of the save
  QString comment;
  QList<InventoryChange> changes;

  static InventoryLogEntry fromJson(const Json& j);
  Json toJson() const;
  bool operator==(const InventoryLogEntry&) const = default;
};

struct Inventory {
  QString title = {};
  QString location = {};
  QList<InventoryField> fields = {};
  QList<InventoryItem> items = {};
  QList<InventoryLogEntry> log = {};

  // Throws InventoryFormatError when a known key holds a value of the wrong kind.
  static Inventory fromJson(const Json& j);
  Json toJson() const;

  const InventoryField* field(const QString& id) const;
  // Items, a title or a log; the location alone is not data.
  bool hasData() const;

  struct Changes {
    std::optional<QString> title = std::nullopt;
    std::optional<QString> location = std::nullopt;
    std::optional<QList<InventoryField>> fields = std::nullopt;
    std::optional<QList<InventoryItem>> items = std::nullopt;
    std::optional<QList<InventoryLogEntry>> log = std::nullopt;
  };
  Inventory copyWith(const Changes& c) const;
  bool operator==(const Inventory&) const = default;
};

// A number written as short as it reads back: 5 for 5.0, 19.5 for 19.5.
QString shortNumber(double v);
