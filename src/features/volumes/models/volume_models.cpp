#include "features/volumes/models/volume_models.h"

#include "core/runtime/clock.h"
#include "core/units/unit_text.h"
#include "core/utils/number_parser.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

double parseOilfieldNum(const QString& text) {
  const auto v = NumberParser::parse(text);
  return v && std::isfinite(*v) ? *v : 0.0;
}

double parseOilfieldNum(const QString& text, UnitKind kind) {
  const auto v = UnitText::readStored(text, kind);
  return v && std::isfinite(*v) ? *v : 0.0;
}

namespace docread {

bool text(const Json& j, const char* key, QString& out, const QString& fallback) {
  const Json* v = json::find(j, key);
  if (!v || v->is_null()) {
    out = fallback;
    return true;
  }
  if (!v->is_string()) return false;
  out = json::toQ(v->get<std::string>());
  return true;
}

bool optText(const Json& j, const char* key, std::optional<QString>& out) {
  const Json* v = json::find(j, key);
  out.reset();
  if (!v || v->is_null()) return true;
  if (!v->is_string()) return false;
  out = json::toQ(v->get<std::string>());
  return true;
}

bool optReal(const Json& j, const char* key, std::optional<double>& out) {
  const Json* v = json::find(j, key);
  out.reset();
  if (!v || v->is_null()) return true;
  if (!v->is_number()) return false;
  const double d = v->get<double>();
  if (std::isfinite(d)) out = d;
  return true;
}

bool optIndex(const Json& j, const char* key, std::optional<int>& out) {
  const Json* v = json::find(j, key);
  out.reset();
  if (!v || v->is_null()) return true;
  if (!v->is_number()) return false;
  const double d = v->get<double>();
  if (!std::isfinite(d)) return true;  // an unusable index reads as none
  const double t = std::trunc(d);
  const double lim = static_cast<double>(std::numeric_limits<int>::max());
  out = static_cast<int>(std::clamp(t, -lim, lim));
  return true;
}

bool flag(const Json& j, const char* key, bool& out, bool fallback) {
  const Json* v = json::find(j, key);
  if (!v || v->is_null()) {
    out = fallback;
    return true;
  }
  if (!v->is_boolean()) return false;
  out = v->get<bool>();
  return true;
}

Json optTextJson(const std::optional<QString>& v) { return v ? json::str(*v) : Json(nullptr); }
Json optRealJson(const std::optional<double>& v) { return v ? Json(*v) : Json(nullptr); }

}  // namespace docread

namespace {

void mix(std::size_t& seed, std::size_t h) { seed ^= h + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); }
std::size_t hashOf(const QString& s) { return qHash(s); }
std::size_t hashOf(const std::optional<double>& d) { return d ? std::hash<double>{}(*d) : 0x51ed27ULL; }
std::size_t hashOf(const std::optional<int>& i) { return i ? std::hash<int>{}(*i) : 0x51ed29ULL; }
QString orNull(const std::optional<int>& v) { return v ? QString::number(*v) : QStringLiteral("null"); }

}  // namespace

// ---- WellSectionModel

bool WellSectionModel::isCasing() const { return type == QLatin1String("Casing") || type == QLatin1String("Casing Liner"); }

double WellSectionModel::sectionLength() const {
  const double m = parseOilfieldNum(md, UnitKind::length);
  const double top = parseOilfieldNum(startPointMd, UnitKind::length);
  if (m > 0 && top >= 0) return m - top;
  return lengthValue();
}

double WellSectionModel::capacityPerFt() const {
  if (customCapacity) return *customCapacity;
  const double d = isCasing() ? idValue() : odValue();
  return d * d / kPipeConstant;
}

double WellSectionModel::displacementPerFt() const {
  if (customDisplacement) return *customDisplacement;
  if (!isCasing()) return 0.0;
  return (odValue() * odValue() - idValue() * idValue()) / kPipeConstant;
}

QString WellSectionModel::describe() const {
  return QStringLiteral("WellSection(%1, OD:%2, ID:%3, Len:%4, TVD:%5, MD:%6)").arg(type, od, id, length, tvd, md);
}

