/*
 * Reads, writes and compares the records of a tank system and does the volume and level arithmetic
 * behind them. Reading passes each record through a Reader that remembers its first failure, and a
 * failure in a nested tank, group or log entry fails the system that holds it. Writing replaces
 * numbers that are not finite or leaves them out, since JSON cannot hold them. Replacing a tank
 * also levels the combine group it belonged to, which changes the volumes and levels of the other
 * members.
 */
#include "features/mud_tanks/models/mud_tank_system.h"

#include "core/utils/json.h"
#include "core/utils/uuid.h"

#include <algorithm>
#include <QTimeZone>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <vector>

namespace {

// Strict reading of one stored record: a missing or null key gives the default, a value of
// another JSON kind fails the record and names the key.
class Reader {
 public:
  // Keeps a reference to the JSON and the bare pointer to the record name, so both must outlive
  // the reader.
  explicit Reader(const Json& j, const char* record) : j_(j), record_(record) {
    if (!j.is_object()) fail("", "is not an object");
  }
  bool ok() const { return ok_; }
  const QString& why() const { return why_; }

  // A null value fails here like a missing key, while an empty text is accepted.
  QString required(const char* key) {
    const Json* v = json::find(j_, key);
    if (!v || !v->is_string()) {
      fail(key, "is missing or not a text");
      return {};
    }
    return json::toQ(v->get_ref<const std::string&>());
  }
  QString text(const char* key, const QString& fallback = {}) {
    const auto t = optText(key);
    return t ? *t : fallback;
  }
  // Keeps an absent text apart from an empty one. Callers that need no such difference use text
  // with its fallback.
  std::optional<QString> optText(const char* key) {
    const Json* v = present(key);
    if (!v) return std::nullopt;
    if (!v->is_string()) {
      fail(key, "is not a text");
      return std::nullopt;
    }
    return json::toQ(v->get_ref<const std::string&>());
  }
  double number(const char* key, double fallback) { return optNumber(key).value_or(fallback); }
  std::optional<double> optNumber(const char* key) {
    const Json* v = present(key);
    if (!v) return std::nullopt;
    if (!v->is_number()) {
      fail(key, "is not a number");
      return std::nullopt;
    }
    const double d = v->get<double>();
    // A number that is not finite counts as absent and does not fail the record, so number then
    // gives its fallback.
    if (!std::isfinite(d)) return std::nullopt;
    return d;
  }
  bool flag(const char* key, bool fallback) {
    const Json* v = present(key);
    if (!v) return fallback;
    if (!v->is_boolean()) {
      fail(key, "is not a boolean");
      return fallback;
    }
    return v->get<bool>();
  }
  // An array of objects read by `read`, at most `limit` long; absent or null is empty.
  template <typename T, typename F>
  QList<T> records(const char* key, int limit, F read) {
    QList<T> out;
    const Json* v = present(key);
    if (!v) return out;
    if (!v->is_array()) {
      fail(key, "is not a list");
      return out;
    }
    // A list over the limit fails the record; it is not cut short, so no entries are lost
    // unnoticed.
    if (static_cast<long long>(v->size()) > limit) {
      fail(key, "is longer than " + std::to_string(limit));
      return out;
    }
    out.reserve(static_cast<qsizetype>(v->size()));
    int i = 0;
    for (const auto& item : *v) {
      QString why;
      auto r = read(item, &why);
      if (!r) {
        // The item's own reason is nested in this one, as in: system "tanks" item 2: tank "name"
        // is missing or not a text.
        fail(key, ("item " + std::to_string(i) + ": ").c_str() + why.toStdString());
        return {};
      }
      out.append(std::move(*r));
      ++i;
    }
    return out;
  }
  void fail(const char* key, const std::string& what) {
    // Only the first failure is kept. Reading goes on after it with fallback values, and done
    // discards the result at the end.
    if (!ok_) return;
    ok_ = false;
    why_ = QString::fromLatin1(record_) +
           (key[0] ? QStringLiteral(" \"") + QLatin1String(key) + "\" " : QStringLiteral(" ")) +
           QString::fromStdString(what);
  }

