#include "features/trip_sheet/models/trip_models.h"

#include "features/trip_sheet/models/trip_json_reader.h"

#include "core/runtime/clock.h"
#include "core/utils/json.h"
#include "core/utils/uuid.h"

#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <array>
#include <cmath>

namespace {

template <class E, size_t N>
struct Names {
  std::array<const char*, N> names;
  // A value outside the enum (a cast from a number no member has) names nothing.
  QString of(E v) const {
    const auto i = static_cast<size_t>(v);
    return i < N ? QString::fromLatin1(names[i]) : QString();
  }
  std::optional<E> find(const QString& name) const {
    for (size_t i = 0; i < N; ++i)
      if (name == QLatin1String(names[i])) return static_cast<E>(i);
    return std::nullopt;
  }
};

const Names<TripJobType, 7> kJobNames{{"pooh", "rih", "wiper", "casing", "liner", "tubing", "stripping"}};
const Names<TripDirection, 2> kDirNames{{"pooh", "rih"}};
const Names<TripMode, 2> kModeNames{{"dry", "wet"}};
const Names<TripUnit, 3> kUnitNames{{"stand", "joint", "tool"}};
const Names<TripComponentKind, 7> kKindNames{{"drillPipe", "hwdp", "collar", "bha", "casing", "tubing", "other"}};
const Names<TripStatus, 6> kStatusNames{{"baseline", "ok", "losses", "gainSwab", "noReading", "notKnown"}};
const Names<TripProblem, 3> kProblemNames{{"noSize", "noId", "noDisplacement"}};

const Names<TripJobType, 7>& namesOf(TripJobType*) { return kJobNames; }
const Names<TripDirection, 2>& namesOf(TripDirection*) { return kDirNames; }
const Names<TripMode, 2>& namesOf(TripMode*) { return kModeNames; }
const Names<TripUnit, 3>& namesOf(TripUnit*) { return kUnitNames; }
const Names<TripComponentKind, 7>& namesOf(TripComponentKind*) { return kKindNames; }
const Names<TripStatus, 6>& namesOf(TripStatus*) { return kStatusNames; }
const Names<TripProblem, 3>& namesOf(TripProblem*) { return kProblemNames; }

// ---- strict readers: a missing key or null gives the default, another kind fails ----

constexpr TripJsonReader modelRd{"trip sheet"};
template <class E>
E modelEnumOr(const Json& j, const char* key, E fallback) {
  const Json* v = json::find(j, key);
  if (!v || !v->is_string()) return fallback;
  return tripByName<E>(json::toQ(v->get<std::string>())).value_or(fallback);
}

// None when missing or null; the fallback for a value that names no member.
template <class E>
std::optional<E> optEnum(const Json& j, const char* key, E fallback) {
  const Json* v = json::find(j, key);
  if (!v || v->is_null()) return std::nullopt;
  if (!v->is_string()) return fallback;
  return tripByName<E>(json::toQ(v->get<std::string>())).value_or(fallback);
}

bool isTrue(const Json& j, const char* key) {
  const Json* v = json::find(j, key);
  return v && v->is_boolean() && v->get<bool>();
}

const Json* modelList(const Json& j, const char* record, const char* key) {
  const Json* v = json::find(j, key);
  if (!v || v->is_null()) return nullptr;
  if (!v->is_array()) modelRd.wrongKind(record, key, "a list");
  return v;
}

void needMap(const Json& item, const char* record, const char* key) {
  if (!item.is_object()) modelRd.wrongKind(record, key, "a list of records");
}

std::optional<IsoStamp> modelStamp(const Json& j, const char* key) {
  const Json* v = json::find(j, key);
  if (!v || !v->is_string()) return std::nullopt;
  const IsoStamp s = IsoStamp::parse(json::toQ(v->get<std::string>()));
  if (!s.isValid()) return std::nullopt;
  return s;
}

QString textForm(const Json& v) {
  if (v.is_string()) return json::toQ(v.get<std::string>());
  return json::toQ(v.dump());
}

Json modelOptNumber(const std::optional<double>& v) { return v ? Json(*v) : Json(nullptr); }

std::optional<double> finiteOr(std::optional<double> v) {
  if (v && !std::isfinite(*v)) return std::nullopt;
  return v;
}

// A figure that is not finite (an overflow, a reading typed as 1e400) cannot be stored:
// it counts as absent, or as 0 where the field always has a value.
void finiteOnly(std::optional<double>& v) { v = finiteOr(v); }
void finiteOnly(double& v) {
  if (!std::isfinite(v)) v = 0;
}

void sanitize(TripComponent& c) {
  for (double* v : {&c.od, &c.innerDiameter, &c.steelDisplacement, &c.closedEndDisplacement, &c.length, &c.unitLength})
    finiteOnly(*v);
  finiteOnly(c.weight);
  for (double& v : c.unitLengths) finiteOnly(v);
}

void sanitize(TripRow& r) {
  finiteOnly(r.bitDepth);
  finiteOnly(r.tripTank);
  finiteOnly(r.refill);
}

void sanitize(TripDocument& d) {
  for (auto* v : {&d.shoeDepth, &d.mudWeight, &d.startDepth, &d.endDepth}) finiteOnly(*v);
}

}  // namespace

