/*
 * Turns the joint inventory to and from JSON and works out its joint counts. Reading starts at
 * Inventory::fromJson, which passes nested objects to their own record's fromJson through
 * objectsOf; writing walks the same tree back through toJson. The helpers at the top set the
 * reading rules: some odd values are converted or dropped quietly, while others of the wrong kind
 * throw InventoryFormatError and so end the whole read. Plain fields go through the StockField
 * tables, so both directions share one list of keys. The copyWith and with... methods return
 * changed copies and leave the original as it was.
 */
#include "features/tallies/inventory/inventory.h"

#include "core/utils/json.h"
#include "core/utils/number_or_text.h"
#include "core/utils/uuid.h"
#include "features/datasheets/models/tubular_spec.h"

#include <cmath>

namespace {

// These three tables are indexed by the enum's numeric value when writing, and the index found is
// cast back to the enum when reading. The order must therefore follow the enum's declaration, and
// a changed spelling would no longer match saved files.
const char* const kCountsIn[] = {"location", "all", "none"};
const char* const kInventoryTypes[] = {"drillPipe", "hwdp", "drillCollar", "casing",
                                       "tubing",    "pup",  "accessory",   "other"};
const char* const kActions[] = {"added", "edited",     "removed",      "moved",        "quantity",
                                "total", "fieldAdded", "fieldRenamed", "fieldRemoved", "fieldCounting"};

// The match is exact, case included. The array size is deduced, so a name added to a table is
// searched without a change here; -1 leaves the choice of a fallback to the caller.
template <size_t N>
int indexOf(const char* const (&names)[N], const QString& name) {
  for (size_t i = 0; i < N; ++i)
    if (name == QLatin1String(names[i])) return static_cast<int>(i);
  return -1;
}

// Marked noreturn because callers go on to use the value as the right kind straight after the
// check.
[[noreturn]] void wrongKind(const char* key) {
  throw InventoryFormatError(
      QStringLiteral("The inventory holds a value of the wrong kind under \"%1\".").arg(QLatin1String(key)));
}

// Treats a JSON null like a missing key, so the readers built on this need only one test for
// absence.
const Json* inventoryPresent(const Json& j, const char* key) {
  const Json* v = json::find(j, key);
  return v && !v->is_null() ? v : nullptr;
}

// A text as it stands, another value in its usual text form, absent or null as empty.
QString textFormOf(const Json& j, const char* key) {
  const Json* v = inventoryPresent(j, key);
  if (!v) return {};
  if (v->is_string()) return json::toQ(v->get<std::string>());
  if (v->is_number()) return shortNumber(v->get<double>());
  // Booleans, arrays and objects end up here as their JSON text, so a stored true reads as "true".
  return json::dump(*v);
}

// Stricter than textFormOf: a number here is an error, not converted. The fallback stands in only
// for an absent or null value; a stored empty text is returned as it is.
QString requiredText(const Json& j, const char* key, const QString& fallback) {
  const Json* v = inventoryPresent(j, key);
  if (!v) return fallback;
  if (!v->is_string()) wrongKind(key);
  return json::toQ(v->get<std::string>());
}

// Empty means either absent or a number that inventoryCountOf refuses; only a value that isn't a
// number throws. A stored 12.9 reads as 12.
std::optional<qint64> countAt(const Json& j, const char* key) {
  const Json* v = inventoryPresent(j, key);
  if (!v) return std::nullopt;
  if (!v->is_number()) wrongKind(key);
  return inventoryCountOf(v->get<double>());
}

// A number, or a text that reads as one after trimming; anything else is absent.
std::optional<double> measureAt(const Json& j, const char* key) { return numberOrNumberText(inventoryPresent(j, key)); }

const Json* arrayAt(const Json& j, const char* key) {
  const Json* v = inventoryPresent(j, key);
  if (!v) return nullptr;
  if (!v->is_array()) wrongKind(key);
  return v;
}

const Json* objectAt(const Json& j, const char* key) {
  const Json* v = inventoryPresent(j, key);
  if (!v) return nullptr;
  if (!v->is_object()) wrongKind(key);
  return v;
}

// Entries that aren't objects are skipped without an error, and a null array gives an empty list.
// An exception from an entry's own fromJson still passes through and stops the read.
template <typename T>
QList<T> objectsOf(const Json* array) {
  QList<T> out;
  if (!array) return out;
  for (const Json& e : *array)
    if (e.is_object()) out.append(T::fromJson(e));
  return out;
}

// Leaving out an empty text loses nothing, as textFormOf reads a missing key as empty again.
void putInventoryText(Json& o, const char* key, const QString& v) {
  if (!v.isEmpty()) o[key] = json::str(v);
}
void putReal(Json& o, const char* key, const std::optional<double>& v) {
  if (v) o[key] = *v;
}
void putCount(Json& o, const char* key, const std::optional<qint64>& v) {
  if (v) o[key] = static_cast<long long>(*v);
}

// A run of a record's plain fields in file order: a text (written when not empty), a
// measure or a count (written when set), each written and read the one way, so one list
// serves both directions.
template <class R>
struct StockField {
  // The constructor picked by the member's type sets one of the three member pointers and leaves
  // the others null. putStock and readStock rely on this: they test text, then measure, and take
  // count as what remains.
  const char* key;
  QString R::*text = nullptr;
  std::optional<double> R::*measure = nullptr;
  std::optional<qint64> R::*count = nullptr;
  constexpr StockField(const char* k, QString R::*t) : key(k), text(t) {}
  constexpr StockField(const char* k, std::optional<double> R::*m) : key(k), measure(m) {}
  constexpr StockField(const char* k, std::optional<qint64> R::*c) : key(k), count(c) {}
};

template <class R, size_t N>
void putStock(Json& o, const R& r, const StockField<R> (&fields)[N]) {
  for (const StockField<R>& f : fields) {
    // This tests whether the table entry describes a text member, not whether the record's text is
    // empty; putInventoryText decides that.
    if (f.text) putInventoryText(o, f.key, r.*f.text);
    else if (f.measure) putReal(o, f.key, r.*f.measure);
    else putCount(o, f.key, r.*f.count);
  }
}

// Each listed member is overwritten, so a key missing from the JSON clears it to empty or unset.
template <class R, size_t N>
void readStock(const Json& j, R& r, const StockField<R> (&fields)[N]) {
  for (const StockField<R>& f : fields) {
    if (f.text) r.*f.text = textFormOf(j, f.key);
    else if (f.measure) r.*f.measure = measureAt(j, f.key);
    else r.*f.count = countAt(j, f.key);
  }
}

// An item's fields before its counts by field, and after them.
constexpr StockField<InventoryItem> kItemSizes[] = {
    {"description", &InventoryItem::description}, {"od", &InventoryItem::od},
    {"weight", &InventoryItem::weight},           {"grade", &InventoryItem::grade},
    {"connection", &InventoryItem::connection},   {"range", &InventoryItem::range},
    {"totalAll", &InventoryItem::totalAll},       {"onLocation", &InventoryItem::onLocation}};
constexpr StockField<InventoryItem> kItemPlace[] = {
    {"length", &InventoryItem::length}, {"place", &InventoryItem::place}, {"remarks", &InventoryItem::remarks}};
// A change's fields after its action.
constexpr StockField<InventoryChange> kChangeFields[] = {{"subject", &InventoryChange::subject},
                                                         {"joints", &InventoryChange::joints},
                                                         {"before", &InventoryChange::before},
                                                         {"from", &InventoryChange::from},
                                                         {"to", &InventoryChange::to}};

// An unset v keeps the target. Where the target is itself optional, v is an optional of an
// optional: outer unset keeps the old value, outer set with an empty inner clears it, and both set
// replaces it.
template <typename T>
void take(T& target, const std::optional<T>& v) {
  if (v) target = *v;
}

}  // namespace

