#pragma once

#include "core/platform/preferences.h"
#include "core/utils/json.h"

#include <map>

// Preferences held in memory. Install() makes it Preferences::instance() until destroyed.
class MemoryPreferences final : public Preferences {
 public:
  ~MemoryPreferences() override {
    if (installed_ && &Preferences::instance() == this) Preferences::setInstance(nullptr);
  }
  void install() {
    Preferences::setInstance(this);
    installed_ = true;
  }

  std::optional<Json> value(const QString& key) const override {
    auto it = data_.find(key);
    if (it == data_.end()) return std::nullopt;
    return it->second;
  }
  bool isReadOnly() const override { return readOnly; }
  bool setValue(const QString& key, const Json& value) override {
    ++writes;
    if (failWrites || readOnly) return false;
    data_[key] = value;
    return true;
  }
  bool remove(const QString& key) override {
    ++writes;
    if (failWrites || readOnly) return false;
    data_.erase(key);
    return true;
  }
  QStringList keys() const override {
    QStringList out;
    for (const auto& [k, v] : data_) out << k;
    return out;
  }

  bool failWrites = false;  // every write reports failure and changes nothing
  bool readOnly = false;    // as a store whose file could not be read
  int writes = 0;

 private:
  std::map<QString, Json> data_;
  bool installed_ = false;
};
