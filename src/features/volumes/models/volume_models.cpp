#include "features/volumes/models/volume_models.h"

#include "core/runtime/clock.h"
#include "core/units/unit_text.h"
#include "core/utils/json.h"
#include "core/utils/number_parser.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace {

void mix(std::size_t& seed, std::size_t h) { seed ^= h + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); }
std::size_t hashOf(const QString& s) { return qHash(s); }
std::size_t hashOf(const std::optional<int>& i) { return i ? std::hash<int>{}(*i) : 0x51ed29ULL; }
QString orNull(const std::optional<int>& v) { return v ? QString::number(*v) : QStringLiteral("null"); }

}  // namespace

// ---- MudPumpModel

const QList<ScrReading>& MudPumpModel::readings() const {
  static const QList<ScrReading> empty;
  return scrReadings ? *scrReadings : empty;
}

double MudPumpModel::effectiveSpm() const {
  const auto& r = readings();
  if (selectedScrIndex && *selectedScrIndex >= 0 && *selectedScrIndex < r.size())
    return r[*selectedScrIndex].spmValue();
  return parseOilfieldNum(spm);
}

MudPumpModel MudPumpModel::copyWith(std::optional<QString> n, std::optional<QString> o, std::optional<QString> s,
                                    std::optional<QString> p, std::optional<QString> r,
                                    std::optional<QList<ScrReading>> list, std::optional<int> sel) const {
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

Json MudPumpModel::toJson() const { return pumpJson(KeyOrder::spmFirst, readings()); }

std::optional<MudPumpModel> MudPumpModel::fromJson(const Json& j) {
  if (!j.is_object()) return std::nullopt;
  MudPumpModel m;
  QList<ScrReading> list;
  if (!m.readPump(j, QStringLiteral("MP 1"), list)) return std::nullopt;
  m.scrReadings = std::make_shared<const QList<ScrReading>>(std::move(list));
  return m;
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
  j["wellSections"] = docread::recordsJson(wellSections);
  j["stringComponents"] = docread::recordsJson(stringComponents);
  j["mudPumps"] = docread::recordsJson(mudPumps);
  j["extraVolumes"] = docread::recordsJson(extraVolumes);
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
  d.wellSections = docread::recordsSkipping<WellSectionModel>(j, "wellSections");
  d.stringComponents = docread::recordsSkipping<StringComponentModel>(j, "stringComponents");
  d.mudPumps = docread::recordsSkipping<MudPumpModel>(j, "mudPumps");
  const Json* extra = json::find(j, "extraVolumes");
  d.extraVolumes =
      docread::recordsSkipping<ExtraVolumeModel>(j, extra && !extra->is_null() ? "extraVolumes" : "calculatedVolumes");
  return d;
}
