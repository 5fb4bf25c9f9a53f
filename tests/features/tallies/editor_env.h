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
#include "features/tallies/services/tally_library.h"
#include "features/tallies/services/tally_settings_store.h"
#include "tally_fixtures.h"

#include <gtest/gtest.h>
#include <memory>

namespace tallytest {

// A fresh units controller and tally settings store, made the app's for one test and
// taken away again at its end.
class TallyPrefsTest : public ::testing::Test {
 protected:
  void installPrefs() {
    UnitsController::setInstance(nullptr);
    units = std::make_unique<UnitsController>();
    UnitsController::setInstance(units.get());
    store = std::make_unique<TallySettingsStore>();
    TallySettingsStore::setInstance(store.get());
  }
  void removePrefs() {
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

  std::unique_ptr<UnitsController> units;
  std::unique_ptr<TallySettingsStore> store;
};

class EditorTest : public TallyPrefsTest {
 protected:
  void SetUp() override { installPrefs(); }
  void TearDown() override { removePrefs(); }
  void sheetMode(bool on) {
    setSettings([on](TallySettings& s) { s.showRibbon = on; });
  }
  void useMetres() { units->selectUnit(UnitTable::byId(QStringLiteral("m"))); }

  DataLayerEnv env;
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

// A sheet as the library lists it once saved under `name`.
inline SavedTally savedOf(const QString& name, TallySheet s, std::optional<QDateTime> modified = std::nullopt) {
  SavedTally t;
  t.kind = s.kind;
  t.entry.identifier = t.entry.name = name;
  t.entry.modified = modified;
  t.data = s.toJson();
  return t;
}

inline QStringList keysOf(const TallyEditorController& c) {
  QStringList out;
  for (const StringItem& r : c.sheet().items) out << r.key;
  return out;
}

}  // namespace tallytest
