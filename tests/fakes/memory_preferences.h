#pragma once

#include "core/platform/preferences.h"
#include "core/utils/json_fwd.h"

#include <map>

// Preferences held in memory. Install() makes it Preferences::instance() until destroyed.
// The bodies are in memory_preferences.cpp, so a test that holds one need not parse the
// whole JSON library.
class MemoryPreferences final : public Preferences {
 public:
  MemoryPreferences();
  ~MemoryPreferences() override;
  void install();

  std::optional<Json> value(const QString& key) const override;
  bool isReadOnly() const override { return readOnly; }
  bool setValue(const QString& key, const Json& value) override;
  bool remove(const QString& key) override;
  QStringList keys() const override;

  bool failWrites = false;  // every write reports failure and changes nothing
  bool readOnly = false;    // as a store whose file could not be read
  int writes = 0;

 private:
  std::map<QString, Json> data_;
  bool installed_ = false;
};