 private:
  const Json* present(const char* key) {
    const Json* v = json::find(j_, key);
    return v && !v->is_null() ? v : nullptr;
  }
  const Json& j_;
  const char* record_;
  bool ok_ = true;
  QString why_;
};

// Last step of each fromJson: hands out the value only if no read failed, otherwise copies the
// reason to `why`, which may be null.
template <typename T>
std::optional<T> done(const Reader& r, T value, QString* why) {
  if (r.ok()) return value;
  if (why) *why = r.why();
  return std::nullopt;
}

double fin(double x, double fallback) { return std::isfinite(x) ? x : fallback; }
// Exact equality, as the written text would compare (0.0 and -0.0 differ there).
bool same(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }
// Two absent values are equal, and an absent value differs from a stored 0.
bool same(const std::optional<double>& a, const std::optional<double>& b) {
  return a.has_value() == b.has_value() && (!a || same(*a, *b));
}
Json optText(const std::optional<QString>& v) { return v ? json::str(*v) : Json(nullptr); }

// An object written key after key in the order given: the keys are known to be distinct,
// so none is looked for first (a log of thousands of entries is written on every change).
class Writer {
 public:
  // `keys` only reserves room, so a wrong count costs a reallocation and loses no key.
  explicit Writer(size_t keys) : json_(Json::object()) { json_.get_ptr<Json::object_t*>()->reserve(keys); }
  void add(const char* key, Json value) { json_.get_ptr<Json::object_t*>()->emplace_back(key, std::move(value)); }
  // Moves the object out, so this must be the last call on the writer.
  Json take() { return std::move(json_); }

 private:
  Json json_;
};

// The stamp's ISO-8601 text, as IsoStamp::toIso writes it, without a format string to parse.
Json stampText(const IsoStamp& s) {
  if (!s.at.isValid()) return Json("");
  const QDate d = s.at.date();
  const QTime t = s.at.time();
  const int year = d.year();
  // The digits below have fixed widths, so a year that does not fit four of them goes through the
  // general writer.
  if (year < 0 || year > 9999) return json::str(s.toIso());
  std::string out;
  out.reserve(28);
  // Fills from the right with leading zeros, so 7 at width 2 becomes "07". The width must not
  // exceed the 8 characters of the buffer.
  auto digits = [&out](int v, int width) {
    char buf[8];
    for (int i = width - 1; i >= 0; --i, v /= 10) buf[i] = char('0' + v % 10);
    out.append(buf, static_cast<size_t>(width));
  };
  digits(year, 4);
  out += '-';
  digits(d.month(), 2);
  out += '-';
  digits(d.day(), 2);
  out += 'T';
  digits(t.hour(), 2);
  out += ':';
  digits(t.minute(), 2);
  out += ':';
  digits(t.second(), 2);
  out += '.';
  digits(t.msec(), 3);
  // Microseconds follow the milliseconds as three more digits: 45 ms and 7 µs give ".045007",
  // while 45 ms alone gives ".045".
  if (s.micros != 0) digits(s.micros, 3);
  // UTC may be held as its own time spec or as a time zone, and both must get the Z. A time of
  // another kind is written without a suffix.
  const bool utc =
      s.at.timeSpec() == Qt::UTC || (s.at.timeSpec() == Qt::TimeZone && s.at.timeZone() == QTimeZone::utc());
  if (utc) out += 'Z';
  return Json(std::move(out));
}

// The older integer mud type.
QString mudTypeOfIndex(long long i) {
  switch (i) {
    case 1: return QStringLiteral("obm");
    case 2: return QStringLiteral("brine");
    case 3: return QStringLiteral("water");
    case 4: return QStringLiteral("other");
    // Index 0 and any unknown number are read as water-based mud's id "wbm", the same default as
    // for a missing mudTypeId.
    default: return QStringLiteral("wbm");
  }
}

// A missing or unreadable time becomes the moment of reading, so reading such a record twice can
// give two different stamps.
IsoStamp stampOr(const std::optional<QString>& text) {
  if (text) {
    const IsoStamp s = IsoStamp::parse(*text);
    if (s.isValid()) return s;
  }
  return IsoStamp::now();
}

}  // namespace

// ---- tank geometry ----

namespace tankgeometry {
// Volume held by one foot of depth: 20 ft by 8 ft is 160 cubic feet, divided by the cubic feet in
// a barrel.
double rectangularCapacityPerFt(double length, double width) { return length * width / kCubicFeetPerBarrel; }
double verticalSiloCapacityPerFt(double diameter) {
  const double r = diameter / 2;
  return std::numbers::pi * r * r / kCubicFeetPerBarrel;
}
// The average over the diameter: the full cylinder's volume divided by its height when lying down.
// Multiplied by a depth equal to the diameter it gives the full volume again, but between empty
// and full the real volume does not rise evenly with the level.
double horizontalSiloCapacityPerFt(double diameter, double length) {
  if (!(diameter > 0)) return 0;
  const double r = diameter / 2;
  return std::numbers::pi * r * r * length / kCubicFeetPerBarrel / diameter;
}
// Share of a circle's area below a level given as a fraction of the diameter. theta is the angle
// the liquid surface spans at the centre: for 0.25 it is about 2.094, which gives 0.196 of the
// area, and for 0.5 it is pi, which gives exactly half in theory.
double circleFractionBelow(double fraction) {
  const double f = std::clamp(fraction, 0.0, 1.0);
  // Full is returned as exactly 1, since the sine of a rounded 2 pi is not quite zero.
  if (f >= 1) return 1;
  const double theta = 2 * std::acos(1 - 2 * f);
  return (theta - std::sin(theta)) / (2 * std::numbers::pi);
}
}  // namespace tankgeometry