template <class E>
std::optional<E> tripByName(const QString& name) {
  return namesOf(static_cast<E*>(nullptr)).find(name);
}
template std::optional<TripJobType> tripByName<TripJobType>(const QString&);
template std::optional<TripDirection> tripByName<TripDirection>(const QString&);
template std::optional<TripMode> tripByName<TripMode>(const QString&);
template std::optional<TripUnit> tripByName<TripUnit>(const QString&);
template std::optional<TripComponentKind> tripByName<TripComponentKind>(const QString&);
template std::optional<TripStatus> tripByName<TripStatus>(const QString&);
template std::optional<TripProblem> tripByName<TripProblem>(const QString&);

QString tripName(TripJobType v) { return kJobNames.of(v); }
QString tripName(TripDirection v) { return kDirNames.of(v); }
QString tripName(TripMode v) { return kModeNames.of(v); }
QString tripName(TripUnit v) { return kUnitNames.of(v); }
QString tripName(TripComponentKind v) { return kKindNames.of(v); }
QString tripName(TripStatus v) { return kStatusNames.of(v); }
QString tripName(TripProblem v) { return kProblemNames.of(v); }

double tripRound3(double feet) { return std::round(feet * 1000.0) / 1000.0; }

// ---- TripTextMap ----

const QString* TripTextMap::find(const QString& key) const {
  for (const auto& [k, v] : entries_)
    if (k == key) return &v;
  return nullptr;
}

TripTextMap TripTextMap::with(const QString& key, const QString& value) const {
  TripTextMap out = *this;
  for (auto& [k, v] : out.entries_)
    if (k == key) {
      v = value;
      return out;
    }
  out.entries_.emplace_back(key, value);
  return out;
}

TripTextMap TripTextMap::without(const QString& key) const {
  TripTextMap out;
  for (const auto& e : entries_)
    if (e.first != key) out.entries_.push_back(e);
  return out;
}

Json TripTextMap::toJson() const {
  Json j = Json::object();
  for (const auto& [k, v] : entries_) j[json::toStd(k)] = json::str(v);
  return j;
}

TripTextMap TripTextMap::fromJson(const Json* v) {
  TripTextMap out;
  if (!v || !v->is_object()) return out;
  for (auto it = v->begin(); it != v->end(); ++it) out.entries_.emplace_back(json::toQ(it.key()), textForm(it.value()));
  return out;
}

// ---- TripTank ----

QString TripTank::newId() {
  static long long last = 0;
  long long micros = Clock::instance().now().toMSecsSinceEpoch() * 1000;
  if (micros <= last) micros = last + 1;
  last = micros;
  return QStringLiteral("tank_") + QString::number(micros);
}

