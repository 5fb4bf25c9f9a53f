#include "features/kill_sheet/models/kill_sheet_data.h"

#include "core/runtime/clock.h"
#include "features/kill_sheet/models/advanced_records.h"
#include "features/volumes/models/volume_models.h"

#include <QHash>

using docread::optReal;
using docread::optRealJson;
using docread::text;

QString killSheetTypeName(KillSheetType t) { return t == KillSheetType::subsea ? QStringLiteral("subsea") : QStringLiteral("surface"); }
QString killSheetTypeText(KillSheetType t) { return QStringLiteral("KillSheetType.") + killSheetTypeName(t); }

// ---- section

double KillSheetWellSectionModel::tvdValue() const { return parseOilfieldNum(tvd, UnitKind::length); }
double KillSheetWellSectionModel::boreDiameter() const { return parseOilfieldNum(type == QLatin1String("Casing") ? id : od, UnitKind::size); }

double KillSheetWellSectionModel::capacityPerFt() const {
  if (customCapacity) return *customCapacity;
  const double d = boreDiameter();
  return d * d / kPipeConstant;
}

double KillSheetWellSectionModel::displacementPerFt() const {
  if (customDisplacement) return *customDisplacement;
  if (type != QLatin1String("Casing")) return 0.0;
  const double o = parseOilfieldNum(od, UnitKind::size), i = parseOilfieldNum(id, UnitKind::size);
  return (o * o - i * i) / kPipeConstant;
}

double KillSheetWellSectionModel::volume() const { return capacityPerFt() * parseOilfieldNum(length, UnitKind::length); }

QString KillSheetWellSectionModel::describe() const {
  const auto b = [](bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); };
  return QStringLiteral("WellSection(%1, OD:%2, ID:%3, Len:%4, Shoe:%5, Liner:%6)")
      .arg(type, od, id, length, b(isCasingShoe), b(isCasingLiner));
}

std::size_t KillSheetWellSectionModel::hash() const {
  std::size_t h = qHash(type);
  for (const QString* s : {&od, &id, &length, &tvd, &md, &remark, &linerTopDepth}) h = h * 31 + qHash(*s);
  for (const auto* d : {&customCapacity, &customDisplacement, &adjustedWeight}) h = h * 31 + (*d ? qHash(**d) : 7);
  return h * 31 + (isCasingShoe ? 2 : 1) * 3 + (isCasingLiner ? 5 : 0);
}

Json KillSheetWellSectionModel::toJson() const {
  Json j = Json::object();
  j["type"] = json::str(type);
  j["od"] = json::str(od);
  j["id"] = json::str(id);
  j["length"] = json::str(length);
  j["tvd"] = json::str(tvd);
  j["md"] = json::str(md);
  j["remark"] = json::str(remark);
  j["customCapacity"] = optRealJson(customCapacity);
  j["customDisplacement"] = optRealJson(customDisplacement);
  j["adjustedWeight"] = optRealJson(adjustedWeight);
  j["isCasingShoe"] = isCasingShoe;
  j["isCasingLiner"] = isCasingLiner;
  j["linerTopDepth"] = json::str(linerTopDepth);
  return j;
}

std::optional<KillSheetWellSectionModel> KillSheetWellSectionModel::fromJson(const Json& j) {
  if (!j.is_object()) return std::nullopt;
  KillSheetWellSectionModel s;
  if (!text(j, "type", s.type, QStringLiteral("Casing")) || !text(j, "od", s.od) || !text(j, "id", s.id) ||
      !text(j, "length", s.length) || !text(j, "tvd", s.tvd) || !text(j, "md", s.md) || !text(j, "remark", s.remark) ||
      !optReal(j, "customCapacity", s.customCapacity) || !optReal(j, "customDisplacement", s.customDisplacement) ||
      !optReal(j, "adjustedWeight", s.adjustedWeight) || !docread::flag(j, "isCasingShoe", s.isCasingShoe) ||
      !docread::flag(j, "isCasingLiner", s.isCasingLiner) || !text(j, "linerTopDepth", s.linerTopDepth))
    return std::nullopt;
  return s;
}

// ---- component