MudTank MudTank::create(const QString& name, TankShape shape, double length, double width, double depth) {
  MudTank t;
  t.id = uuid::v4();
  t.name = name;
  t.tankShape = shape;
  t.length = length;
  t.width = width;
  // A horizontal silo starts with depth 0 whatever was passed in. Until a depth is set,
  // levelAtVolume gives 0 for it, because its capacity is counted as capacityPerFt times depth.
  t.depth = shape == TankShape::horizontalSilo ? 0 : depth;
  if (shape == TankShape::rectangular && length > 0 && width > 0)
    t.capacityPerFt = tankgeometry::rectangularCapacityPerFt(length, width);
  return t.finite();
}

// Area of the circular segment below h, times the length. With a diameter of 10 and h = 5, c is 0
// and the chord term vanishes, leaving 25 * pi / 2 = 39.27, half of the circle's 78.54.
double MudTank::horizontalSiloVolumeAtLevel(double h) const {
  const double d = diameter;
  const double l = length;
  if (!(d > 0) || !(l > 0)) return 0;
  const double r = d / 2;
  h = std::clamp(h, 0.0, d);
  if (h == d) return std::numbers::pi * r * r * l / kCubicFeetPerBarrel;
  // Rounding could push the ratio just outside -1..1, where acos gives NaN; the max on the next
  // line protects the square root in the same way.
  const double c = std::clamp((r - h) / r, -1.0, 1.0);
  const double chord = std::sqrt(std::max(0.0, 2 * r * h - h * h));
  return (r * r * std::acos(c) - (r - h) * chord) * l / kCubicFeetPerBarrel;
}

// The segment formula has no simple inverse, but volume grows with level, so the level is found by
// halving the interval. Fifty halvings narrow it to the diameter divided by 2^50. A volume above
// full closes in on the diameter.
double MudTank::horizontalSiloLevelAtVolume(double v) const {
  if (!(diameter > 0) || !(length > 0)) return 0;
  double low = 0;
  double high = diameter;
  for (int i = 0; i < 50; ++i) {
    const double mid = (low + high) / 2;
    if (v <= horizontalSiloVolumeAtLevel(mid)) high = mid;
    else low = mid;
  }
  return (low + high) / 2;
}

// Gives a level between 0 and full, so an over-full tank shows its full level while its volume
// stays as it is. With 25 per foot and a depth of 8, a volume of 100 gives 4 and 250 gives 8.
double MudTank::levelAtVolume(double v) const {
  if (!(v > 0)) return 0;
  const double c = capacityPerFt * depth;
  if (!(c > 0)) return 0;
  // Full is tested before the shape, so a horizontal silo filled to capacity gets its exact
  // diameter and not the end of a search.
  if (v >= c) return tankShape == TankShape::horizontalSilo ? diameter : depth;
  if (tankShape == TankShape::horizontalSilo) return horizontalSiloLevelAtVolume(v);
  return capacityPerFt > 0 ? v / capacityPerFt : 0;
}

double MudTank::pumpableVolume() const { return std::max(0.0, currentVolume - deadVolume); }
// Goes below zero for an over-full tank, unlike emptyCapacity, which stops each tank at zero.
double MudTank::availableVolume() const { return capacityPerFt * depth - currentVolume; }

// An empty id clears the group, so that belonging to no group has one form, the absent id.
MudTank MudTank::inGroup(const QString& group) const {
  MudTank t = *this;
  if (group.isEmpty()) t.groupId.reset();
  else t.groupId = group;
  return t;
}

MudTank MudTank::finite() const {
  MudTank t = *this;
  for (double* x : {&t.length, &t.width, &t.diameter, &t.capacityPerFt, &t.currentLevel, &t.currentVolume, &t.weight,
                    &t.viscosity, &t.deadVolume, &t.boardX, &t.boardY, &t.boardWidth, &t.boardHeight})
    *x = fin(*x, 0);
  // Depth falls back to 8, the default that fromJson uses, and not to 0, which would leave the
  // tank without capacity.
  t.depth = fin(t.depth, 8);
  return t;
}