TripTank TripTank::make(const QString& name, std::optional<QString> id) {
  TripTank t;
  t.id = id ? *id : newId();
  t.name = name;
  return t;
}

TripTank TripTank::stored(std::optional<double> capacity, std::optional<double> emptyLimit,
                          std::optional<double> fullLimit, std::optional<QString> id, const QString& name) {
  TripTank t = make(name, std::move(id));
  const bool oldDefaults = capacity == 50.0 && emptyLimit == 2.0 && fullLimit == 48.0;
  if (!oldDefaults) {
    t.capacity = capacity;
    t.emptyLimit = emptyLimit;
    t.fullLimit = fullLimit;
  }
  return t;
}

TripTank TripTank::withLimits(std::optional<double> capacity_, std::optional<double> emptyLimit_,
                              std::optional<double> fullLimit_, std::optional<QString> name_) const {
  TripTank t = *this;
  t.capacity = capacity_;
  t.emptyLimit = emptyLimit_;
  t.fullLimit = fullLimit_;
  if (name_) t.name = *name_;
  return t;
}

Json TripTank::toJson() const {
  Json j = Json::object();
  j["id"] = json::str(id);
  j["name"] = json::str(name);
  if (capacity) j["capacity"] = *capacity;
  if (emptyLimit) j["emptyLimit"] = *emptyLimit;
  if (fullLimit) j["fullLimit"] = *fullLimit;
  return j;
}

TripTank TripTank::fromJson(const Json& j) {
  const auto id = modelRd.optText(j, "tank", "id");
  const QString name = modelRd.text(j, "tank", "name", QStringLiteral("Trip Tank"));
  const auto cap = modelRd.real(j, "tank", "capacity");
  const auto empty = modelRd.real(j, "tank", "emptyLimit");
  const auto full = modelRd.real(j, "tank", "fullLimit");
  return stored(cap, empty, full, id, name);
}

// ---- TripColumn ----

Json TripColumn::toJson() const {
  Json j = Json::object();
  j["id"] = json::str(id);
  if (!title.isEmpty()) j["title"] = json::str(title);
  if (!formula.isEmpty()) j["formula"] = json::str(formula);
  return j;
}

TripColumn TripColumn::fromJson(const Json& j) {
  TripColumn c;
  const Json* id = json::find(j, "id");
  c.id = id && !id->is_null() ? textForm(*id) : QString();
  c.title = modelRd.text(j, "column", "title");
  c.formula = modelRd.text(j, "column", "formula");
  return c;
}

// ---- kinds ----

TripComponentKind TripComponentKindDefaults::guess(const QString& name) {
  const QString n = name.toLower();
  if (n.contains(QLatin1String("hwdp")) || n.contains(QLatin1String("heavy"))) return TripComponentKind::hwdp;
  if (n.contains(QLatin1String("tbg"))) return TripComponentKind::tubing;
  if (n.contains(QLatin1String("tubing")) && !n.contains(QLatin1String("casing"))) return TripComponentKind::tubing;
  if (n.contains(QLatin1String("csg")) || n.contains(QLatin1String("casing")) || n.contains(QLatin1String("liner")))
    return TripComponentKind::casing;
  if (n.contains(QLatin1String("collar"))) return TripComponentKind::collar;
  static const QRegularExpression dc(QStringLiteral("(?<![A-Za-z0-9_])dc(?![A-Za-z0-9_])"));
  if (dc.match(n).hasMatch()) return TripComponentKind::collar;
  for (const char* w : {"bha", "mwd", "motor", "core", "jar", "overshot"})
    if (n.contains(QLatin1String(w))) return TripComponentKind::bha;
  if (n.contains(QLatin1String("dp")) || n.contains(QLatin1String("drill pipe"))) return TripComponentKind::drillPipe;
  return TripComponentKind::other;
}

