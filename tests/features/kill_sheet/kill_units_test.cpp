#include "core/units/units_controller.h"
#include "core/utils/json.h"
#include "features/kill_sheet/calculations/user_kill_units.h"
#include "fakes/memory_preferences.h"

#include <gtest/gtest.h>

TEST(UserKillUnits, ServesTheEnginesFromTheUnitsLayer) {
  MemoryPreferences prefs;
  prefs.install();
  UnitsController::setInstance(nullptr);
  UserKillUnits::install();
  KillUnits& u = KillUnits::instance();
  EXPECT_DOUBLE_EQ(u.gradient(), 0.052);
  EXPECT_EQ(u.gradientText(), QString("0.052"));
  EXPECT_DOUBLE_EQ(u.ceilMudWeight(10.96), 11.0);
  EXPECT_DOUBLE_EQ(u.floorPressure(988.7), 988.0);
  EXPECT_FALSE(u.sheetStamp().has_value());
  KillUnits::setInstance(nullptr);
  UnitsController::setInstance(nullptr);
}