Json MudTank::toJson() const {
  // Works on a cleaned copy, so the tank itself keeps its values even when the text differs from
  // them.
  const MudTank t = finite();
  Writer j(23);
  j.add("id", json::str(t.id));
  j.add("name", json::str(t.name));
  j.add("tankShape", json::str(tankenum::name(t.tankShape)));
  j.add("length", t.length);
  j.add("width", t.width);
  j.add("depth", t.depth);
  j.add("diameter", t.diameter);
  j.add("capacityPerFt", t.capacityPerFt);
  j.add("isActive", t.isActive);
  j.add("currentLevel", t.currentLevel);
  j.add("currentVolume", t.currentVolume);
  j.add("mudTypeId", json::str(t.mudTypeId));
  j.add("weight", t.weight);
  j.add("viscosity", t.viscosity);
  j.add("deadVolume", t.deadVolume);
  j.add("groupId", optText(t.groupId));
  j.add("showAgitator", t.showAgitator);
  j.add("agitatorName", json::str(t.agitatorName));
  j.add("agitatorRemarks", json::str(t.agitatorRemarks));
  j.add("boardX", t.boardX);
  j.add("boardY", t.boardY);
  j.add("boardWidth", t.boardWidth);
  j.add("boardHeight", t.boardHeight);
  return j.take();
}

// Only the id and the name are required. Other missing keys take defaults, while a value of the
// wrong JSON kind fails the tank.
std::optional<MudTank> MudTank::fromJson(const Json& j, QString* why) {
  Reader r(j, "tank");
  MudTank t;
  t.id = r.required("id");
  t.name = r.required("name");
  // An unknown shape name is read as rectangular, but a shape that is not a text fails the record.
  if (const auto shape = r.optText("tankShape"))
    t.tankShape = tankenum::shapeNamed(*shape).value_or(TankShape::rectangular);
  t.length = r.number("length", 0);
  t.width = r.number("width", 0);
  t.depth = r.number("depth", 8);
  t.diameter = r.number("diameter", 0);
  t.capacityPerFt = r.number("capacityPerFt", 0);
  t.isActive = r.flag("isActive", false);
  t.currentLevel = r.number("currentLevel", 0);
  t.currentVolume = r.number("currentVolume", 0);
  // The older form kept the mud type as an integer, which wins when present.
  const Json* older = json::find(j, "mudType");
  // An older value that is not an integer is ignored, and mudTypeId is then read as usual.
  if (older && older->is_number_integer()) {
    const auto i = json::asWhole(*older);
    t.mudTypeId = mudTypeOfIndex(i.value_or(0));
  } else {
    t.mudTypeId = r.text("mudTypeId", QStringLiteral("wbm"));
  }
  t.weight = r.number("weight", 0);
  t.viscosity = r.number("viscosity", 0);
  t.deadVolume = r.number("deadVolume", 0);
  t.groupId = r.optText("groupId");
  t.showAgitator = r.flag("showAgitator", false);
  t.agitatorName = r.text("agitatorName");
  t.agitatorRemarks = r.text("agitatorRemarks");
  t.boardX = r.number("boardX", 0);
  t.boardY = r.number("boardY", 0);
  t.boardWidth = r.number("boardWidth", 0);
  t.boardHeight = r.number("boardHeight", 0);
  return done(r, t, why);
}

// Numbers are compared by their bits, so two NaN values with the same bits are equal and an
// unchanged tank does not count as changed.
bool MudTank::operator==(const MudTank& o) const {
  return id == o.id && name == o.name && tankShape == o.tankShape && same(length, o.length) && same(width, o.width) &&
         same(depth, o.depth) && same(diameter, o.diameter) && same(capacityPerFt, o.capacityPerFt) &&
         isActive == o.isActive && same(currentLevel, o.currentLevel) && same(currentVolume, o.currentVolume) &&
         mudTypeId == o.mudTypeId && same(weight, o.weight) && same(viscosity, o.viscosity) &&
         same(deadVolume, o.deadVolume) && groupId == o.groupId && showAgitator == o.showAgitator &&
         agitatorName == o.agitatorName && agitatorRemarks == o.agitatorRemarks && same(boardX, o.boardX) &&
         same(boardY, o.boardY) && same(boardWidth, o.boardWidth) && same(boardHeight, o.boardHeight);
}

