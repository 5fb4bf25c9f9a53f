#include "features/tallies/models/string_item.h"

#include "core/utils/json.h"
#include "core/utils/uuid.h"
#include "features/tallies/models/tally_json.h"

#include <limits>

QString Connection::label() const {
  QStringList parts;
  const QString t = thread.trimmed();
  if (!t.isEmpty()) parts << t;
  if (end) parts << nameOf(*end);
  return parts.join(QLatin1Char(' '));
}

Json Connection::toJson() const {
  Json j = Json::object();
  if (!thread.isEmpty()) j["thread"] = json::toStd(thread);
  if (end) j["end"] = json::toStd(nameOf(*end));
  return j;
}

std::optional<Connection> Connection::fromJson(const Json& j) {
  if (!j.is_object()) return std::nullopt;
  Connection c;
  if (const Json* e = json::find(j, "end"); e && e->is_string()) {
    const std::string& s = e->get_ref<const std::string&>();
    if (s == "pin") c.end = ThreadEnd::pin;
    if (s == "box") c.end = ThreadEnd::box;
  }
  c.thread = tallyjson::text(j, "thread");
  if (c.isEmpty()) return std::nullopt;
  return c;
}

QString newRowKey() { return uuid::v4(); }

StringItem StringItem::make(ItemType type) {
  StringItem r;
  r.type = type;
  return r;
}

StringItem StringItem::withNewKey() const {
  StringItem r = *this;
  r.key = uuid::v4();
  return r;
}

namespace {

void putNumber(Json& j, const char* key, const std::optional<double>& v) {
  if (v) j[key] = *v;
}
void putText(Json& j, const char* key, const QString& v) {
  if (!v.isEmpty()) j[key] = json::toStd(v);
}
void putMap(Json& j, const char* key, const TextMap& m) {
  if (m.isEmpty()) return;
  Json o = Json::object();
  for (const auto& [k, v] : m) o[json::toStd(k)] = json::toStd(v);
  j[key] = std::move(o);
}
void putConnection(Json& j, const char* key, const std::optional<Connection>& c) {
  if (c && !c->isEmpty()) j[key] = c->toJson();
}

TextMap readMap(const Json& j, const char* key) {
  TextMap out;
  if (const Json* o = tallyjson::strictObject(j, key))
    for (auto it = o->begin(); it != o->end(); ++it) out.set(json::toQ(it.key()), tallyjson::textForm(it.value()));
  return out;
}

}  // namespace

Json StringItem::toJson() const {
  Json j = Json::object();
  j["key"] = json::toStd(key);
  j["type"] = json::toStd(nameOf(type));
  putText(j, "name", name);
  putText(j, "number", number);
  putNumber(j, "length", length);
  putText(j, "serial", serial);
  if (status != ItemStatus::inString) j["status"] = json::toStd(nameOf(status));
  putNumber(j, "od", od);
  putNumber(j, "id", id);
  putNumber(j, "weight", weight);
  putText(j, "grade", grade);
  putConnection(j, "bottom", bottom);
  putConnection(j, "top", top);
  putNumber(j, "fishNeckOd", fishNeckOd);
  putNumber(j, "fishNeckLength", fishNeckLength);
  putNumber(j, "gaugeOd", gaugeOd);
  putNumber(j, "makeUpLoss", makeUpLoss);
  putNumber(j, "sensorOffset", sensorOffset);
  if (centralizers) j["centralizers"] = *centralizers;
  putText(j, "vendor", vendor);
  putText(j, "remarks", remarks);
  putMap(j, "custom", custom);
  putMap(j, "formulas", formulas);
  putMap(j, "overrides", overrides);
  if (!files.isEmpty()) j["files"] = TallyFile::listToJson(files);
  return j;
}

StringItem StringItem::fromJson(const Json& j) {
  StringItem r{Unkeyed{}};
  const auto key = tallyjson::strictText(j, "key");
  r.key = key ? *key : newRowKey();
  r.type = itemTypeByName(tallyjson::strictText(j, "type").value_or(QString()));
  r.name = tallyjson::text(j, "name");
  r.number = tallyjson::text(j, "number");
  r.length = tallyjson::number(j, "length");
  r.serial = tallyjson::text(j, "serial");
  r.status = itemStatusByName(tallyjson::strictText(j, "status").value_or(QString()));
  r.od = tallyjson::number(j, "od");
  r.id = tallyjson::number(j, "id");
  r.weight = tallyjson::number(j, "weight");
  r.grade = tallyjson::text(j, "grade");
  if (const Json* b = json::find(j, "bottom")) r.bottom = Connection::fromJson(*b);
  if (const Json* t = json::find(j, "top")) r.top = Connection::fromJson(*t);
  r.fishNeckOd = tallyjson::number(j, "fishNeckOd");
  r.fishNeckLength = tallyjson::number(j, "fishNeckLength");
  r.gaugeOd = tallyjson::number(j, "gaugeOd");
  r.makeUpLoss = tallyjson::number(j, "makeUpLoss");
  r.sensorOffset = tallyjson::number(j, "sensorOffset");
  if (auto c = tallyjson::strictNumber(j, "centralizers"))
    r.centralizers =
        static_cast<int>(tallyjson::clampedInt(*c, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
  r.vendor = tallyjson::text(j, "vendor");
  r.remarks = tallyjson::text(j, "remarks");
  r.custom = readMap(j, "custom");
  r.formulas = readMap(j, "formulas");
  r.overrides = readMap(j, "overrides");
  if (const Json* f = json::find(j, "files")) r.files = TallyFile::listFromJson(*f);
  return r;
}

bool sameRow(const StringItem& a, const StringItem& b) {
  return a.key == b.key && a.type == b.type && a.name == b.name && a.number == b.number && a.length == b.length &&
         a.serial == b.serial && a.status == b.status && a.od == b.od && a.id == b.id && a.weight == b.weight &&
         a.grade == b.grade && a.bottom == b.bottom && a.top == b.top && a.fishNeckOd == b.fishNeckOd &&
         a.fishNeckLength == b.fishNeckLength && a.gaugeOd == b.gaugeOd && a.makeUpLoss == b.makeUpLoss &&
         a.sensorOffset == b.sensorOffset && a.centralizers == b.centralizers && a.vendor == b.vendor &&
         a.remarks == b.remarks && a.custom == b.custom && a.formulas == b.formulas && a.overrides == b.overrides &&
         a.files == b.files;
}
