#pragma once

// The trip sheet as one immutable value: the header, the string being tripped (top of the
// string first, the bit-end component last), the reading rows (row 0 is the baseline), the
// trip tanks, the grid layout and the crew's own formula columns.
//
// Documents, rows and components are made once and never changed: they are held as
// shared pointers to const records, and a change builds a new record (`with`) that shares
// every list it did not touch. Records have no equality: "the same record" is the same
// pointer. Depths and lengths are in ft, diameters in in, volumes in bbl, displacements in
// bbl/ft, mud weight in ppg.

#include "core/sheet_grid/sheet_layout.h"
#include "core/utils/iso_stamp.h"
#include "core/utils/json_fwd.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

enum class TripJobType { pooh, rih, wiper, casing, liner, tubing, stripping };
enum class TripDirection { pooh, rih };
enum class TripMode { dry, wet };
enum class TripUnit { stand, joint, tool };
enum class TripComponentKind { drillPipe, hwdp, collar, bha, casing, tubing, other };
enum class TripStatus { baseline, ok, losses, gainSwab, noReading, notKnown };
enum class TripProblem { noSize, noId, noDisplacement };

// Member names as stored.
QString tripName(TripJobType v);
QString tripName(TripDirection v);
QString tripName(TripMode v);
QString tripName(TripUnit v);
QString tripName(TripComponentKind v);
QString tripName(TripStatus v);
QString tripName(TripProblem v);

// The member whose name equals `name` exactly, else none.
template <class E>
std::optional<E> tripByName(const QString& name);

// -1 pulling out, +1 running in.
inline double tripSign(TripDirection d) { return d == TripDirection::pooh ? -1.0 : 1.0; }

// A depth rounded to 0.001 ft, halves away from zero.
double tripRound3(double feet);

// A stored trip sheet record that holds a value of the wrong kind. No part of such a
// record is read.
class TripReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A fixed list, shared between the copies of the record that holds it.
template <class T>
class FixedList {
 public:
  FixedList() : p_(none()) {}
  FixedList(std::vector<T> items) : p_(std::make_shared<const std::vector<T>>(std::move(items))) {}  // NOLINT
  FixedList(std::initializer_list<T> items) : FixedList(std::vector<T>(items)) {}

  int size() const { return static_cast<int>(p_->size()); }
  bool empty() const { return p_->empty(); }
  bool valid(int i) const { return i >= 0 && i < size(); }
  const T& operator[](int i) const { return (*p_)[static_cast<size_t>(i)]; }
  const T& front() const { return p_->front(); }
  const T& back() const { return p_->back(); }
  auto begin() const { return p_->begin(); }
  auto end() const { return p_->end(); }
  const std::vector<T>& items() const { return *p_; }
  std::vector<T> copy() const { return *p_; }
  bool sameAs(const FixedList& o) const { return p_ == o.p_; }

  FixedList replaced(int i, T item) const {
    auto v = copy();
    v[static_cast<size_t>(i)] = std::move(item);
    return FixedList(std::move(v));
  }
  FixedList inserted(int i, T item) const {
    auto v = copy();
    v.insert(v.begin() + i, std::move(item));
    return FixedList(std::move(v));
  }
  FixedList appended(T item) const {
    auto v = copy();
    v.push_back(std::move(item));
    return FixedList(std::move(v));
  }
  FixedList removed(int i) const {
    auto v = copy();
    v.erase(v.begin() + i);
    return FixedList(std::move(v));
  }

 private:
  static const std::shared_ptr<const std::vector<T>>& none() {
    static const auto empty = std::make_shared<const std::vector<T>>();
    return empty;
  }
  std::shared_ptr<const std::vector<T>> p_;
};

// A text-to-text map that keeps the order in which its keys were first set.
class TripTextMap {
 public:
  TripTextMap() = default;
  explicit TripTextMap(std::vector<std::pair<QString, QString>> entries) : entries_(std::move(entries)) {}