QString countsInName(CountsIn v) { return QLatin1String(kCountsIn[static_cast<int>(v)]); }
QString inventoryTypeName(InventoryType v) { return QLatin1String(kInventoryTypes[static_cast<int>(v)]); }
QString inventoryActionName(InventoryAction v) { return QLatin1String(kActions[static_cast<int>(v)]); }

// An unknown or empty name counts as location, so a field whose countsIn is missing adds to both
// totals.
CountsIn countsInOf(const QString& name) {
  const int i = indexOf(kCountsIn, name);
  return i < 0 ? CountsIn::location : static_cast<CountsIn>(i);
}
InventoryType inventoryTypeOf(const QString& name) {
  const int i = indexOf(kInventoryTypes, name);
  return i < 0 ? InventoryType::other : static_cast<InventoryType>(i);
}
// The three category names are accepted when reading, but inventoryActionName gives the field
// names, so such an entry is saved under the new name. An unknown action reads as edited.
InventoryAction inventoryActionOf(const QString& name) {
  if (name == QLatin1String("categoryAdded")) return InventoryAction::fieldAdded;
  if (name == QLatin1String("categoryRenamed")) return InventoryAction::fieldRenamed;
  if (name == QLatin1String("categoryRemoved")) return InventoryAction::fieldRemoved;
  const int i = indexOf(kActions, name);
  return i < 0 ? InventoryAction::edited : static_cast<InventoryAction>(i);
}