std::size_t WellSectionModel::hash() const {
  std::size_t h = 0;
  for (const QString* s : {&type, &od, &id, &length, &tvd, &md, &startPointMd, &remark}) mix(h, hashOf(*s));
  mix(h, hashOf(customCapacity));
  mix(h, hashOf(customDisplacement));
  mix(h, hashOf(adjustedWeight));
  return h;
}

Json WellSectionModel::toJson() const {
  Json j = Json::object();
  j["type"] = json::str(type);
  j["od"] = json::str(od);
  j["id"] = json::str(id);
  j["length"] = json::str(length);
  j["tvd"] = json::str(tvd);
  j["md"] = json::str(md);
  j["startPointMd"] = json::str(startPointMd);
  j["remark"] = json::str(remark);
  j["customCapacity"] = docread::optRealJson(customCapacity);
  j["customDisplacement"] = docread::optRealJson(customDisplacement);
  j["adjustedWeight"] = docread::optRealJson(adjustedWeight);
  return j;
}

std::optional<WellSectionModel> WellSectionModel::fromJson(const Json& j) {
  if (!j.is_object()) return std::nullopt;
  WellSectionModel s;
  using namespace docread;
  if (!text(j, "type", s.type, QStringLiteral("Casing")) || !text(j, "od", s.od) || !text(j, "id", s.id) ||
      !text(j, "length", s.length) || !text(j, "tvd", s.tvd) || !text(j, "md", s.md) ||
      !text(j, "startPointMd", s.startPointMd) || !text(j, "remark", s.remark) ||
      !optReal(j, "customCapacity", s.customCapacity) || !optReal(j, "customDisplacement", s.customDisplacement) ||
      !optReal(j, "adjustedWeight", s.adjustedWeight))
    return std::nullopt;
  return s;
}

// ---- StringComponentModel

double StringComponentModel::capacityPerFt() const {
  if (customCapacity) return *customCapacity;
  return idValue() * idValue() / kPipeConstant;
}

double StringComponentModel::displacementPerFt() const {
  if (customDisplacement) return *customDisplacement;
  return (odValue() * odValue() - idValue() * idValue()) / kPipeConstant;
}

QString StringComponentModel::describe() const {
  return QStringLiteral("StringComponent(%1, OD:%2, ID:%3, Len:%4)").arg(type, od, id, length);
}

std::size_t StringComponentModel::hash() const {
  std::size_t h = 0;
  for (const QString* s : {&type, &od, &id, &length, &remark}) mix(h, hashOf(*s));
  mix(h, hashOf(customCapacity));
  mix(h, hashOf(customDisplacement));
  mix(h, hashOf(adjustedWeight));
  return h;
}

Json StringComponentModel::toJson() const {
  Json j = Json::object();
  j["type"] = json::str(type);
  j["od"] = json::str(od);
  j["id"] = json::str(id);
  j["length"] = json::str(length);
  j["remark"] = json::str(remark);
  j["customCapacity"] = docread::optRealJson(customCapacity);
  j["customDisplacement"] = docread::optRealJson(customDisplacement);
  j["adjustedWeight"] = docread::optRealJson(adjustedWeight);
  return j;
}

std::optional<StringComponentModel> StringComponentModel::fromJson(const Json& j) {
  if (!j.is_object()) return std::nullopt;
  StringComponentModel c;
  using namespace docread;
  if (!text(j, "type", c.type, QStringLiteral("Drill Pipe")) || !text(j, "od", c.od) || !text(j, "id", c.id) ||
      !text(j, "length", c.length) || !text(j, "remark", c.remark) || !optReal(j, "customCapacity", c.customCapacity) ||
      !optReal(j, "customDisplacement", c.customDisplacement) || !optReal(j, "adjustedWeight", c.adjustedWeight))
    return std::nullopt;
  return c;
}

// ---- ScrReading / MudPumpModel

Json ScrReading::toJson() const {
  Json j = Json::object();
  j["spm"] = json::str(spm);
  j["pressure"] = json::str(pressure);
  return j;
}