  const QString* find(const QString& key) const;
  bool contains(const QString& key) const { return find(key) != nullptr; }
  bool empty() const { return entries_.empty(); }
  int size() const { return static_cast<int>(entries_.size()); }
  TripTextMap with(const QString& key, const QString& value) const;
  TripTextMap without(const QString& key) const;
  const std::vector<std::pair<QString, QString>>& entries() const { return entries_; }

  Json toJson() const;
  // A value that is not a map gives an empty map; keys and values that are not texts
  // are taken in their text form.
  static TripTextMap fromJson(const Json* v);

 private:
  std::vector<std::pair<QString, QString>> entries_;
};

struct TripTank {
  QString id;
  QString name = QStringLiteral("Trip Tank");
  std::optional<double> capacity;
  std::optional<double> emptyLimit;
  std::optional<double> fullLimit;

  // "tank_" and the microsecond clock; never the same id twice in one run, even when
  // the clock has not moved on.
  static QString newId();
  static TripTank make(const QString& name, std::optional<QString> id = std::nullopt);
  // The stored tank: capacity 50, empty limit 2 and full limit 48 together are the first
  // version's defaults and read as no capacity and no limits.
  static TripTank stored(std::optional<double> capacity, std::optional<double> emptyLimit,
                         std::optional<double> fullLimit, std::optional<QString> id, const QString& name);
  // The same tank with exactly these limits (none clears one); the name when given.
  TripTank withLimits(std::optional<double> capacity, std::optional<double> emptyLimit, std::optional<double> fullLimit,
                      std::optional<QString> name = std::nullopt) const;

  Json toJson() const;
  static TripTank fromJson(const Json& j);  // throws TripReadError
};

// One of the crew's own formula columns; the grid names it "c:" + id.
struct TripColumn {
  QString id;
  QString title;
  QString formula;

  Json toJson() const;
  static TripColumn fromJson(const Json& j);  // throws TripReadError
};

struct TripComponent;
struct TripRow;
struct TripDocument;
using TripComponentP = std::shared_ptr<const TripComponent>;
using TripRowP = std::shared_ptr<const TripRow>;
using TripDocumentP = std::shared_ptr<const TripDocument>;

// The defaults of each component kind.
struct TripComponentKindDefaults {
  // The kind a component name suggests ("5in DP" drill pipe, "8in DC" a collar).
  static TripComponentKind guess(const QString& name);
  // Units moved per row: drill pipe 5, HWDP 3, collar, BHA and other 1, casing and tubing 5.
  static int rowUnits(TripComponentKind kind);
  // Joints for casing and tubing, stands for every other kind.
  static TripUnit unit(TripComponentKind kind);
};

struct TripComponent {
  QString id;  // a new UUID when made without one
  QString name;
  TripComponentKind kind = TripComponentKind::other;
  double od = 0;
  double innerDiameter = 0;
  std::optional<double> weight;
  double steelDisplacement = 0;
  double closedEndDisplacement = 0;
  double length = 0;
  TripUnit unit = TripUnit::stand;
  double unitLength = 0;
  int rowUnits = 1;
  // Real length of each unit, from the component's bottom end up; `unitKinds` may be
  // shorter, a missing entry meaning `unit`.
  std::vector<double> unitLengths;
  std::vector<TripUnit> unitKinds;
  QString source;
  bool steelKnown = true;
  bool closedEndKnown = true;  // never true while the steel displacement is unknown

  // The closed-end displacement that goes with a steel displacement and an inner
  // diameter: steel + ID² / 1029.4.
  static double closedEndFrom(double steel, double innerDiameter);
  // A component of `kind` with the kind's unit and units per row and the closed-end
  // displacement worked out from the steel one; the caller fills the rest.
  static TripComponent ofKind(const QString& name, TripComponentKind kind, double steel, double unitLength);
  static TripComponentP make(TripComponent c);
  // A copy with the changes made by `change`; id, kind, inner diameter, weight and
  // source always stay, and the closed-end flag follows the steel flag.
  TripComponentP with(const std::function<void(TripComponent&)>& change) const;