int TripComponentKindDefaults::rowUnits(TripComponentKind kind) {
  switch (kind) {
    case TripComponentKind::drillPipe: return 5;
    case TripComponentKind::hwdp: return 3;
    case TripComponentKind::casing:
    case TripComponentKind::tubing: return 5;
    default: return 1;
  }
}

TripUnit TripComponentKindDefaults::unit(TripComponentKind kind) {
  return kind == TripComponentKind::casing || kind == TripComponentKind::tubing ? TripUnit::joint : TripUnit::stand;
}

// ---- TripComponent ----

double TripComponent::closedEndFrom(double steel, double innerDiameter) {
  return steel + innerDiameter * innerDiameter / 1029.4;
}

TripComponent TripComponent::ofKind(const QString& name, TripComponentKind kind, double steel, double unitLength) {
  TripComponent c;
  c.name = name;
  c.kind = kind;
  c.steelDisplacement = steel;
  c.closedEndDisplacement = closedEndFrom(steel, 0);
  c.unit = TripComponentKindDefaults::unit(kind);
  c.rowUnits = TripComponentKindDefaults::rowUnits(kind);
  c.unitLength = unitLength;
  return c;
}

TripComponentP TripComponent::make(TripComponent c) {
  if (c.id.isEmpty()) c.id = uuid::v4();
  sanitize(c);
  c.closedEndKnown = c.closedEndKnown && c.steelKnown;
  return std::make_shared<const TripComponent>(std::move(c));
}

TripComponentP TripComponent::with(const std::function<void(TripComponent&)>& change) const {
  TripComponent c = *this;
  change(c);
  c.id = id;
  c.kind = kind;
  c.innerDiameter = innerDiameter;
  c.weight = weight;
  c.source = source;
  c.closedEndKnown = c.closedEndKnown && c.steelKnown;
  sanitize(c);
  return std::make_shared<const TripComponent>(std::move(c));
}

TripUnit TripComponent::unitAt(int piece) const {
  return piece >= 0 && piece < static_cast<int>(unitKinds.size()) ? unitKinds[static_cast<size_t>(piece)] : unit;
}

std::vector<std::pair<TripUnit, int>> TripComponent::unitCounts() const {
  std::vector<std::pair<TripUnit, int>> out;
  for (int i = 0; i < static_cast<int>(unitLengths.size()); ++i) {
    const TripUnit u = unitAt(i);
    auto it = std::find_if(out.begin(), out.end(), [u](const auto& e) { return e.first == u; });
    if (it == out.end()) out.emplace_back(u, 1);
    else ++it->second;
  }
  return out;
}

std::vector<TripProblem> TripComponent::problems() const {
  std::vector<TripProblem> out;
  if (!(od > 0)) out.push_back(TripProblem::noSize);
  if (!steelKnown) out.push_back(TripProblem::noDisplacement);
  if (steelKnown && !closedEndKnown) out.push_back(TripProblem::noId);
  return out;
}

Json TripComponent::toJson() const {
  Json j = Json::object();
  j["id"] = json::str(id);
  j["name"] = json::str(name);
  j["kind"] = json::str(tripName(kind));
  j["od"] = od;
  j["id_in"] = innerDiameter;
  j["weight"] = modelOptNumber(weight);
  j["steel"] = steelDisplacement;
  j["closed_end"] = closedEndDisplacement;
  j["length"] = length;
  j["unit"] = json::str(tripName(unit));
  j["unit_length"] = unitLength;
  j["row_units"] = rowUnits;
  if (!unitLengths.empty()) {
    Json a = Json::array();
    for (double v : unitLengths) a.push_back(v);
    j["unit_lengths"] = std::move(a);
  }
  if (!unitKinds.empty()) {
    Json a = Json::array();
    for (TripUnit u : unitKinds) a.push_back(json::toStd(tripName(u)));
    j["unit_kinds"] = std::move(a);
  }
  if (!source.isEmpty()) j["source"] = json::str(source);
  if (!steelKnown) j["steel_unknown"] = true;
  if (steelKnown && !closedEndKnown) j["closed_end_unknown"] = true;
  return j;
}