std::optional<ScrReading> ScrReading::fromJson(const Json& j) {
  if (!j.is_object()) return std::nullopt;
  ScrReading r;
  if (!docread::text(j, "spm", r.spm) || !docread::text(j, "pressure", r.pressure)) return std::nullopt;
  return r;
}

const QList<ScrReading>& MudPumpModel::readings() const {
  static const QList<ScrReading> empty;
  return scrReadings ? *scrReadings : empty;
}

double MudPumpModel::effectiveSpm() const {
  const auto& r = readings();
  if (selectedScrIndex && *selectedScrIndex >= 0 && *selectedScrIndex < r.size()) return r[*selectedScrIndex].spmValue();
  return parseOilfieldNum(spm);
}

MudPumpModel MudPumpModel::copyWith(std::optional<QString> n, std::optional<QString> o, std::optional<QString> s,
                                    std::optional<QString> p, std::optional<QString> r, std::optional<QList<ScrReading>> list,
                                    std::optional<int> sel) const {
  MudPumpModel m = *this;
  if (n) m.name = *n;
  if (o) m.output = *o;
  if (s) m.spm = *s;
  if (p) m.pressure = *p;
  if (r) m.remarks = *r;
  if (list) m.scrReadings = std::make_shared<const QList<ScrReading>>(*list);
  if (sel) m.selectedScrIndex = sel;
  return m;
}

QString MudPumpModel::describe() const {
  return QStringLiteral("MudPump(%1, Out:%2, SPM:%3, Rem:%4, SCRs:%5, Sel:%6)")
      .arg(name, output, spm, remarks, QString::number(readings().size()), orNull(selectedScrIndex));
}

std::size_t MudPumpModel::hash() const {
  std::size_t h = 0;
  for (const QString* s : {&name, &output, &spm, &pressure, &remarks}) mix(h, hashOf(*s));
  std::size_t rh = 0;
  for (const auto& r : readings()) {
    mix(rh, hashOf(r.spm));
    mix(rh, hashOf(r.pressure));
  }
  mix(h, rh);
  mix(h, hashOf(selectedScrIndex));
  return h;
}

bool MudPumpModel::operator==(const MudPumpModel& o) const {
  return name == o.name && output == o.output && spm == o.spm && pressure == o.pressure && remarks == o.remarks &&
         scrReadings == o.scrReadings && selectedScrIndex == o.selectedScrIndex;
}

Json MudPumpModel::toJson() const {
  Json j = Json::object();
  j["name"] = json::str(name);
  j["output"] = json::str(output);
  j["spm"] = json::str(spm);
  j["pressure"] = json::str(pressure);
  j["remarks"] = json::str(remarks);
  Json list = Json::array();
  for (const auto& r : readings()) list.push_back(r.toJson());
  j["scrReadings"] = list;
  j["selectedScrIndex"] = selectedScrIndex ? Json(*selectedScrIndex) : Json(nullptr);
  return j;
}

std::optional<MudPumpModel> MudPumpModel::fromJson(const Json& j) {
  if (!j.is_object()) return std::nullopt;
  MudPumpModel m;
  using namespace docread;
  if (!text(j, "name", m.name, QStringLiteral("MP 1")) || !text(j, "output", m.output) || !text(j, "spm", m.spm) ||
      !text(j, "pressure", m.pressure) || !text(j, "remarks", m.remarks) ||
      !optIndex(j, "selectedScrIndex", m.selectedScrIndex))
    return std::nullopt;
  QList<ScrReading> readings;
  if (const Json* v = json::find(j, "scrReadings"); v && !v->is_null()) {
    if (!v->is_array()) return std::nullopt;
    for (const auto& item : *v) {
      auto r = ScrReading::fromJson(item);
      if (!r) return std::nullopt;
      readings.append(*r);
    }
  }
  m.scrReadings = std::make_shared<const QList<ScrReading>>(std::move(readings));
  return m;
}

// ---- ExtraVolumeModel

