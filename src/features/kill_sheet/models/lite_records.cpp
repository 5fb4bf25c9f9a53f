#include "features/kill_sheet/models/lite_records.h"

#include "core/units/oilfield_number.h"
#include "core/utils/json.h"

using docread::optText;
using docread::optTextJson;
using docread::text;

Json GeneralCasingSection::toJson() const {
  Json j = Json::object();
  j["itemType"] = json::str(itemType);
  j["shoeSize"] = json::str(shoeSize);
  writeCoupled(j, false);
  j["shoeTvd"] = json::str(shoeTvd);
  j["shoeMd"] = json::str(shoeMd);
  return j;
}

// The stored ID and capacity are taken as saved: a capacity typed by hand next to an ID
// must not be replaced by the one derived from the ID.
std::optional<GeneralCasingSection> GeneralCasingSection::fromJson(const Json& j) {
  if (!j.is_object()) return std::nullopt;
  GeneralCasingSection c;
  if (!text(j, "itemType", c.itemType, QStringLiteral("Casing")) || !text(j, "shoeSize", c.shoeSize) ||
      !c.readCoupled(j, false) || !text(j, "shoeTvd", c.shoeTvd) || !text(j, "shoeMd", c.shoeMd))
    return std::nullopt;
  return c;
}

Json GeneralHoleSection::toJson() const {
  Json j = Json::object();
  j["itemType"] = json::str(itemType);
  j["holeSize"] = json::str(holeSize);
  j["wellTvd"] = json::str(wellTvd);
  j["wellMd"] = json::str(wellMd);
  return j;
}

std::optional<GeneralHoleSection> GeneralHoleSection::fromJson(const Json& j) {
  if (!j.is_object()) return std::nullopt;
  GeneralHoleSection h;
  if (!text(j, "itemType", h.itemType, QStringLiteral("Open Hole")) || !text(j, "holeSize", h.holeSize) ||
      !text(j, "wellTvd", h.wellTvd) || !text(j, "wellMd", h.wellMd))
    return std::nullopt;
  return h;
}

Json GeneralDrillStringSection::toJson() const {
  Json j = Json::object();
  j["itemType"] = json::str(itemType);
  j["od"] = json::str(od);
  j["length"] = json::str(length);
  writeCoupled(j, false);
  j["inputMode"] = json::str(inputMode);
  return j;
}

std::optional<GeneralDrillStringSection> GeneralDrillStringSection::fromJson(const Json& j) {
  if (!j.is_object()) return std::nullopt;
  GeneralDrillStringSection d;
  if (!text(j, "itemType", d.itemType, QStringLiteral("Drill Pipe")) || !text(j, "od", d.od) ||
      !text(j, "length", d.length) || !d.readCoupled(j, false) ||
      !text(j, "inputMode", d.inputMode, QStringLiteral("Capacity")))
    return std::nullopt;
  return d;
}

Json GeneralAnnularSection::toJson() const {
  Json j = Json::object();
  j["itemType"] = json::str(itemType);
  j["holeSize"] = json::str(holeSize);
  j["pipeOd"] = json::str(pipeOd);
  j["length"] = json::str(length);
  j["capacity"] = optTextJson(capacity);
  j["isGenerated"] = isGenerated;
  return j;
}

std::optional<GeneralAnnularSection> GeneralAnnularSection::fromJson(const Json& j) {
  if (!j.is_object()) return std::nullopt;
  GeneralAnnularSection a;
  if (!text(j, "itemType", a.itemType, QStringLiteral("DC / Open Hole")) || !text(j, "holeSize", a.holeSize) ||
      !text(j, "pipeOd", a.pipeOd) || !text(j, "length", a.length) || !optText(j, "capacity", a.capacity) ||
      !docread::flag(j, "isGenerated", a.isGenerated))
    return std::nullopt;
  return a;
}

Json GeneralMudPump::toJson() const {
  Json j = Json::object();
  j["output"] = json::str(output);
  j["scrStrokes"] = json::str(scrStrokes);
  j["scrPressure"] = json::str(scrPressure);
  return j;
}

std::optional<GeneralMudPump> GeneralMudPump::fromJson(const Json& j) {
  if (!j.is_object()) return std::nullopt;
  GeneralMudPump p;
  if (!text(j, "output", p.output) || !text(j, "scrStrokes", p.scrStrokes) || !text(j, "scrPressure", p.scrPressure))
    return std::nullopt;
  return p;
}