TripComponentP TripComponent::fromJson(const Json& j) {
  const char* r = "component";
  TripComponent c;
  c.id = modelRd.optText(j, r, "id").value_or(QString());
  c.name = modelRd.text(j, r, "name");
  c.kind = modelEnumOr(j, "kind", TripComponentKind::other);
  c.od = modelRd.real(j, r, "od").value_or(0);
  c.innerDiameter = modelRd.real(j, r, "id_in").value_or(0);
  c.weight = modelRd.real(j, r, "weight");
  c.steelDisplacement = modelRd.real(j, r, "steel").value_or(0);
  const auto closed = modelRd.real(j, r, "closed_end");
  c.closedEndDisplacement = closed ? *closed : closedEndFrom(c.steelDisplacement, c.innerDiameter);
  c.length = modelRd.real(j, r, "length").value_or(0);
  const TripUnit kindUnit = TripComponentKindDefaults::unit(c.kind);
  c.unit = modelEnumOr(j, "unit", kindUnit);
  c.unitLength = modelRd.real(j, r, "unit_length").value_or(0);
  c.rowUnits = modelRd.whole(j, r, "row_units").value_or(TripComponentKindDefaults::rowUnits(c.kind));
  if (const Json* l = modelList(j, r, "unit_lengths")) {
    c.unitLengths.reserve(l->size());
    for (const auto& v : *l) {
      if (!v.is_number()) modelRd.wrongKind(r, "unit_lengths", "a list of numbers");
      const double d = v.get<double>();
      c.unitLengths.push_back(std::isfinite(d) ? d : 0);
    }
  }
  if (const Json* l = modelList(j, r, "unit_kinds")) {
    c.unitKinds.reserve(l->size());
    for (const auto& v : *l)
      c.unitKinds.push_back(v.is_string() ? tripByName<TripUnit>(json::toQ(v.get<std::string>())).value_or(kindUnit)
                                          : kindUnit);
  }
  c.source = modelRd.text(j, r, "source");
  c.steelKnown = !isTrue(j, "steel_unknown");
  c.closedEndKnown = c.steelKnown && !isTrue(j, "closed_end_unknown");
  return make(std::move(c));
}

// ---- TripRow ----

TripRowP TripRow::make(TripRow r) {
  if (r.id.isEmpty()) r.id = uuid::v4();
  sanitize(r);
  return std::make_shared<const TripRow>(std::move(r));
}

TripRowP TripRow::with(const std::function<void(TripRow&)>& change) const {
  TripRow r = *this;
  change(r);
  r.id = id;
  sanitize(r);
  return std::make_shared<const TripRow>(std::move(r));
}

Json TripRow::toJson() const {
  Json j = Json::object();
  j["id"] = json::str(id);
  if (time) j["time"] = json::str(time->toIso());
  j["dir"] = json::str(tripName(direction));
  if (componentId) j["comp"] = json::str(*componentId);
  j["mode"] = json::str(tripName(mode));
  j["depth"] = modelOptNumber(finiteOr(bitDepth));
  if (units) j["units"] = *units;
  if (unit) j["unit"] = json::str(tripName(*unit));
  j["tt"] = modelOptNumber(finiteOr(tripTank));
  if (refill != 0 && std::isfinite(refill)) j["refill"] = refill;
  if (!flowCheck.isEmpty()) j["flow"] = json::str(flowCheck);
  if (!remarks.isEmpty()) j["remarks"] = json::str(remarks);
  if (!custom.empty()) j["custom"] = custom.toJson();
  if (!overrides.empty()) j["over"] = overrides.toJson();
  return j;
}