// ---- groups ----

Json TankGroupDefinition::toJson() const {
  Json j = Json::object();
  j["id"] = json::str(id);
  j["name"] = json::str(name);
  j["colorInt"] = colorInt;
  return j;
}

std::optional<TankGroupDefinition> TankGroupDefinition::fromJson(const Json& j, QString* why) {
  Reader r(j, "group");
  TankGroupDefinition g;
  g.id = r.required("id");
  g.name = r.required("name");
  const Json* c = json::find(j, "colorInt");
  // Unlike a tank's numbers, the colour has no default: a missing, null or fractional value fails
  // the group, and so does an integer that asWhole cannot give.
  const auto whole = c && c->is_number_integer() ? json::asWhole(*c) : std::nullopt;
  if (!whole) r.fail("colorInt", "is missing or not an integer");
  else g.colorInt = *whole;
  return done(r, g, why);
}

// ---- log entries ----

MudTankOperationEntry MudTankOperationEntry::fromTank(const std::optional<QString>& note, const MudTank& tankAfter,
                                                      const MudTank* targetAfter,
                                                      const std::optional<QString>& targetId,
                                                      const std::optional<QString>& targetName, double volumeBbl,
                                                      TankOpType type) {
  // The tank's name, mud type and figures are copied into the entry, so later edits of the tank
  // leave the log as it was.
  MudTankOperationEntry e;
  e.id = uuid::v4();
  e.type = type;
  e.tankId = tankAfter.id;
  e.tankName = tankAfter.name;
  e.volumeBbl = fin(volumeBbl, 0);
  e.targetTankId = targetId;
  e.targetTankName = targetName;
  e.note = note;
  e.timestamp = IsoStamp::now();
  e.mudTypeId = tankAfter.mudTypeId;
  e.mudWeightPpg = fin(tankAfter.weight, 0);
  e.viscosity = fin(tankAfter.viscosity, 0);
  e.volumeAfterBbl = fin(tankAfter.currentVolume, 0);
  // The target's figures need the target tank itself. Without it the entry can still carry the
  // target's id and name, and the figures stay absent.
  if (targetAfter) {
    e.targetMudTypeId = targetAfter->mudTypeId;
    e.targetMudWeightPpg = fin(targetAfter->weight, 0);
    e.targetViscosity = fin(targetAfter->viscosity, 0);
    e.targetVolumeAfterBbl = fin(targetAfter->currentVolume, 0);
  }
  return e;
}

Json MudTankOperationEntry::toJson() const {
  Writer j(17);
  j.add("id", json::str(id));
  j.add("type", json::str(tankenum::name(type)));
  j.add("tankId", json::str(tankId));
  j.add("tankName", json::str(tankName));
  j.add("volumeBbl", fin(volumeBbl, 0));
  // Absent optional fields are left out altogether, whereas a tank writes its missing groupId as
  // null. Reading treats both alike.
  if (targetTankId) j.add("targetTankId", json::str(*targetTankId));
  if (targetTankName) j.add("targetTankName", json::str(*targetTankName));
  if (note) j.add("note", json::str(*note));
  j.add("timestamp", stampText(timestamp));
  j.add("mudTypeId", json::str(mudTypeId));
  j.add("mudWeightPpg", fin(mudWeightPpg, 0));
  j.add("viscosity", fin(viscosity, 0));
  j.add("volumeAfterBbl", fin(volumeAfterBbl, 0));
  if (targetMudTypeId) j.add("targetMudTypeId", json::str(*targetMudTypeId));
  // Left out when not finite, because a 0 here would read back as a real measured value.
  if (targetMudWeightPpg && std::isfinite(*targetMudWeightPpg)) j.add("targetMudWeightPpg", *targetMudWeightPpg);
  if (targetViscosity && std::isfinite(*targetViscosity)) j.add("targetViscosity", *targetViscosity);
  if (targetVolumeAfterBbl && std::isfinite(*targetVolumeAfterBbl))
    j.add("targetVolumeAfterBbl", *targetVolumeAfterBbl);
  return j.take();
}

