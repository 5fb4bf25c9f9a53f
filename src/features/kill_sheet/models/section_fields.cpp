/*
 * Reads and writes the groups of fields that several kill sheet records have in common. A reader
 * is one chain of && calls that stops at the first failure and leaves the earlier fields already
 * changed, so its caller must discard the object on false. Writers only set keys on the object
 * they are given, which lets a record place its own keys between or after the calls.
 */
#include "features/kill_sheet/models/section_fields.h"

#include "core/utils/json.h"

using docread::optText;
using docread::optTextJson;
using docread::text;

bool CasingShoeFields::readShoe(const Json& j, bool withAuto) {
  return text(j, "itemType", itemType, QStringLiteral("Casing")) && text(j, "shoeSize", shoeSize) &&
         readCoupled(j, withAuto) && text(j, "shoeTvd", shoeTvd) && text(j, "shoeMd", shoeMd);
}

// Kept apart from writeShoeDepths so that a record can put keys between the two; a record needs
// both calls, or the shoe depths are lost.
void CasingShoeFields::writeShoeHead(Json& j, bool withAuto) const {
  j["itemType"] = json::str(itemType);
  j["shoeSize"] = json::str(shoeSize);
  writeCoupled(j, withAuto);
}

void CasingShoeFields::writeShoeDepths(Json& j) const {
  j["shoeTvd"] = json::str(shoeTvd);
  j["shoeMd"] = json::str(shoeMd);
}

bool HoleFields::readHole(const Json& j) {
  return text(j, "itemType", itemType, QStringLiteral("Open Hole")) && text(j, "holeSize", holeSize) &&
         text(j, "wellTvd", wellTvd) && text(j, "wellMd", wellMd);
}

void HoleFields::writeHole(Json& j) const {
  j["itemType"] = json::str(itemType);
  j["holeSize"] = json::str(holeSize);
  j["wellTvd"] = json::str(wellTvd);
  j["wellMd"] = json::str(wellMd);
}

bool StringSectionFields::readStringSection(const Json& j, bool withAuto) {
  return text(j, "itemType", itemType, QStringLiteral("Drill Pipe")) && text(j, "od", od) &&
         text(j, "length", length) && readCoupled(j, withAuto) &&
         text(j, "inputMode", inputMode, QStringLiteral("Capacity"));
}

// Leaves out inputMode, which readStringSection does read: the record has to write that key
// itself, or the next load falls back to "Capacity".
void StringSectionFields::writeStringHead(Json& j, bool withAuto) const {
  j["itemType"] = json::str(itemType);
  j["od"] = json::str(od);
  j["length"] = json::str(length);
  writeCoupled(j, withAuto);
}

bool AnnularFields::readAnnular(const Json& j) {
  return text(j, "itemType", itemType, QStringLiteral("DC / Open Hole")) && text(j, "holeSize", holeSize) &&
         text(j, "pipeOd", pipeOd) && text(j, "length", length) && optText(j, "capacity", capacity) &&
         docread::flag(j, "isGenerated", isGenerated);
}

void AnnularFields::writeAnnular(Json& j) const {
  j["itemType"] = json::str(itemType);
  j["holeSize"] = json::str(holeSize);
  j["pipeOd"] = json::str(pipeOd);
  j["length"] = json::str(length);
  // The only optional text of the group, so an interval with no capacity can be told from one
  // holding an empty text.
  j["capacity"] = optTextJson(capacity);
  j["isGenerated"] = isGenerated;
}
