#pragma once

#include "core/units/unit_table.h"
#include "core/units/units_controller.h"
#include "core/utils/number_parser.h"
#include "fakes/memory_preferences.h"
#include "support/qt_print.h"  // readable Qt texts in failure messages

#include <gtest/gtest.h>
#include <memory>
#include <ostream>

// A fresh units controller over in-memory preferences for every test.
class UnitsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    prefs.install();
    reload();
  }
  void TearDown() override {
    UnitsController::setInstance(nullptr);
    units.reset();
  }
  // A new controller that reads what the preferences hold now.
  void reload() {
    UnitsController::setInstance(nullptr);
    units = std::make_unique<UnitsController>();
    UnitsController::setInstance(units.get());
  }
  void useSystem(const char* id) { units->selectSystem(UnitSystem::byId(QString::fromLatin1(id))); }
  void pick(const char* id) { units->selectUnit(UnitTable::byId(QString::fromLatin1(id))); }

  MemoryPreferences prefs;
  std::unique_ptr<UnitsController> units;
};