TripRowP TripRow::fromJson(const Json& j) {
  const char* r = "row";
  TripRow row;
  row.id = modelRd.optText(j, r, "id").value_or(QString());
  row.time = modelStamp(j, "time");
  row.direction = modelEnumOr(j, "dir", TripDirection::pooh);
  row.componentId = modelRd.optText(j, r, "comp");
  row.mode = modelEnumOr(j, "mode", TripMode::dry);
  row.bitDepth = modelRd.real(j, r, "depth");
  row.units = modelRd.whole(j, r, "units");
  row.unit = optEnum(j, "unit", TripUnit::stand);
  row.tripTank = modelRd.real(j, r, "tt");
  row.refill = modelRd.real(j, r, "refill").value_or(0);
  row.flowCheck = modelRd.text(j, r, "flow");
  row.remarks = modelRd.text(j, r, "remarks");
  row.custom = TripTextMap::fromJson(json::find(j, "custom"));
  row.overrides = TripTextMap::fromJson(json::find(j, "over"));
  return make(std::move(row));
}

// ---- TripDocument ----

const std::shared_ptr<const SheetLayout>& tripDefaultLayout() {
  static const std::shared_ptr<const SheetLayout> layout = std::make_shared<const SheetLayout>();
  return layout;
}

namespace {

FixedList<TripTank> uniqueTanks(const FixedList<TripTank>& tanks) {
  if (tanks.empty())
    return FixedList<TripTank>({TripTank::make(QStringLiteral("Trip Tank"), QStringLiteral("tank_1"))});
  QSet<QString> seen;
  bool clash = false;
  for (const auto& t : tanks) {
    if (seen.contains(t.id)) clash = true;
    seen.insert(t.id);
  }
  if (!clash) return tanks;
  // A later tank whose id is already taken gets the first free suffix, so that every
  // tank can be told apart (the first version stamped tanks from a millisecond clock).
  std::vector<TripTank> out;
  QSet<QString> used;
  for (TripTank t : tanks) {
    if (used.contains(t.id)) {
      int n = 2;
      while (used.contains(t.id + QStringLiteral("_") + QString::number(n)) ||
             seen.contains(t.id + QStringLiteral("_") + QString::number(n)))
        ++n;
      t.id += QStringLiteral("_") + QString::number(n);
    }
    used.insert(t.id);
    out.push_back(std::move(t));
  }
  return FixedList<TripTank>(std::move(out));
}

bool usableTolerance(double t) { return std::isfinite(t) && t >= 0; }

}  // namespace

TripDocumentP TripDocument::make(TripDocument d) {
  if (d.id.isEmpty()) d.id = uuid::v4();
  if (!d.createdAt.isValid()) d.createdAt = IsoStamp::now();
  if (!d.modifiedAt.isValid()) d.modifiedAt = IsoStamp::now();
  if (!usableTolerance(d.tolerance)) d.tolerance = kDefaultTolerance;
  if (!d.layout) d.layout = tripDefaultLayout();
  sanitize(d);
  d.tripTanks = uniqueTanks(d.tripTanks);
  return std::make_shared<const TripDocument>(std::move(d));
}

TripDocumentP TripDocument::with(const std::function<void(TripDocument&)>& change) const {
  TripDocument d = *this;
  d.modifiedAt = IsoStamp::now();
  change(d);
  d.id = id;
  d.createdAt = createdAt;
  d.recalculatedFrom = recalculatedFrom;
  if (!usableTolerance(d.tolerance)) d.tolerance = tolerance;
  if (!d.layout) d.layout = tripDefaultLayout();
  sanitize(d);
  if (!d.tripTanks.sameAs(tripTanks)) d.tripTanks = uniqueTanks(d.tripTanks);
  return std::make_shared<const TripDocument>(std::move(d));
}

TripDirection TripDocument::startDirection() const {
  if (!rows.empty()) return rows.front()->direction;
  if (firstDirection) return *firstDirection;
  return jobType == TripJobType::pooh || jobType == TripJobType::wiper ? TripDirection::pooh : TripDirection::rih;
}