QString textForm(CountsIn v) { return QStringLiteral("CountsIn.") + countsInName(v); }
QString textForm(InventoryType v) { return QStringLiteral("InventoryType.") + inventoryTypeName(v); }
QString textForm(InventoryAction v) { return QStringLiteral("InventoryAction.") + inventoryActionName(v); }

// Drops the fraction towards zero, so -3.7 becomes -3; negative counts are let through. The finite
// and range checks must come before the cast, because converting a double that doesn't fit qint64
// is undefined behaviour.
std::optional<qint64> inventoryCountOf(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  const double cut = std::trunc(value);
  if (std::fabs(cut) > static_cast<double>(kMaxInventoryJoints)) return std::nullopt;
  return static_cast<qint64>(cut);
}

QString shortNumber(double v) {
  // Whole numbers go through an integer so that 1000000 prints in full, where the 'g' format could
  // choose an exponent. 5.0 gives "5", while 4.5 falls to the line below and gives "4.5".
  if (std::isfinite(v) && v == std::trunc(v) && std::fabs(v) < 1e15) return QString::number(static_cast<qint64>(v));
  return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

// ---- InventoryField

InventoryField InventoryField::make(const QString& name, CountsIn countsIn, std::optional<QString> id) {
  // A new uuid is made only when no id is passed; an id that is passed is used unchanged.
  return InventoryField{id ? *id : uuid::v4(), name, countsIn};
}

InventoryField InventoryField::fromJson(const Json& j) {
  InventoryField f;
  // An absent or null id becomes the text "null", and a numeric id takes its text form, so 7 is
  // read as "7" and matches the quantity key "7".
  f.id = inventoryPresent(j, "id") ? textFormOf(j, "id") : QStringLiteral("null");
  f.name = textFormOf(j, "name");
  f.countsIn = countsInOf(requiredText(j, "countsIn", {}));
  return f;
}

Json InventoryField::toJson() const {
  Json o = Json::object();
  o["id"] = json::str(id);
  o["name"] = json::str(name);
  o["countsIn"] = json::str(countsInName(countsIn));
  return o;
}

// ---- InventoryItem

InventoryItem InventoryItem::make(InventoryType type) {
  InventoryItem i;
  i.key = uuid::v4();
  i.type = type;
  return i;
}

InventoryItem InventoryItem::fromJson(const Json& j) {
  InventoryItem i;
  i.key = requiredText(j, "key", {});
  // Tests for presence, not emptiness, so a stored empty key stays empty. An item saved without a
  // key gets a different one at each read until it is written back.
  if (!inventoryPresent(j, "key")) i.key = uuid::v4();
  i.type = inventoryTypeOf(requiredText(j, "type", {}));
  readStock(j, i, kItemSizes);
  if (const Json* q = objectAt(j, "quantities"))
    for (auto it = q->begin(); it != q->end(); ++it) {
      // One unusable count is skipped and the rest of the item is kept, unlike a "quantities"
      // value that isn't an object, which throws.
      if (!it.value().is_number()) continue;
      if (const auto n = inventoryCountOf(it.value().get<double>())) i.quantities.set(json::toQ(it.key()), *n);
    }
  if (const Json* n = objectAt(j, "notes"))
    for (auto it = n->begin(); it != n->end(); ++it) {
      // textFormOf looks a value up by key, so the note is wrapped in a small object to get the
      // same conversion. Null and blank notes are dropped; others keep their outer spaces.
      const Json holder = Json{{"v", it.value()}};
      const QString text = textFormOf(holder, "v");
      if (!text.trimmed().isEmpty()) i.notes.set(json::toQ(it.key()), text);
    }
  // Older files: one count as the field id and its joints.
  const QString categoryId = requiredText(j, "categoryId", {});
  // Read even when quantities were found, so a "joints" value that isn't a number throws in either
  // case.
  const std::optional<qint64> joints = countAt(j, "joints");
  // Used only if no count was taken from "quantities". With categoryId "yard" and joints 12, the
  // item gets the quantity 12 under "yard". toJson writes just the "quantities" form.
  if (i.quantities.isEmpty() && inventoryPresent(j, "categoryId") && joints && *joints > 0)
    i.quantities.set(categoryId, *joints);
  readStock(j, i, kItemPlace);
  return i;
}

Json InventoryItem::toJson() const {
  Json o = Json::object();
  o["key"] = json::str(key);
  o["type"] = json::str(inventoryTypeName(type));
  putStock(o, *this, kItemSizes);
  if (!quantities.isEmpty()) {
    Json q = Json::object();
    for (const auto& [id, n] : quantities.entries) q[json::toStd(id)] = static_cast<long long>(n);
    o["quantities"] = q;
  }
  if (!notes.isEmpty()) {
    Json q = Json::object();
    for (const auto& [id, t] : notes.entries) q[json::toStd(id)] = json::str(t);
    o["notes"] = q;
  }
  putStock(o, *this, kItemPlace);
  return o;
}

// A field with no entry counts as 0, which is why withQuantity can drop zero entries without
// changing a sum.
qint64 InventoryItem::quantity(const QString& fieldId) const {
  const qint64* n = quantities.find(fieldId);
  return n ? *n : 0;
}

// A location field adds to both sums, an all field only to the overall one, and a none field to
// neither. Quantities of 10, 5 and 3 in such fields give all 15 and location 10. Quantities whose
// id isn't in the given fields are left out.
JointTotals InventoryItem::breakdown(const QList<InventoryField>& fields) const {
  JointTotals t;
  for (const InventoryField& f : fields) {
    const qint64 n = quantity(f.id);
    if (f.countsIn == CountsIn::location) {
      t.all += n;
      t.location += n;
    } else if (f.countsIn == CountsIn::all) {
      t.all += n;
    }
  }
  return t;
}

// An entered total wins over the sum, each side on its own. With sums of 15 and 10 and onLocation
// set to 8, the result is 15 and 8. An entered 0 counts as set.
JointTotals InventoryItem::totals(const QList<InventoryField>& fields) const {
  const JointTotals b = breakdown(fields);
  return JointTotals{totalAll.value_or(b.all), onLocation.value_or(b.location)};
}

// Compares with the sums from breakdown, not with totals, which would already hold the entered
// values. A total that isn't set can't mismatch.
bool InventoryItem::mismatch(const QList<InventoryField>& fields) const {
  const JointTotals b = breakdown(fields);
  return (onLocation && *onLocation != b.location) || (totalAll && *totalAll != b.all);
}

// A description that isn't blank is used alone. Otherwise the known sizes are joined: od 5 and
// weight 19.5 give 5" 19.5#. With nothing filled in the label is empty, so callers must allow for
// that.
QString InventoryItem::label() const {
  const QString d = description.trimmed();
  if (!d.isEmpty()) return d;
  QStringList parts;
  if (od) parts << shortNumber(*od) + QLatin1Char('"');
  if (weight) parts << shortNumber(*weight) + QLatin1Char('#');
  if (!grade.isEmpty()) parts << TubularSpec::gradeName(grade);
  if (!connection.isEmpty()) parts << connection;
  return parts.join(QLatin1Char(' '));
}

InventoryItem InventoryItem::withQuantity(const QString& fieldId, qint64 joints) const {
  InventoryItem out = *this;
  out.quantities.set(fieldId, joints);
  // Setting 0 is how a field's count is removed. The sweep covers the whole map, so zero entries
  // read from a file go too; negative counts stay.
  out.quantities.entries.removeIf([](const auto& e) { return e.second == 0; });
  return out;
}

InventoryItem InventoryItem::withNote(const QString& fieldId, const QString& text) const {
  InventoryItem out = *this;
  // Trimming first makes a note of only spaces empty, so the next line removes it.
  out.notes.set(fieldId, text.trimmed());
  out.notes.entries.removeIf([](const auto& e) { return e.second.isEmpty(); });
  return out;
}

// The key isn't among the values taken from c, so the copy still stands for the same item.
InventoryItem InventoryItem::copyWith(const Changes& c) const {
  InventoryItem o = *this;
  take(o.type, c.type);
  take(o.description, c.description);
  take(o.od, c.od);
  take(o.weight, c.weight);
  take(o.grade, c.grade);
  take(o.connection, c.connection);
  take(o.range, c.range);
  take(o.totalAll, c.totalAll);
  take(o.onLocation, c.onLocation);
  take(o.quantities, c.quantities);
  take(o.notes, c.notes);
  take(o.length, c.length);
  take(o.place, c.place);
  take(o.remarks, c.remarks);
  return o;
}

// ---- log

InventoryChange InventoryChange::fromJson(const Json& j) {
  InventoryChange c;
  c.action = inventoryActionOf(requiredText(j, "action", {}));
  readStock(j, c, kChangeFields);
  return c;
}

Json InventoryChange::toJson() const {
  Json o = Json::object();
  o["action"] = json::str(inventoryActionName(action));
  putStock(o, *this, kChangeFields);
  return o;
}

InventoryLogEntry InventoryLogEntry::fromJson(const Json& j) {
  InventoryLogEntry e;
  const QString at = textFormOf(j, "at");
  e.at = QDateTime::fromString(at, Qt::ISODateWithMs);
  if (!e.at.isValid()) e.at = QDateTime::fromString(at, Qt::ISODate);
  // A time that can't be read gets a fixed date, so the entry keeps its comment and changes. The
  // next save writes that date out as the entry's time.
  if (!e.at.isValid()) e.at = QDateTime(QDate(2000, 1, 1), QTime(0, 0), Qt::LocalTime);
  e.comment = textFormOf(j, "comment");
  e.changes = objectsOf<InventoryChange>(arrayAt(j, "changes"));
  return e;
}

Json InventoryLogEntry::toJson() const {
  Json o = Json::object();
  // A local time with milliseconds, as in 2000-01-01T00:00:00.000, is 23 characters long; the cut
  // keeps out anything after that, such as a zone offset.
  o["at"] = json::str(at.toLocalTime().toString(Qt::ISODateWithMs).left(23));
  o["comment"] = json::str(comment);
  Json list = Json::array();
  for (const InventoryChange& c : changes) list.push_back(c.toJson());
  o["changes"] = list;
  return o;
}

// ---- Inventory

Inventory Inventory::fromJson(const Json& j) {
  if (!j.is_object()) throw InventoryFormatError(QStringLiteral("The inventory is not a JSON object."));
  Inventory inv;
  inv.title = textFormOf(j, "title");
  inv.location = textFormOf(j, "location");
  const Json* fields = arrayAt(j, "fields");
  // "categories" is consulted only when "fields" is absent or null; an empty "fields" array is
  // present and so wins.
  if (!fields) fields = arrayAt(j, "categories");
  inv.fields = objectsOf<InventoryField>(fields);
  inv.items = objectsOf<InventoryItem>(arrayAt(j, "items"));
  inv.log = objectsOf<InventoryLogEntry>(arrayAt(j, "log"));
  return inv;
}

Json Inventory::toJson() const {
  Json o = Json::object();
  // fromJson doesn't read this number; it goes by the keys it finds.
  o["version"] = 2;
  putInventoryText(o, "title", title);
  putInventoryText(o, "location", location);
  Json f = Json::array();
  for (const InventoryField& x : fields) f.push_back(x.toJson());
  o["fields"] = f;
  Json i = Json::array();
  for (const InventoryItem& x : items) i.push_back(x.toJson());
  o["items"] = i;
  Json l = Json::array();
  for (const InventoryLogEntry& x : log) l.push_back(x.toJson());
  o["log"] = l;
  return o;
}

// The pointer leads into this inventory's own list, so it must not be kept once fields changes or
// the inventory is gone. If an id occurs twice, the first field is returned.
const InventoryField* Inventory::field(const QString& id) const {
  for (const InventoryField& f : fields)
    if (f.id == id) return &f;
  return nullptr;
}

// Fields or a location alone don't count as data; a title of only spaces doesn't either.
bool Inventory::hasData() const { return !items.isEmpty() || !title.trimmed().isEmpty() || !log.isEmpty(); }

// A list given in c replaces the old one whole; nothing is merged, and no log entry is added here.
Inventory Inventory::copyWith(const Changes& c) const {
  Inventory o = *this;
  take(o.title, c.title);
  take(o.location, c.location);
  take(o.fields, c.fields);
  take(o.items, c.items);
  take(o.log, c.log);
  return o;
}
