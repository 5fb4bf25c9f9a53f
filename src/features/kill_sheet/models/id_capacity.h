#pragma once

#include "core/utils/json_fwd.h"

#include <QString>
#include <optional>

// The coupled inside diameter and fluid capacity of a casing or drill-string record.
// Typing an ID fills the capacity (5 decimals) and remembers it as automatic; typing a
// capacity fills the ID (3 decimals) and counts as a hand-set capacity.
struct IdCapacityCoupled {
  std::optional<QString> id;
  std::optional<QString> fluidCap;
  std::optional<QString> autoFluidCap;  // capacity last derived from the ID; none when set by hand

  void typeId(const QString& text);
  void typeCapacity(const QString& text);
  void setCustomCapacity(double value);
  // The hand-typed capacity: the trimmed text when it is not the derived one.
  std::optional<double> customCapacity() const;
  // Loads stored texts as they stand (no coupling), deriving the automatic marker for
  // documents written before it was saved.
  void loadStored(const std::optional<QString>& storedId, const std::optional<QString>& storedCap,
                  const std::optional<QString>& storedAuto);

  // The stored "id" and "fluidCap" (and "autoFluidCap" where the sheet keeps it), taken as
  // saved. False on a value of the wrong kind.
  bool readCoupled(const Json& j, bool withAuto);
  void writeCoupled(Json& j, bool withAuto) const;

  static QString capacityFromId(double id);
  static QString idFromCapacity(double capacity);

  bool operator==(const IdCapacityCoupled&) const = default;
};
