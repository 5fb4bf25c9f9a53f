#pragma once

#include "core/utils/json_fwd.h"
#include "features/kill_sheet/models/id_capacity.h"

#include <QString>
#include <optional>

// The fields the lite and the advanced kill sheets keep alike for the items of their well,
// string and annulus, under the same keys and with the same defaults. Each sheet's record
// adds its own fields and writes them in its own place among these, so each document keeps
// its key order. Values are stored-unit texts; every read is false on a value of the wrong
// kind.

// A casing: its shoe size, the coupled ID and capacity, and the shoe's depths.
struct CasingShoeFields : IdCapacityCoupled {
  QString itemType = QStringLiteral("Casing");
  QString shoeSize, shoeTvd, shoeMd;

  // "itemType" (a missing one is "Casing"), "shoeSize", the coupled pair, "shoeTvd", "shoeMd".
  bool readShoe(const Json& j, bool withAuto);
  // "itemType", "shoeSize" and the coupled pair: the head of the record.
  void writeShoeHead(Json& j, bool withAuto) const;
  // "shoeTvd", "shoeMd".
  void writeShoeDepths(Json& j) const;
  bool operator==(const CasingShoeFields&) const = default;
};

// An open-hole section: its size and depths.
struct HoleFields {
  QString itemType = QStringLiteral("Open Hole");
  QString holeSize, wellTvd, wellMd;

  // "itemType" (a missing one is "Open Hole"), "holeSize", "wellTvd", "wellMd", written in
  // that order.
  bool readHole(const Json& j);
  void writeHole(Json& j) const;
  bool operator==(const HoleFields&) const = default;
};

// A drill-string section: OD, length, the coupled ID and capacity, and which of the two the
// crew types.
struct StringSectionFields : IdCapacityCoupled {
  QString itemType = QStringLiteral("Drill Pipe");
  QString od, length;
  QString inputMode = QStringLiteral("Capacity");

  // "itemType" (a missing one is "Drill Pipe"), "od", "length", the coupled pair and
  // "inputMode" (a missing one is "Capacity").
  bool readStringSection(const Json& j, bool withAuto);
  // "itemType", "od", "length" and the coupled pair: the head of the record.
  void writeStringHead(Json& j, bool withAuto) const;
  bool operator==(const StringSectionFields&) const = default;
};

// An annular section: the hole size and pipe OD it lies between, its length and capacity,
// and whether the sheet worked it out from the well and the string.
struct AnnularFields {
  QString itemType = QStringLiteral("DC / Open Hole");
  QString holeSize, pipeOd, length;
  std::optional<QString> capacity;
  bool isGenerated = false;

  // "itemType" (a missing one is "DC / Open Hole"), "holeSize", "pipeOd", "length",
  // "capacity", "isGenerated", written in that order.
  bool readAnnular(const Json& j);
  void writeAnnular(Json& j) const;
  bool operator==(const AnnularFields&) const = default;
};