TripMode TripDocument::startMode() const {
  if (!rows.empty()) return rows.front()->mode;
  if (firstMode) return *firstMode;
  return jobType == TripJobType::casing || jobType == TripJobType::liner || jobType == TripJobType::stripping
             ? TripMode::wet
             : TripMode::dry;
}

const TripTank& TripDocument::activeTripTank() const {
  if (activeTripTankId)
    for (const auto& t : tripTanks)
      if (t.id == *activeTripTankId) return t;
  return tripTanks.front();
}

TripComponentP TripDocument::componentById(const std::optional<QString>& cid) const {
  if (!cid) return nullptr;
  for (const auto& c : components)
    if (c->id == *cid) return c;
  return nullptr;
}

int TripDocument::componentIndex(const QString& cid) const {
  for (int i = 0; i < components.size(); ++i)
    if (components[i]->id == cid) return i;
  return -1;
}

std::optional<QString> TripDocument::sourceString() const {
  for (const auto& c : components)
    if (c->source.startsWith(QLatin1String("tally:")) && c->source.size() > 6) return c->source.mid(6);
  return std::nullopt;
}

Json TripDocument::toJson() const {
  Json j = Json::object();
  j["v"] = 2;
  j["id"] = json::str(id);
  j["sheetName"] = docread::optTextJson(sheetName);
  j["isSaved"] = isSaved;
  j["createdAt"] = json::str(createdAt.toIso());
  j["modifiedAt"] = json::str(modifiedAt.toIso());
  j["wellName"] = json::str(wellName);
  j["rigName"] = json::str(rigName);
  j["country"] = json::str(country);
  j["date"] = json::str(date);
  j["comments"] = json::str(comments);
  j["jobType"] = json::str(tripName(jobType));
  j["reason"] = json::str(reason);
  j["holeSize"] = json::str(holeSize);
  j["lastCasing"] = json::str(lastCasing);
  j["shoeDepth"] = modelOptNumber(finiteOr(shoeDepth));
  j["mudType"] = json::str(mudType);
  j["mudWeight"] = modelOptNumber(finiteOr(mudWeight));
  j["startDepth"] = modelOptNumber(finiteOr(startDepth));
  j["endDepth"] = modelOptNumber(finiteOr(endDepth));
  j["slug"] = json::str(slug);
  j["tolerance"] = tolerance;
  j["driller"] = json::str(driller);
  j["toolpusher"] = json::str(toolpusher);
  j["openHoleUnits"] = openHoleUnits ? Json(*openHoleUnits) : Json(nullptr);
  if (firstDirection) j["firstDirection"] = json::str(tripName(*firstDirection));
  if (firstMode) j["firstMode"] = json::str(tripName(*firstMode));
  Json comps = Json::array();
  for (const auto& c : components) comps.push_back(c->toJson());
  j["components"] = std::move(comps);
  Json rs = Json::array();
  for (const auto& r : rows) rs.push_back(r->toJson());
  j["rows"] = std::move(rs);
  Json tanks = Json::array();
  for (const auto& t : tripTanks) tanks.push_back(t.toJson());
  j["tripTanks"] = std::move(tanks);
  j["activeTripTankId"] = docread::optTextJson(activeTripTankId);
  if (recalculatedFrom) j["recalculatedFrom"] = json::str(*recalculatedFrom);
  if (layout && !layout->isDefault()) j["layout"] = layout->toJson();
  if (!columns.empty()) {
    Json cs = Json::array();
    for (const auto& c : columns) cs.push_back(c.toJson());
    j["columns"] = std::move(cs);
  }
  if (wholeString) j["wholeString"] = true;
  if (entryMore) j["entryMore"] = true;
  if (oldImport) j["oldImport"] = true;
  return j;
}

