#include "kill_test_env.h"

#include <gtest/gtest.h>

namespace {

FakeClock* g_clock = nullptr;
MemoryPreferences* g_prefs = nullptr;

class KillTestEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    g_prefs = new MemoryPreferences();
    g_prefs->install();
    g_clock = new FakeClock();
    g_clock->install();
  }
};

[[maybe_unused]] auto* const g_env = ::testing::AddGlobalTestEnvironment(new KillTestEnvironment);

}  // namespace

namespace killtest {
FakeClock& clock() { return *g_clock; }
MemoryPreferences& prefs() { return *g_prefs; }
}  // namespace killtest