double KillSheetStringComponentModel::idValue() const { return parseOilfieldNum(id, UnitKind::size); }
double KillSheetStringComponentModel::capacityPerFt() const {
  if (customCapacity) return *customCapacity;
  return idValue() * idValue() / kPipeConstant;
}
double KillSheetStringComponentModel::displacementPerFt() const {
  if (customDisplacement) return *customDisplacement;
  const double o = parseOilfieldNum(od, UnitKind::size);
  return (o * o - idValue() * idValue()) / kPipeConstant;
}
double KillSheetStringComponentModel::capacity() const { return capacityPerFt() * parseOilfieldNum(length, UnitKind::length); }

Json KillSheetStringComponentModel::toJson() const {
  Json j = Json::object();
  j["type"] = json::str(type);
  j["od"] = json::str(od);
  j["id"] = json::str(id);
  j["length"] = json::str(length);
  j["remark"] = json::str(remark);
  j["customCapacity"] = optRealJson(customCapacity);
  j["customDisplacement"] = optRealJson(customDisplacement);
  j["adjustedWeight"] = optRealJson(adjustedWeight);
  return j;
}

std::optional<KillSheetStringComponentModel> KillSheetStringComponentModel::fromJson(const Json& j) {
  if (!j.is_object()) return std::nullopt;
  KillSheetStringComponentModel c;
  if (!text(j, "type", c.type, QStringLiteral("Drill Pipe")) || !text(j, "od", c.od) || !text(j, "id", c.id) ||
      !text(j, "length", c.length) || !text(j, "remark", c.remark) || !optReal(j, "customCapacity", c.customCapacity) ||
      !optReal(j, "customDisplacement", c.customDisplacement) || !optReal(j, "adjustedWeight", c.adjustedWeight))
    return std::nullopt;
  return c;
}

// ---- reading and pump

double KillSheetScrReading::spmValue() const { return parseOilfieldNum(spm); }
double KillSheetScrReading::pressureValue() const { return parseOilfieldNum(pressure, UnitKind::pressure); }

Json KillSheetScrReading::toJson() const {
  Json j = Json::object();
  j["spm"] = json::str(spm);
  j["pressure"] = json::str(pressure);
  return j;
}

std::optional<KillSheetScrReading> KillSheetScrReading::fromJson(const Json& j) {
  if (!j.is_object()) return std::nullopt;
  KillSheetScrReading r;
  if (!text(j, "spm", r.spm) || !text(j, "pressure", r.pressure)) return std::nullopt;
  return r;
}

const QList<KillSheetScrReading>& KillSheetMudPumpModel::readings() const {
  static const QList<KillSheetScrReading> empty;
  return scrReadings ? *scrReadings : empty;
}
double KillSheetMudPumpModel::outputValue() const { return parseOilfieldNum(output, UnitKind::pumpOutput); }
const KillSheetScrReading* KillSheetMudPumpModel::selectedReading() const {
  const auto& r = readings();
  if (!selectedScrIndex || *selectedScrIndex < 0 || *selectedScrIndex >= r.size()) return nullptr;
  return &r[*selectedScrIndex];
}
double KillSheetMudPumpModel::effectiveSpm() const {
  const auto* r = selectedReading();
  return r ? r->spmValue() : 0.0;
}
double KillSheetMudPumpModel::effectivePressure() const {
  const auto* r = selectedReading();
  return r ? r->pressureValue() : 0.0;
}

KillSheetMudPumpModel KillSheetMudPumpModel::copyWith(std::optional<int> selected,
                                                      std::optional<QList<KillSheetScrReading>> list) const {
  KillSheetMudPumpModel m = *this;
  if (selected) m.selectedScrIndex = selected;
  if (list) m.scrReadings = std::make_shared<const QList<KillSheetScrReading>>(*list);
  return m;
}

bool KillSheetMudPumpModel::operator==(const KillSheetMudPumpModel& o) const {
  return name == o.name && output == o.output && spm == o.spm && pressure == o.pressure && remarks == o.remarks &&
         scrReadings == o.scrReadings && selectedScrIndex == o.selectedScrIndex;
}

