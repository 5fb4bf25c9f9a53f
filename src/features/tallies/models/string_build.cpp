#include "features/tallies/models/string_build.h"

#include "core/utils/json.h"
#include "core/utils/uuid.h"
#include "features/tallies/models/tally_json.h"

namespace {
const char* const kRunTypes[] = {"drillString", "linerRun", "casingRun", "completion", "fishing", "custom"};
}

QString nameOf(RunType t) { return QLatin1String(kRunTypes[static_cast<int>(t)]); }

RunType runTypeByName(const QString& name) {
  for (int i = 0; i < 6; ++i)
    if (name == QLatin1String(kRunTypes[i])) return static_cast<RunType>(i);
  return RunType::custom;
}

BuildSegment BuildSegment::make(TallySheet sheet, bool fillToTarget, bool partOfLiner) {
  BuildSegment s;
  s.key = uuid::v4();
  s.sheet = std::move(sheet);
  s.fillToTarget = fillToTarget;
  s.partOfLiner = partOfLiner;
  return s;
}

QString BuildSegment::title() const {
  const QString t = sheet.header.title.trimmed();
  if (!t.isEmpty()) return t;
  return sourceName.value_or(QString());
}

Json BuildSegment::toJson() const {
  Json j = Json::object();
  j["key"] = json::toStd(key);
  j["sheet"] = sheet.toJson();
  if (sourceName) j["sourceName"] = json::toStd(*sourceName);
  if (sourceModified && sourceModified->isValid()) j["sourceModified"] = json::toStd(sourceModified->toIso());
  if (fillToTarget) j["fillToTarget"] = true;
  if (partOfLiner) j["partOfLiner"] = true;
  if (belowOverride) j["belowOverride"] = *belowOverride;
  return j;
}

std::optional<BuildSegment> BuildSegment::fromJson(const Json& j) {
  if (!j.is_object()) return std::nullopt;
  const Json* sheet = json::find(j, "sheet");
  if (!sheet || !sheet->is_object()) return std::nullopt;
  BuildSegment s;
  const auto key = tallyjson::strictText(j, "key");
  s.key = key ? *key : uuid::v4();
  s.sheet = TallySheet::fromJson(*sheet);
  s.sourceName = tallyjson::strictText(j, "sourceName");
  if (const Json* m = json::find(j, "sourceModified"); m && !m->is_null()) {
    const IsoStamp at = IsoStamp::parse(tallyjson::textForm(*m));
    if (at.isValid()) s.sourceModified = at;
  }
  auto flag = [&](const char* k) {
    const Json* v = json::find(j, k);
    return v && v->is_boolean() && v->get<bool>();
  };
  s.fillToTarget = flag("fillToTarget");
  s.partOfLiner = flag("partOfLiner");
  s.belowOverride = tallyjson::strictNumber(j, "belowOverride");
  return s;
}

Json StringBuild::toJson() const {
  Json j = Json::object();
  j["version"] = 1;
  j["kind"] = "string";
  j["header"] = header.toJson();
  j["runType"] = json::toStd(nameOf(runType));
  if (previousShoe) j["previousShoe"] = *previousShoe;
  Json parts = Json::array();
  for (const auto& s : segments) parts.push_back(s.toJson());
  j["segments"] = std::move(parts);
  return j;
}

StringBuild StringBuild::fromJson(const Json& j) {
  if (!j.is_object()) throw TallyFormatError(QStringLiteral("a string is not an object"));
  StringBuild b;
  const Json* header = tallyjson::strictObject(j, "header");
  b.header = TallyHeader::fromJson(header ? *header : Json::object());
  b.runType = runTypeByName(tallyjson::strictText(j, "runType").value_or(QString()));
  b.previousShoe = tallyjson::number(j, "previousShoe");
  if (const Json* parts = tallyjson::strictArray(j, "segments"))
    for (const Json& e : *parts)
      if (auto s = BuildSegment::fromJson(e)) b.segments.append(std::move(*s));
  return b;
}
