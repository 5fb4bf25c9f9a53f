#include "trip_test_env.h"

namespace {

FakeClock* g_clock = nullptr;
MemoryPreferences* g_prefs = nullptr;

class TripTestEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    g_prefs = new MemoryPreferences();
    g_prefs->install();
    g_clock = new FakeClock(QDateTime(QDate(2026, 3, 1), QTime(8, 0), Qt::UTC));
    g_clock->install();
  }
};

[[maybe_unused]] auto* const g_env = ::testing::AddGlobalTestEnvironment(new TripTestEnvironment);

}  // namespace

namespace triptest {
FakeClock& clock() { return *g_clock; }
MemoryPreferences& prefs() { return *g_prefs; }
}  // namespace triptest
