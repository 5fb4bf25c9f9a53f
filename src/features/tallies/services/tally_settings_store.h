#pragma once

// The one store of the tally settings for every tally screen: loaded once per run from the
// preference "tally_settings_v1", changed through update(), which tells listeners at once
// and then keeps the new settings.

#include "core/runtime/change_notifier.h"
#include "features/tallies/models/tally_format.h"
#include "features/tallies/models/tally_settings.h"

class TallySettingsStore : public ChangeNotifier {
  Q_OBJECT
 public:
  static constexpr const char* prefKey = "tally_settings_v1";

  static TallySettingsStore& instance();
  // Replaces the process-wide store (tests); nullptr makes the next instance() a new one.
  static void setInstance(TallySettingsStore* store);

  const TallySettings& settings() const { return settings_; }
  bool isLoaded() const { return loaded_; }
  // Reads the stored settings the first time it is called in a run; a failed read is
  // written to the log and not retried.
  void load();
  // Makes the settings current, tells the listeners, then stores them; false when the store
  // refused the write (written to the log; the new settings stay in memory for the run).
  bool update(const TallySettings& settings);
  TallyFormat format() const { return TallyFormat(settings_); }

 private:
  TallySettings settings_;
  bool loaded_ = false;
};
