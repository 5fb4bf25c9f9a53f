/*
 * Turns the lite kill sheet's records into JSON objects and back, one object per record. The
 * shared field groups do most of the work, and a record with keys of its own adds them after the
 * shared ones, so the order of the calls sets the key order of the document. A read gives a
 * complete record or nothing.
 */
#include "features/kill_sheet/models/lite_records.h"

#include "core/units/oilfield_number.h"
#include "core/utils/json.h"

using docread::optText;
using docread::optTextJson;
using docread::text;

Json LiteCasingSection::toJson() const {
  Json j = Json::object();
  writeShoeHead(j, false);
  writeShoeDepths(j);
  return j;
}

// The stored ID and capacity are taken as saved: a capacity typed by hand next to an ID
// must not be replaced by the one derived from the ID.
std::optional<LiteCasingSection> LiteCasingSection::fromJson(const Json& j) {
  if (!j.is_object()) return std::nullopt;
  LiteCasingSection c;
  // A failed read may already have filled some fields, so the half-read local is dropped here and
  // never reaches the caller.
  if (!c.readShoe(j, false)) return std::nullopt;
  return c;
}

Json LiteHoleSection::toJson() const {
  Json j = Json::object();
  writeHole(j);
  return j;
}

std::optional<LiteHoleSection> LiteHoleSection::fromJson(const Json& j) {
  if (!j.is_object()) return std::nullopt;
  LiteHoleSection h;
  if (!h.readHole(j)) return std::nullopt;
  return h;
}

Json LiteDrillStringSection::toJson() const {
  Json j = Json::object();
  writeStringHead(j, false);
  j["inputMode"] = json::str(inputMode);
  return j;
}

std::optional<LiteDrillStringSection> LiteDrillStringSection::fromJson(const Json& j) {
  if (!j.is_object()) return std::nullopt;
  LiteDrillStringSection d;
  if (!d.readStringSection(j, false)) return std::nullopt;
  return d;
}

Json LiteAnnularSection::toJson() const {
  Json j = Json::object();
  writeAnnular(j);
  // Losing this mark would change behaviour on reload: the flag starts as false, so a capacity the
  // sheet worked out would pass for one the crew typed and stop following the sizes.
  if (capacityComputed) j["capacityComputed"] = true;
  return j;
}

std::optional<LiteAnnularSection> LiteAnnularSection::fromJson(const Json& j) {
  if (!j.is_object()) return std::nullopt;
  LiteAnnularSection a;
  if (!a.readAnnular(j) || !docread::flag(j, "capacityComputed", a.capacityComputed)) return std::nullopt;
  return a;
}

Json LiteMudPump::toJson() const {
  Json j = Json::object();
  j["output"] = json::str(output);
  j["scrStrokes"] = json::str(scrStrokes);
  j["scrPressure"] = json::str(scrPressure);
  return j;
}

std::optional<LiteMudPump> LiteMudPump::fromJson(const Json& j) {
  if (!j.is_object()) return std::nullopt;
  LiteMudPump p;
  // One value of the wrong kind rejects the whole pump, even when the other two read well.
  if (!text(j, "output", p.output) || !text(j, "scrStrokes", p.scrStrokes) || !text(j, "scrPressure", p.scrPressure))
    return std::nullopt;
  return p;
}