Json KillSheetMudPumpModel::toJson() const {
  Json j = Json::object();
  j["name"] = json::str(name);
  j["output"] = json::str(output);
  j["spm"] = json::str(spm);
  j["pressure"] = json::str(pressure);
  j["remarks"] = json::str(remarks);
  j["scrReadings"] = writeRecordList(readings());
  j["selectedScrIndex"] = selectedScrIndex ? Json(*selectedScrIndex) : Json(nullptr);
  return j;
}

std::optional<KillSheetMudPumpModel> KillSheetMudPumpModel::fromJson(const Json& j) {
  if (!j.is_object()) return std::nullopt;
  KillSheetMudPumpModel p;
  QList<KillSheetScrReading> list;
  if (!text(j, "name", p.name, QStringLiteral("MP 1")) || !text(j, "output", p.output) || !text(j, "spm", p.spm) ||
      !text(j, "pressure", p.pressure) || !text(j, "remarks", p.remarks) || !readRecordList(j, "scrReadings", list) ||
      !docread::optIndex(j, "selectedScrIndex", p.selectedScrIndex))
    return std::nullopt;
  p.scrReadings = std::make_shared<const QList<KillSheetScrReading>>(std::move(list));
  return p;
}

// ---- document

double KillSheetData::shoeTvdValue() const { return parseOilfieldNum(shoeTvd, UnitKind::length); }
double KillSheetData::lotPressureValue() const { return parseOilfieldNum(lotPressure, UnitKind::pressure); }
double KillSheetData::lotMudWeightValue() const { return parseOilfieldNum(lotMudWeight, UnitKind::mudWeight); }
double KillSheetData::currentMudWeightValue() const { return parseOilfieldNum(currentMudWeight, UnitKind::mudWeight); }

namespace {
struct DocText {
  const char* key;
  QString KillSheetData::*field;
};
const DocText kTexts[] = {{"remarks", &KillSheetData::remarks},           {"sidpp", &KillSheetData::sidpp},
                          {"sicp", &KillSheetData::sicp},                 {"pitGain", &KillSheetData::pitGain},
                          {"timeOfShutIn", &KillSheetData::timeOfShutIn}, {"totalTvd", &KillSheetData::totalTvd},
                          {"totalMd", &KillSheetData::totalMd},           {"shoeMd", &KillSheetData::shoeMd},
                          {"currentMudWeight", &KillSheetData::currentMudWeight},
                          {"lotPressure", &KillSheetData::lotPressure},   {"lotMudWeight", &KillSheetData::lotMudWeight},
                          {"shoeTvd", &KillSheetData::shoeTvd},           {"fractureGradient", &KillSheetData::fractureGradient}};
}  // namespace

Json KillSheetData::toJson() const {
  Json j = Json::object();
  j["id"] = json::str(id);
  j["type"] = json::str(killSheetTypeName(type));
  j["wellName"] = json::str(wellName);
  j["date"] = json::str(date.toIso());
  for (const auto& t : kTexts) j[t.key] = json::str(this->*t.field);
  j["mudPumps"] = writeRecordList(mudPumps);
  j["wellSections"] = writeRecordList(wellSections);
  j["stringComponents"] = writeRecordList(stringComponents);
  return j;
}

std::optional<KillSheetData> KillSheetData::fromJson(const Json& j) {
  if (!j.is_object()) return std::nullopt;
  KillSheetData d;
  QString typeName, dateText;
  const QString nowId = QString::number(Clock::instance().now().toMSecsSinceEpoch());
  if (!text(j, "id", d.id, nowId) || !text(j, "type", typeName, QStringLiteral("surface")) ||
      !text(j, "wellName", d.wellName) || !text(j, "date", dateText))
    return std::nullopt;
  d.type = typeName == QLatin1String("subsea") ? KillSheetType::subsea : KillSheetType::surface;
  d.date = IsoStamp::parse(dateText);
  if (!d.date.isValid()) d.date = IsoStamp::now();
  for (const auto& t : kTexts)
    if (!text(j, t.key, d.*t.field)) return std::nullopt;
  if (!readRecordList(j, "mudPumps", d.mudPumps) || !readRecordList(j, "wellSections", d.wellSections) ||
      !readRecordList(j, "stringComponents", d.stringComponents))
    return std::nullopt;
  return d;
}