Json ExtraVolumeModel::toJson() const {
  Json j = Json::object();
  j["name"] = json::str(name);
  j["volume"] = json::str(volume);
  j["remarks"] = json::str(remarks);
  return j;
}

std::optional<ExtraVolumeModel> ExtraVolumeModel::fromJson(const Json& j) {
  if (!j.is_object()) return std::nullopt;
  ExtraVolumeModel e;
  QString legacyType;
  if (!docread::text(j, "name", e.name, QStringLiteral("Volume")) || !docread::text(j, "volume", e.volume) ||
      !docread::text(j, "type", legacyType))
    return std::nullopt;
  // Older documents held the remark under "type".
  if (!docread::text(j, "remarks", e.remarks, legacyType)) return std::nullopt;
  return e;
}

// ---- VolumeSheetData

QString VolumeSheetData::summary() const {
  return QStringLiteral("%1 sections, %2 components, %3 pumps")
      .arg(wellSections.size())
      .arg(stringComponents.size())
      .arg(mudPumps.size());
}

QString VolumeSheetData::describe() const { return QStringLiteral("VolumeSheet(%1, %2)").arg(name, summary()); }

namespace {

template <typename T>
QList<T> readList(const Json& j, const char* key) {
  QList<T> out;
  const Json* v = json::find(j, key);
  if (!v || !v->is_array()) return out;
  for (const auto& item : *v) {
    if (!item.is_object()) continue;
    if (auto r = T::fromJson(item)) out.append(*r);
  }
  return out;
}

template <typename T>
Json writeList(const QList<T>& list) {
  Json a = Json::array();
  for (const auto& x : list) a.push_back(x.toJson());
  return a;
}

bool readStamp(const Json& j, const char* key, IsoStamp& out) {
  const Json* v = json::find(j, key);
  if (!v || v->is_null()) {
    out = IsoStamp::now();
    return true;
  }
  if (!v->is_string()) return false;
  out = IsoStamp::parse(json::toQ(v->get<std::string>()));
  if (!out.isValid()) out = IsoStamp::now();
  return true;
}

}  // namespace

Json VolumeSheetData::toJson() const {
  using docread::optTextJson;
  Json j = Json::object();
  j["id"] = json::str(id);
  j["name"] = json::str(name);
  j["wellName"] = optTextJson(wellName);
  j["rigName"] = optTextJson(rigName);
  j["country"] = optTextJson(country);
  j["date"] = optTextJson(date);
  j["remarks"] = optTextJson(remarks);
  j["createdAt"] = json::str(createdAt.toIso());
  j["modifiedAt"] = json::str(modifiedAt.toIso());
  j["wellSections"] = writeList(wellSections);
  j["stringComponents"] = writeList(stringComponents);
  j["mudPumps"] = writeList(mudPumps);
  j["extraVolumes"] = writeList(extraVolumes);
  return j;
}

std::optional<VolumeSheetData> VolumeSheetData::fromJson(const Json& j) {
  if (!j.is_object()) return std::nullopt;
  VolumeSheetData d;
  using namespace docread;
  const QString nowId = QString::number(Clock::instance().now().toMSecsSinceEpoch());
  if (!text(j, "id", d.id, nowId) || !text(j, "name", d.name, QStringLiteral("Untitled")) ||
      !optText(j, "wellName", d.wellName) || !optText(j, "rigName", d.rigName) || !optText(j, "country", d.country) ||
      !optText(j, "date", d.date) || !optText(j, "remarks", d.remarks) || !readStamp(j, "createdAt", d.createdAt) ||
      !readStamp(j, "modifiedAt", d.modifiedAt))
    return std::nullopt;
  d.wellSections = readList<WellSectionModel>(j, "wellSections");
  d.stringComponents = readList<StringComponentModel>(j, "stringComponents");
  d.mudPumps = readList<MudPumpModel>(j, "mudPumps");
  const Json* extra = json::find(j, "extraVolumes");
  d.extraVolumes = readList<ExtraVolumeModel>(j, extra && !extra->is_null() ? "extraVolumes" : "calculatedVolumes");
  return d;
}
