/*
 * Keeps preferences in a map and can refuse writes on demand, counting refused attempts in
 * `writes` as well.
 */
#include "fakes/memory_preferences.h"

#include "core/utils/json.h"

MemoryPreferences::MemoryPreferences() = default;

MemoryPreferences::~MemoryPreferences() {
  // Clears the global pointer before this object goes, but not if another instance has been
  // installed since; that one must stay in place.
  if (installed_ && &Preferences::instance() == this) Preferences::setInstance(nullptr);
}

void MemoryPreferences::install() {
  Preferences::setInstance(this);
  installed_ = true;
}

std::optional<Json> MemoryPreferences::value(const QString& key) const {
  auto it = data_.find(key);
  if (it == data_.end()) return std::nullopt;
  return it->second;
}

bool MemoryPreferences::setValue(const QString& key, const Json& value) {
  ++writes;
  if (failWrites || readOnly) return false;
  data_[key] = value;
  return true;
}

bool MemoryPreferences::remove(const QString& key) {
  ++writes;
  if (failWrites || readOnly) return false;
  data_.erase(key);
  return true;
}

QStringList MemoryPreferences::keys() const {
  QStringList out;
  for (const auto& [k, v] : data_) out << k;
  return out;
}
