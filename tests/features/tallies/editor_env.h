#pragma once

// A clean world for tests of the tally editor: memory preferences, the fake clock, the
// guest owner, a fresh units controller and a fresh tally settings store, English.

#include "core/units/unit_table.h"
#include "core/units/units_controller.h"
#include "fakes/data_layer_env.h"
#include "features/tallies/controllers/tally_column_edits.h"
#include "features/tallies/controllers/tally_detail_edits.h"
#include "features/tallies/controllers/tally_drafts.h"
#include "features/tallies/controllers/tally_editor_controller.h"
#include "features/tallies/controllers/tally_panels.h"
#include "features/tallies/controllers/tally_row_edits.h"
#include "features/tallies/services/tally_settings_store.h"
#include "tally_fixtures.h"

#include <gtest/gtest.h>
#include <memory>

namespace tallytest {

class EditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UnitsController::setInstance(nullptr);
    units = std::make_unique<UnitsController>();
    UnitsController::setInstance(units.get());
    store = std::make_unique<TallySettingsStore>();
    TallySettingsStore::setInstance(store.get());
  }
  void TearDown() override {
    TallySettingsStore::setInstance(nullptr);
    store.reset();
    UnitsController::setInstance(nullptr);
    units.reset();
  }
  void setSettings(const std::function<void(TallySettings&)>& change) {
    TallySettings s = store->settings();
    change(s);
    store->update(s);
  }
  void sheetMode(bool on) {
    setSettings([on](TallySettings& s) { s.showRibbon = on; });
  }
  void useMetres() { units->selectUnit(UnitTable::byId(QStringLiteral("m"))); }

  DataLayerEnv env;
  std::unique_ptr<UnitsController> units;
  std::unique_ptr<TallySettingsStore> store;
};

// A drill-pipe tally of n joints of 30 + i/10 ft with serials DP1, DP2, ...
inline TallySheet pipeTally(int n, TallyKind kind = TallyKind::drillPipe) {
  TallySheet s = sheet(kind);
  for (int i = 0; i < n; ++i) {
    StringItem r = joint(30 + i / 10.0);
    r.serial = QStringLiteral("DP%1").arg(i + 1);
    s.items << r;
  }
  return s;
}

inline QStringList keysOf(const TallyEditorController& c) {
  QStringList out;
  for (const StringItem& r : c.sheet().items) out << r.key;
  return out;
}

}  // namespace tallytest