  TripUnit unitAt(int piece) const;
  // Pieces per unit kind, in order of first occurrence; empty without pieces.
  std::vector<std::pair<TripUnit, int>> unitCounts() const;
  std::vector<TripProblem> problems() const;

  Json toJson() const;
  static TripComponentP fromJson(const Json& j);  // throws TripReadError
};

struct TripRow {
  QString id;  // a new UUID when made without one
  std::optional<IsoStamp> time;
  TripDirection direction = TripDirection::pooh;
  std::optional<QString> componentId;
  TripMode mode = TripMode::dry;
  std::optional<double> bitDepth;
  std::optional<int> units;
  std::optional<TripUnit> unit;
  std::optional<double> tripTank;
  double refill = 0;
  QString flowCheck;
  QString remarks;
  TripTextMap custom;     // own column id -> text
  TripTextMap overrides;  // computed cell name -> typed-over text

  static TripRowP make(TripRow r);
  // A copy with the changes made by `change`; the id always stays.
  TripRowP with(const std::function<void(TripRow&)>& change) const;

  Json toJson() const;
  static TripRowP fromJson(const Json& j);  // throws TripReadError
};

struct TripDocument {
  QString id;
  std::optional<QString> sheetName;
  bool isSaved = false;
  IsoStamp createdAt;
  IsoStamp modifiedAt;
  QString wellName, rigName, country;
  QString date;
  QString comments;
  TripJobType jobType = TripJobType::pooh;
  QString reason, holeSize, lastCasing;
  std::optional<double> shoeDepth;
  QString mudType;
  std::optional<double> mudWeight;
  std::optional<double> startDepth;
  std::optional<double> endDepth;
  QString slug;
  double tolerance = 2;
  QString driller, toolpusher;
  std::optional<int> openHoleUnits;
  std::optional<TripDirection> firstDirection;
  std::optional<TripMode> firstMode;
  FixedList<TripComponentP> components;
  FixedList<TripRowP> rows;
  FixedList<TripTank> tripTanks;
  std::optional<QString> activeTripTankId;
  std::optional<QString> recalculatedFrom;
  std::shared_ptr<const SheetLayout> layout;
  FixedList<TripColumn> columns;
  bool wholeString = false;
  bool entryMore = false;
  bool oldImport = false;

  static constexpr double kDefaultTolerance = 2;

  // A document of these fields: a new id and the current time where unset, the default
  // tank when there is none, the default layout when there is none, and a tank id that
  // is already in the list made unique with a suffix.
  static TripDocumentP make(TripDocument d);
  // The controller's blank sheet.
  static TripDocumentP blank() {
    TripDocument d;
    d.isSaved = false;
    return make(std::move(d));
  }
  // A copy with the changes made by `change`. The id, the creation time and the name of
  // the method a converted sheet was recalculated from always stay; the modification
  // time becomes now unless `change` sets it; a tolerance that is negative or not finite
  // keeps the current one.
  TripDocumentP with(const std::function<void(TripDocument&)>& change) const;

  TripDirection startDirection() const;
  TripMode startMode() const;
  const TripTank& activeTripTank() const;
  TripComponentP componentById(const std::optional<QString>& id) const;
  int componentIndex(const QString& id) const;  // -1 when none has it
  // The tally a component was taken from ("tally:" + name), first in list order.
  std::optional<QString> sourceString() const;

  Json toJson() const;
  // Reads the current format ("v" is not looked at); throws TripReadError.
  static TripDocumentP fromJson(const Json& j);
};

// The default layout, shared by every document that has none of its own.
const std::shared_ptr<const SheetLayout>& tripDefaultLayout();
