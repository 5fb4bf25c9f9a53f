#include "features/kill_sheet/models/id_capacity.h"

#include "core/utils/json.h"
#include "features/kill_sheet/calculations/kill_math.h"
#include "core/units/oilfield_number.h"

#include <cmath>

QString IdCapacityCoupled::capacityFromId(double id) { return killmath::fixed(id * id / kPipeConstant, 5); }
QString IdCapacityCoupled::idFromCapacity(double capacity) {
  return killmath::fixed(std::sqrt(capacity * kPipeConstant), 3);
}

void IdCapacityCoupled::typeId(const QString& text) {
  id = text;
  const auto v = killmath::read(text, UnitKind::size);
  // A diameter too large for a finite capacity is kept as typed but not carried across.
  if (text.isEmpty() || !v || !std::isfinite(*v * *v / kPipeConstant)) return;
  fluidCap = capacityFromId(*v);
  autoFluidCap = fluidCap;
}

void IdCapacityCoupled::typeCapacity(const QString& text) {
  fluidCap = text;
  const auto v = killmath::read(text, UnitKind::capacity);
  // A negative capacity has no diameter; the ID is left as it was.
  if (text.isEmpty() || !v || *v < 0 || !std::isfinite(*v * kPipeConstant)) return;
  id = idFromCapacity(*v);
}

void IdCapacityCoupled::setCustomCapacity(double value) {
  fluidCap = killmath::exact(value);
  autoFluidCap.reset();
}

std::optional<double> IdCapacityCoupled::customCapacity() const {
  if (!fluidCap) return std::nullopt;
  const QString t = fluidCap->trimmed();
  if (t.isEmpty() || (autoFluidCap && t == *autoFluidCap)) return std::nullopt;
  return killmath::read(t, UnitKind::capacity);
}

void IdCapacityCoupled::loadStored(const std::optional<QString>& storedId, const std::optional<QString>& storedCap,
                                   const std::optional<QString>& storedAuto) {
  id = storedId;
  fluidCap = storedCap;
  autoFluidCap.reset();
  if (storedAuto) {
    autoFluidCap = storedAuto;
    return;
  }
  const auto idv = killmath::read(storedId, UnitKind::size);
  if (idv && storedCap && storedCap->trimmed() == capacityFromId(*idv)) autoFluidCap = storedCap->trimmed();
}

bool IdCapacityCoupled::readCoupled(const Json& j, bool withAuto) {
  std::optional<QString> sid, scap, sauto;
  if (!docread::optText(j, "id", sid) || !docread::optText(j, "fluidCap", scap) ||
      (withAuto && !docread::optText(j, "autoFluidCap", sauto)))
    return false;
  loadStored(sid, scap, sauto);
  return true;
}

void IdCapacityCoupled::writeCoupled(Json& j, bool withAuto) const {
  j["id"] = docread::optTextJson(id);
  j["fluidCap"] = docread::optTextJson(fluidCap);
  if (withAuto && autoFluidCap) j["autoFluidCap"] = json::str(*autoFluidCap);
}
