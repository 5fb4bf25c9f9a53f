#include "kill_test_env.h"

#include <gtest/gtest.h>

namespace {

FakeClock* g_clock = nullptr;
MemoryPreferences* g_prefs = nullptr;

// Each test starts on a fresh fake clock at its start time and on empty preferences, as it
// does when it runs alone: a test that moved the clock, left a draft behind or installed a
// clock of its own (whose end puts the system clock back) no longer changes the next one.
void freshClockAndPreferences() {
  delete g_clock;
  delete g_prefs;
  g_prefs = new MemoryPreferences();
  g_prefs->install();
  g_clock = new FakeClock();
  g_clock->install();
}

class FreshStatePerTest : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override { freshClockAndPreferences(); }
};

[[maybe_unused]] auto* const g_listener = [] {
  auto* l = new FreshStatePerTest;
  ::testing::UnitTest::GetInstance()->listeners().Append(l);
  return l;
}();

}  // namespace

namespace killtest {
FakeClock& clock() { return *g_clock; }
MemoryPreferences& prefs() { return *g_prefs; }
}  // namespace killtest
