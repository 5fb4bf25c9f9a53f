#include "features/kill_sheet/models/advanced_records.h"

#include "core/utils/json.h"
#include "features/kill_sheet/calculations/kill_math.h"

using docread::optText;
using docread::optTextJson;
using docread::text;

namespace {

bool readNumber(const Json& j, const char* key, double& out) {
  const Json* v = json::find(j, key);
  out = 0.0;
  if (!v || v->is_null()) return true;
  if (!v->is_number()) return false;
  out = killmath::fin(v->get<double>());
  return true;
}

// Any stored value becomes text (older documents wrote numbers here).
QString anyAsText(const Json& j, const char* key) {
  const Json* v = json::find(j, key);
  if (!v || v->is_null()) return {};
  if (v->is_string()) return json::toQ(v->get<std::string>());
  if (v->is_number()) return killmath::exact(v->get<double>());
  return json::toQ(v->dump());
}

}  // namespace

// ---- casing

Json AdvancedCasingSection::toJson() const {
  Json j = Json::object();
  writeShoeHead(j, true);
  j["displacement"] = optTextJson(displacement);
  writeShoeDepths(j);
  if (!topMd.isEmpty()) j["topMd"] = json::str(topMd);
  j["remarks"] = json::str(remarks);
  return j;
}

std::optional<AdvancedCasingSection> AdvancedCasingSection::fromJson(const Json& j) {
  if (!j.is_object()) return std::nullopt;
  AdvancedCasingSection c;
  if (!c.readShoe(j, true) || !optText(j, "displacement", c.displacement) || !text(j, "remarks", c.remarks))
    return std::nullopt;
  c.topMd = anyAsText(j, "topMd");
  return c;
}

// ---- drill string

std::optional<double> AdvancedDrillStringSection::capacityPerFt() const {
  if (auto c = customCapacity()) return c;
  const auto idv = killmath::read(id, UnitKind::size);
  if (idv && *idv > 0) return *idv * *idv / kPipeConstant;
  return std::nullopt;
}

Json AdvancedDrillStringSection::toJson() const {
  Json j = Json::object();
  writeStringHead(j, true);
  j["displacement"] = optTextJson(displacement);
  j["adjustedWeight"] = optTextJson(adjustedWeight);
  j["inputMode"] = json::str(inputMode);
  j["remarks"] = json::str(remarks);
  return j;
}

std::optional<AdvancedDrillStringSection> AdvancedDrillStringSection::fromJson(const Json& j) {
  if (!j.is_object()) return std::nullopt;
  AdvancedDrillStringSection d;
  if (!d.readStringSection(j, true) || !optText(j, "displacement", d.displacement) ||
      !optText(j, "adjustedWeight", d.adjustedWeight) || !text(j, "remarks", d.remarks))
    return std::nullopt;
  return d;
}

// ---- hole

Json AdvancedHoleSection::toJson() const {
  Json j = Json::object();
  writeHole(j);
  j["fluidCap"] = optTextJson(fluidCap);
  j["remarks"] = json::str(remarks);
  return j;
}

std::optional<AdvancedHoleSection> AdvancedHoleSection::fromJson(const Json& j) {
  if (!j.is_object()) return std::nullopt;
  AdvancedHoleSection h;
  if (!h.readHole(j) || !optText(j, "fluidCap", h.fluidCap) || !text(j, "remarks", h.remarks)) return std::nullopt;
  return h;
}

// ---- annular

bool AdvancedAnnularSection::isOpenHoleRow() const {
  return inOpenHole ? *inOpenHole : killmath::conduitIsOpenHole(itemType);
}

Json AdvancedAnnularSection::toJson() const {
  Json j = Json::object();
  writeAnnular(j);
  j["isManuallyEdited"] = isManuallyEdited;
  j["holeFactor"] = holeFactor;
  j["stringFactor"] = stringFactor;
  j["capFactor"] = capFactor;
  j["sectionVolume"] = sectionVolume;
  j["stringWeight"] = stringWeight;
  j["wellSectionName"] = json::str(wellSectionName);
  j["od"] = json::str(od);
  j["stringComponentName"] = json::str(stringComponentName);
  return j;
}

std::optional<AdvancedAnnularSection> AdvancedAnnularSection::fromJson(const Json& j) {
  if (!j.is_object()) return std::nullopt;
  AdvancedAnnularSection a;
  if (!a.readAnnular(j) || !docread::flag(j, "isManuallyEdited", a.isManuallyEdited) ||
      !readNumber(j, "holeFactor", a.holeFactor) || !readNumber(j, "stringFactor", a.stringFactor) ||
      !readNumber(j, "capFactor", a.capFactor) || !readNumber(j, "sectionVolume", a.sectionVolume) ||
      !readNumber(j, "stringWeight", a.stringWeight) || !text(j, "wellSectionName", a.wellSectionName) ||
      !text(j, "od", a.od) || !text(j, "stringComponentName", a.stringComponentName))
    return std::nullopt;
  return a;
}

// ---- extra volume

double AdvancedExtraVolume::volumeValue() const { return killmath::readOr0(volume, UnitKind::volume); }

Json AdvancedExtraVolume::toJson() const {
  Json j = Json::object();
  j["name"] = json::str(name);
  j["volume"] = json::str(volume);
  j["remarks"] = json::str(remarks);
  return j;
}

std::optional<AdvancedExtraVolume> AdvancedExtraVolume::fromJson(const Json& j) {
  if (!j.is_object()) return std::nullopt;
  AdvancedExtraVolume e;
  if (!text(j, "name", e.name) || !text(j, "volume", e.volume) || !text(j, "remarks", e.remarks)) return std::nullopt;
  return e;
}
