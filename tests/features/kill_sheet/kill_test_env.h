#pragma once

#include "core/database/screen_state_repository.h"
#include "core/runtime/fake_clock.h"
#include "core/utils/json.h"
#include "fakes/memory_preferences.h"

#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>

// Every kill-sheet test runs on a fake clock and in-memory preferences, so the
// controllers' draft auto-save never touches the real settings.
namespace killtest {

FakeClock& clock();
MemoryPreferences& prefs();

// Puts the shared fake clock and preferences back in place after a test that installed
// its own (a DataLayerEnv restores the real ones when it ends).
inline void reinstall() {
  clock().install();
  prefs().install();
}

// Runs a task that the in-memory fakes complete without an event loop; its result, or
// none when it did not end (a failure it throws is passed on).
template <typename T>
std::optional<T> now(QCoro::Task<T> task) {
  struct State {
    std::optional<T> value;
    std::exception_ptr error;
  };
  auto state = std::make_shared<State>();
  auto run = [](QCoro::Task<T> t, std::shared_ptr<State> s) -> QCoro::Task<void> {
    try {
      s->value.emplace(co_await t);
    } catch (...) {
      s->error = std::current_exception();
    }
  };
  auto running = run(std::move(task), state);
  if (state->error) std::rethrow_exception(state->error);
  return std::move(state->value);
}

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