std::optional<MudTankOperationEntry> MudTankOperationEntry::fromJson(const Json& j, QString* why) {
  Reader r(j, "log entry");
  MudTankOperationEntry e;
  // An entry stored without an id gets a new one at each reading, so the id is stable only once
  // the entry has been written again.
  e.id = r.optText("id").value_or(uuid::v4());
  if (const auto type = r.optText("type")) e.type = tankenum::opTypeNamed(*type).value_or(TankOpType::fill);
  e.tankId = r.text("tankId");
  e.tankName = r.text("tankName");
  e.volumeBbl = r.number("volumeBbl", 0);
  e.targetTankId = r.optText("targetTankId");
  e.targetTankName = r.optText("targetTankName");
  e.note = r.optText("note");
  e.timestamp = stampOr(r.optText("timestamp"));
  e.mudTypeId = r.text("mudTypeId", QStringLiteral("wbm"));
  e.mudWeightPpg = r.number("mudWeightPpg", 0);
  e.viscosity = r.number("viscosity", 0);
  e.volumeAfterBbl = r.number("volumeAfterBbl", 0);
  e.targetMudTypeId = r.optText("targetMudTypeId");
  // Read without a fallback, so a target weight that was not recorded stays apart from a weight of
  // 0.
  e.targetMudWeightPpg = r.optNumber("targetMudWeightPpg");
  e.targetViscosity = r.optNumber("targetViscosity");
  e.targetVolumeAfterBbl = r.optNumber("targetVolumeAfterBbl");
  return done(r, e, why);
}

bool MudTankOperationEntry::operator==(const MudTankOperationEntry& o) const {
  return id == o.id && type == o.type && tankId == o.tankId && tankName == o.tankName && same(volumeBbl, o.volumeBbl) &&
         targetTankId == o.targetTankId && targetTankName == o.targetTankName && note == o.note &&
         timestamp == o.timestamp && mudTypeId == o.mudTypeId && same(mudWeightPpg, o.mudWeightPpg) &&
         same(viscosity, o.viscosity) && same(volumeAfterBbl, o.volumeAfterBbl) &&
         targetMudTypeId == o.targetMudTypeId && same(targetMudWeightPpg, o.targetMudWeightPpg) &&
         same(targetViscosity, o.targetViscosity) && same(targetVolumeAfterBbl, o.targetVolumeAfterBbl);
}

// ---- systems ----

MudTankSystem MudTankSystem::create(const QString& name) {
  MudTankSystem s;
  s.id = uuid::v4();
  s.name = name;
  s.updatedAt = IsoStamp::now();
  return s;
}

// Returns a stamped copy and leaves this system as it is.
MudTankSystem MudTankSystem::touched() const {
  MudTankSystem s = *this;
  s.updatedAt = IsoStamp::now();
  return s;
}

int MudTankSystem::indexOfTank(const QString& tankId) const {
  for (int i = 0; i < tanks.size(); ++i)
    if (tanks[i].id == tankId) return i;
  return -1;
}

// The pointer leads into the tanks list, so it holds only until that list is changed. Null means
// no tank has the id.
const MudTank* MudTankSystem::tank(const QString& tankId) const {
  const int i = indexOfTank(tankId);
  return i < 0 ? nullptr : &tanks[i];
}

int MudTankSystem::indexOfGroup(const QString& groupId) const {
  for (int i = 0; i < groups.size(); ++i)
    if (groups[i].id == groupId) return i;
  return -1;
}

// Replaces the tank with the same id and levels its group; false, with nothing changed, when the
// id is unknown.
bool MudTankSystem::replaceTank(const MudTank& tank) {
  const int i = indexOfTank(tank.id);
  if (i < 0) return false;
  // Read before the overwrite, because the group to level is the one the tank was in until now. A
  // tank that has just left it is no longer counted, and the remaining members are levelled among
  // themselves.
  const std::optional<QString> before = tanks[i].groupId;
  tanks[i] = tank.finite();
  if (before && !before->isEmpty()) levelGroup(*before);
  return true;
}