TripDocumentP TripDocument::fromJson(const Json& j) {
  const char* r = "field";
  if (!j.is_object()) throw TripReadError("A trip sheet record must be a map.");
  TripDocument d;
  d.id = modelRd.optText(j, r, "id").value_or(QString());
  d.sheetName = modelRd.optText(j, r, "sheetName");
  bool saved = true;
  if (!docread::flag(j, "isSaved", saved, true)) modelRd.wrongKind(r, "isSaved", "true or false");
  d.isSaved = saved;
  d.createdAt = modelStamp(j, "createdAt").value_or(IsoStamp());
  d.modifiedAt = modelStamp(j, "modifiedAt").value_or(IsoStamp());
  d.wellName = modelRd.text(j, r, "wellName");
  d.rigName = modelRd.text(j, r, "rigName");
  d.country = modelRd.text(j, r, "country");
  d.date = modelRd.text(j, r, "date");
  d.comments = modelRd.text(j, r, "comments");
  d.jobType = modelEnumOr(j, "jobType", TripJobType::pooh);
  d.reason = modelRd.text(j, r, "reason");
  d.holeSize = modelRd.text(j, r, "holeSize");
  d.lastCasing = modelRd.text(j, r, "lastCasing");
  d.shoeDepth = modelRd.real(j, r, "shoeDepth");
  d.mudType = modelRd.text(j, r, "mudType");
  d.mudWeight = modelRd.real(j, r, "mudWeight");
  d.startDepth = modelRd.real(j, r, "startDepth");
  d.endDepth = modelRd.real(j, r, "endDepth");
  d.slug = modelRd.text(j, r, "slug");
  d.tolerance = modelRd.real(j, r, "tolerance").value_or(kDefaultTolerance);
  d.driller = modelRd.text(j, r, "driller");
  d.toolpusher = modelRd.text(j, r, "toolpusher");
  d.openHoleUnits = modelRd.whole(j, r, "openHoleUnits");
  d.firstDirection = optEnum(j, "firstDirection", TripDirection::pooh);
  d.firstMode = optEnum(j, "firstMode", TripMode::dry);
  if (const Json* l = modelList(j, r, "components")) {
    std::vector<TripComponentP> cs;
    cs.reserve(l->size());
    for (const auto& item : *l) {
      needMap(item, r, "components");
      cs.push_back(TripComponent::fromJson(item));
    }
    d.components = FixedList<TripComponentP>(std::move(cs));
  }
  if (const Json* l = modelList(j, r, "rows")) {
    std::vector<TripRowP> rs;
    rs.reserve(l->size());
    for (const auto& item : *l) {
      needMap(item, r, "rows");
      rs.push_back(TripRow::fromJson(item));
    }
    d.rows = FixedList<TripRowP>(std::move(rs));
  }
  if (const Json* l = modelList(j, r, "tripTanks")) {
    std::vector<TripTank> ts;
    for (const auto& item : *l) {
      needMap(item, r, "tripTanks");
      ts.push_back(TripTank::fromJson(item));
    }
    d.tripTanks = FixedList<TripTank>(std::move(ts));
  }
  d.activeTripTankId = modelRd.optText(j, r, "activeTripTankId");
  d.recalculatedFrom = modelRd.optText(j, r, "recalculatedFrom");
  const Json* layout = json::find(j, "layout");
  const SheetLayout read = SheetLayout::fromJson(layout ? *layout : Json(nullptr));
  d.layout = read.isDefault() ? tripDefaultLayout() : std::make_shared<const SheetLayout>(read);
  if (const Json* l = modelList(j, r, "columns")) {
    std::vector<TripColumn> cs;
    for (const auto& item : *l) {
      needMap(item, r, "columns");
      cs.push_back(TripColumn::fromJson(item));
    }
    d.columns = FixedList<TripColumn>(std::move(cs));
  }
  d.wholeString = isTrue(j, "wholeString");
  d.entryMore = isTrue(j, "entryMore");
  d.oldImport = isTrue(j, "oldImport");
  return make(std::move(d));
}
