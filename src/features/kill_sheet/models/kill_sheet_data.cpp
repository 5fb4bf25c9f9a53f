#include "features/kill_sheet/models/kill_sheet_data.h"

#include "core/runtime/clock.h"
#include "core/utils/json.h"
#include "features/kill_sheet/models/advanced_records.h"

#include <QHash>

using docread::text;

QString killSheetTypeName(KillSheetType t) {
  return t == KillSheetType::subsea ? QStringLiteral("subsea") : QStringLiteral("surface");
}
QString killSheetTypeText(KillSheetType t) { return QStringLiteral("KillSheetType.") + killSheetTypeName(t); }

// ---- section

double KillSheetWellSectionModel::tvdValue() const { return parseOilfieldNum(tvd, UnitKind::length); }
double KillSheetWellSectionModel::boreDiameter() const {
  return parseOilfieldNum(type == QLatin1String("Casing") ? id : od, UnitKind::size);
}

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

double KillSheetWellSectionModel::volume() const {
  return capacityPerFt() * parseOilfieldNum(length, UnitKind::length);
}

QString KillSheetWellSectionModel::describe() const {
  const auto b = [](bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); };
  return QStringLiteral("WellSection(%1, OD:%2, ID:%3, Len:%4, Shoe:%5, Liner:%6)")
      .arg(type, od, id, length, b(isCasingShoe), b(isCasingLiner));
}

std::size_t KillSheetWellSectionModel::hash() const {
  std::size_t h = pipeHash();
  for (const QString* s : {&tvd, &md, &linerTopDepth}) h = h * 31 + qHash(*s);
  return h * 31 + (isCasingShoe ? 2 : 1) * 3 + (isCasingLiner ? 5 : 0);
}

Json KillSheetWellSectionModel::toJson() const {
  Json j = Json::object();
  writePipeHead(j);
  j["tvd"] = json::str(tvd);
  j["md"] = json::str(md);
  writePipeTail(j);
  j["isCasingShoe"] = isCasingShoe;
  j["isCasingLiner"] = isCasingLiner;
  j["linerTopDepth"] = json::str(linerTopDepth);
  return j;
}

std::optional<KillSheetWellSectionModel> KillSheetWellSectionModel::fromJson(const Json& j) {
  if (!j.is_object()) return std::nullopt;
  KillSheetWellSectionModel s;
  if (!s.readPipe(j, QStringLiteral("Casing")) || !text(j, "tvd", s.tvd) || !text(j, "md", s.md) ||
      !docread::flag(j, "isCasingShoe", s.isCasingShoe) || !docread::flag(j, "isCasingLiner", s.isCasingLiner) ||
      !text(j, "linerTopDepth", s.linerTopDepth))
    return std::nullopt;
  return s;
}

// ---- pump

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

Json KillSheetMudPumpModel::toJson() const { return pumpJson(KeyOrder::spmFirst, readings()); }

std::optional<KillSheetMudPumpModel> KillSheetMudPumpModel::fromJson(const Json& j) {
  if (!j.is_object()) return std::nullopt;
  KillSheetMudPumpModel p;
  QList<KillSheetScrReading> list;
  if (!p.readPump(j, QStringLiteral("MP 1"), list)) return std::nullopt;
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
const DocText kTexts[] = {{"remarks", &KillSheetData::remarks},
                          {"sidpp", &KillSheetData::sidpp},
                          {"sicp", &KillSheetData::sicp},
                          {"pitGain", &KillSheetData::pitGain},
                          {"timeOfShutIn", &KillSheetData::timeOfShutIn},
                          {"totalTvd", &KillSheetData::totalTvd},
                          {"totalMd", &KillSheetData::totalMd},
                          {"shoeMd", &KillSheetData::shoeMd},
                          {"currentMudWeight", &KillSheetData::currentMudWeight},
                          {"lotPressure", &KillSheetData::lotPressure},
                          {"lotMudWeight", &KillSheetData::lotMudWeight},
                          {"shoeTvd", &KillSheetData::shoeTvd},
                          {"fractureGradient", &KillSheetData::fractureGradient}};
}  // namespace

Json KillSheetData::toJson() const {
  Json j = Json::object();
  j["id"] = json::str(id);
  j["type"] = json::str(killSheetTypeName(type));
  j["wellName"] = json::str(wellName);
  j["date"] = json::str(date.toIso());
  for (const auto& t : kTexts) j[t.key] = json::str(this->*t.field);
  j["mudPumps"] = docread::recordsJson(mudPumps);
  j["wellSections"] = docread::recordsJson(wellSections);
  j["stringComponents"] = docread::recordsJson(stringComponents);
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
  if (!docread::records(j, "mudPumps", d.mudPumps) || !docread::records(j, "wellSections", d.wellSections) ||
      !docread::records(j, "stringComponents", d.stringComponents))
    return std::nullopt;
  return d;
}