// The members of a combine group stand at one level, and the group keeps its total volume.
// Each member holds what its own shape holds at that level: a pit or vertical silo in
// proportion to the level, a horizontal silo by the circular segment, and a member is full
// once the level passes its own depth (the rest goes to the deeper members). Only a group
// holding more than all its members together is over-full: above the deepest member's
// depth every member takes the excess in proportion to its capacity per foot, so nothing
// is lost. A group whose total is below zero keeps the plain proportional rule.
bool MudTankSystem::levelGroup(const QString& groupId) {
  if (groupId.isEmpty()) return false;
  struct Member {
    int index;
    // Barrels per foot of level, with a negative or NaN capacity taken as 0. Such a member adds
    // its volume to the total but gets no share back.
    double cpf;
    double depth;  // infinity: no known full level, proportional all the way
    // Volume when full, 0 when the depth is not known.
    double cap;
    bool segment;  // a horizontal silo: level by the circle
  };
  std::vector<Member> members;
  double s = 0;
  double u = 0;
  for (int i = 0; i < tanks.size(); ++i) {
    const MudTank& t = tanks[i];
    if (t.groupId != groupId) continue;
    const double cpf = t.capacityPerFt > 0 ? t.capacityPerFt : 0;
    const bool known = t.depth > 0 && cpf > 0;
    const double depth = known ? t.depth : std::numeric_limits<double>::infinity();
    members.push_back({i, cpf, depth, known ? cpf * t.depth : 0, known && t.tankShape == TankShape::horizontalSilo});
    s += cpf;
    u += t.currentVolume;
  }
  // Without a positive summed capacity there is nothing to divide by, so the tanks are left
  // untouched.
  if (members.empty() || !(s > 0) || !std::isfinite(u)) return false;

  // Stays 0 when no member has a known depth. The total at that level is then 0 too, and a
  // positive volume is shared in proportion to capacity per foot.
  double deepest = 0;
  for (const auto& m : members)
    if (std::isfinite(m.depth)) deepest = std::max(deepest, m.depth);
  // What one member holds at a common level. This is the one rule used both to find the level and
  // to write the volumes, which is why the group's total is kept.
  auto volumeAt = [&](const Member& m, double level) {
    if (m.cpf <= 0 || level <= 0) return 0.0;
    if (!std::isfinite(m.depth)) return m.cpf * level;
    const double h = std::min(level, m.depth);
    const double inShape = m.segment ? m.cap * tankgeometry::circleFractionBelow(h / m.depth) : m.cpf * h;
    // Above the deepest member's depth each member with capacity goes on rising as if its walls
    // were straight, a horizontal silo included.
    return inShape + std::max(0.0, level - deepest) * m.cpf;
  };
  auto totalAt = [&](double level) {
    double sum = 0;
    for (const auto& m : members) sum += volumeAt(m, level);
    return sum;
  };

  double level = 0;
  bool proportional = false;
  if (u <= 0) {
    // A total of -10 over capacities 20 and 30 gives the level -0.2 and the volumes -4 and -6.
    level = u / s;
    proportional = true;
  } else if (const double full = totalAt(deepest); u >= full) {
    // Pits of 10 per foot and 4 deep, and 20 per foot and 8 deep, hold 40 + 160 = 200 when full. A
    // total of 230 gives the level 8 + 30 / 30 = 9 and the volumes 50 and 180.
    level = deepest + (u - full) / s;
  } else if (std::any_of(members.begin(), members.end(), [](const Member& m) { return m.segment; })) {
    // A circular segment cannot be solved directly, so the level is searched between empty and the
    // deepest depth. This works because the total grows with the level.
    double low = 0;
    double high = deepest;
    for (int i = 0; i < 200 && high - low > 0; ++i) {
      const double mid = (low + high) / 2;
      // Once the middle equals an end, no number lies between the two ends and further halving
      // changes nothing.
      if (mid <= low || mid >= high) break;
      if (totalAt(mid) < u) low = mid;
      else high = mid;
    }
    level = (low + high) / 2;
  } else {
    // Proportional between the members' depths: solved segment by segment.
    std::vector<double> marks{0};
    for (const auto& m : members)
      if (std::isfinite(m.depth)) marks.push_back(m.depth);
    // The sorted depths, without repeats, cut the range into stretches where the total rises along
    // a straight line, because no member becomes full inside a stretch.
    std::sort(marks.begin(), marks.end());
    marks.erase(std::unique(marks.begin(), marks.end()), marks.end());
    level = deepest;
    for (size_t k = 0; k + 1 < marks.size(); ++k) {
      const double from = marks[k];
      const double at = totalAt(from);
      // Skips the stretches that end below the wanted total. For the two pits above and a total of
      // 150, the marks 0, 4 and 8 hold 0, 120 and 200, so the second stretch is taken.
      if (u > totalAt(marks[k + 1])) continue;
      double slope = 0;
      // Members already full at `from` no longer rise. In the example only the 20 per foot pit
      // counts, so the level is 4 + 30 / 20 = 5.5, with 40 and 110 in the pits.
      for (const auto& m : members)
        if (m.depth > from) slope += m.cpf;
      level = slope > 0 ? from + (u - at) / slope : from;
      break;
    }
  }

  for (const auto& m : members) {
    MudTank& t = tanks[m.index];
    if (proportional) {
      // For a total of zero or less, level and volume are set directly, because volumeAt gives 0
      // below level 0.
      t.currentLevel = level;
      t.currentVolume = level * m.cpf;
      continue;
    }
    // Volume and level are written together from the one group level, and a shallower member's
    // level stops at its own depth until the group is over-full.
    t.currentVolume = volumeAt(m, level);
    if (!std::isfinite(m.depth)) t.currentLevel = level;
    else if (level <= deepest) t.currentLevel = std::min(level, m.depth);
    else t.currentLevel = m.depth + (level - deepest);
  }
  return true;
}

