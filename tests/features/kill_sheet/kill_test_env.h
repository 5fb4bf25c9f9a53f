#pragma once

#include "core/database/screen_state_repository.h"
#include "core/runtime/fake_clock.h"
#include "core/utils/json.h"
#include "fakes/memory_preferences.h"

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>

// Every kill-sheet test runs on a fake clock and in-memory preferences, so the
// controllers' draft auto-save never touches the real settings.
namespace killtest {

FakeClock& clock();
MemoryPreferences& prefs();

// Lets the 400 ms draft timer fire.
inline void settleDrafts() { clock().advance(std::chrono::milliseconds(401)); }

inline std::optional<Json> storedDraft(const QString& screen) {
  const auto record = SharedPrefsScreenStateRepository().restoreScreenState(screen);
  if (!record) return std::nullopt;
  return json::parse(record->statePayload);
}

inline void storeDraft(const QString& screen, const Json& draft) {
  SharedPrefsScreenStateRepository().saveScreenState(screen, json::dump(draft));
}

template <typename Controller>
bool restore(Controller& c) {
  return QCoro::waitFor(c.restoreDraft());
}

}  // namespace killtest