double MudTankSystem::totalCapacity() const {
  double sum = 0;
  for (const auto& t : tanks) sum += t.capacityPerFt * t.depth;
  return sum;
}
double MudTankSystem::totalVolume() const {
  double sum = 0;
  for (const auto& t : tanks) sum += t.currentVolume;
  return sum;
}
double MudTankSystem::activeVolume() const {
  double sum = 0;
  for (const auto& t : tanks)
    if (t.isActive) sum += t.currentVolume;
  return sum;
}
int MudTankSystem::activeTankCount() const {
  return static_cast<int>(std::count_if(tanks.begin(), tanks.end(), [](const MudTank& t) { return t.isActive; }));
}
double MudTankSystem::totalDeadVolume() const {
  double sum = 0;
  for (const auto& t : tanks) sum += t.deadVolume;
  return sum;
}
double MudTankSystem::emptyCapacity() const {
  double sum = 0;
  // Each tank stops at zero, so an over-full one does not hide room in others: two tanks of 100
  // holding 120 and 40 leave 60, not 40.
  for (const auto& t : tanks) sum += std::max(0.0, t.capacityPerFt * t.depth - t.currentVolume);
  return sum;
}
// Whole percent of all tanks' capacity: 150 of 200 gives 75. The result may exceed 100, and a
// system without capacity gives 0.
int MudTankSystem::percentOfCapacity(double volume) const {
  const double total = totalCapacity();
  if (!(total > 0)) return 0;
  const double p = std::round(volume / total * 100);
  if (!std::isfinite(p)) return 0;
  // Limited before the cast, because converting a double outside the range of int is undefined.
  return static_cast<int>(std::clamp(p, -1e9, 1e9));
}

Json MudTankSystem::toJson() const {
  Writer j(11);
  j.add("id", json::str(id));
  j.add("name", json::str(name));
  j.add("tanks", docread::recordsJson(tanks));
  j.add("groups", docread::recordsJson(groups));
  j.add("wellName", json::str(wellName));
  j.add("rigName", json::str(rigName));
  j.add("country", json::str(country));
  j.add("date", json::str(date));
  j.add("remarks", json::str(remarks));
  Json log = Json::array();
  // Reserved up front, since the log can be long and is written out in full each time.
  log.get_ptr<Json::array_t*>()->reserve(static_cast<size_t>(operationsLog.size()));
  for (const auto& e : operationsLog) log.push_back(e.toJson());
  j.add("operationsLog", std::move(log));
  j.add("updatedAt", stampText(updatedAt));
  return j.take();
}

// The size limits apply to the lists of tanks, groups and log entries, and one list over its limit
// or one bad item refuses the whole system.
std::optional<MudTankSystem> MudTankSystem::fromJson(const Json& j, QString* why) {
  Reader r(j, "system");
  MudTankSystem s;
  s.id = r.required("id");
  s.name = r.required("name");
  s.tanks = r.records<MudTank>("tanks", kMaxTanks, [](const Json& x, QString* w) { return MudTank::fromJson(x, w); });
  s.groups = r.records<TankGroupDefinition>(
      "groups", kMaxGroups, [](const Json& x, QString* w) { return TankGroupDefinition::fromJson(x, w); });
  s.wellName = r.text("wellName");
  s.rigName = r.text("rigName");
  s.country = r.text("country");
  s.date = r.text("date");
  s.remarks = r.text("remarks");
  s.operationsLog = r.records<MudTankOperationEntry>(
      "operationsLog", kMaxStoredLog, [](const Json& x, QString* w) { return MudTankOperationEntry::fromJson(x, w); });
  // A system stored without a readable update time counts as updated now.
  s.updatedAt = stampOr(r.optText("updatedAt"));
  return done(r, s, why);
}

// The update time takes part, so a touched copy normally differs from its original even when
// nothing else changed. The order of tanks, groups and log entries counts too.
bool MudTankSystem::operator==(const MudTankSystem& o) const {
  return id == o.id && name == o.name && updatedAt == o.updatedAt && wellName == o.wellName && rigName == o.rigName &&
         country == o.country && date == o.date && remarks == o.remarks && groups == o.groups && tanks == o.tanks &&
         operationsLog == o.operationsLog;
}
