#include "core/database/auto_save_mixin.h"
#include "core/auth/app_owner.h"
#include "core/database/screen_state_repository.h"
#include "core/platform/preferences.h"
#include "core/sheets/sheet_hub.h"
#include "core/utils/json.h"
#include "fakes/data_layer_env.h"
#include "fakes/files/device_sheet_store.h"
#include "features/files/services/zephyl_service.h"
#include "features/files/services/zephyl_sheet_store.h"
#include "features/kill_sheet/services/kill_sheet_workspaces.h"
#include "kill_sheets_fixture.h"
#include "kill_test_env.h"
#include "support/qt_print.h"
#include "support/run_until.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

class Workspaces : public ::testing::Test {
 protected:
  void TearDown() override {
    env.reset();
    killtest::reinstall();
  }
  std::unique_ptr<SheetStoreEnv> env = std::make_unique<SheetStoreEnv>();
};

// The stored file of a sheet without the envelope the hub adds.
Json stored(const SheetHub& hub, const QString& name) {
  std::optional<Json> map = settle(hub.read(name));
  if (!map) return Json();
  for (const char* k : {"sheetKind", "sheetName", "modifiedAt"}) map->erase(k);
  return *map;
}

TEST_F(Workspaces, SaveThenOpenGivesTheSameDocumentAndFigures) {
  AutoSaved<AdvancedSurfaceSheetController> adv;
  killsheets::fillAdvanced(adv);
  auto aw = std::make_shared<AdvancedKillSheetWorkspace>(adv);
  const Json advJson = adv.toJson();
  const double icp = adv.calc().initialCirculatingPressure();
  settle(aw->save("Well A-7 kill"));
  EXPECT_EQ(aw->sheetName(), "Well A-7 kill");
  EXPECT_FALSE(aw->isDirty());
  EXPECT_EQ(json::dump(stored(aw->hub(), "Well A-7 kill")), json::dump(advJson));  // keys in order
  adv.clearData();
  ASSERT_TRUE(settle(aw->open(savedEntry("Well A-7 kill"))));
  EXPECT_EQ(json::dump(adv.toJson()), json::dump(advJson));
  EXPECT_DOUBLE_EQ(adv.calc().initialCirculatingPressure(), icp);
  EXPECT_EQ(aw->sheetName(), "Well A-7 kill");
  EXPECT_FALSE(aw->isDirty());

  AutoSaved<LiteKillSheetController> lite;
  killsheets::fillLite(lite);
  auto lw = std::make_shared<LiteKillSheetWorkspace>(lite);
  const Json liteJson = lite.toJson();
  settle(lw->save("Lite 3"));
  EXPECT_EQ(json::dump(stored(lw->hub(), "Lite 3")), json::dump(liteJson));
  lw->startNew();
  ASSERT_TRUE(settle(lw->open(savedEntry("Lite 3"))));
  EXPECT_EQ(json::dump(lite.toJson()), json::dump(liteJson));
  EXPECT_DOUBLE_EQ(lite.calc().killMudWeight(), LiteCalculations(lite.state()).killMudWeight());

  AutoSaved<KillSheetController> classic;
  classic.load(killsheets::classic());
  int resyncs = 0;
  auto sw = std::make_shared<SurfaceKillSheetWorkspace>(classic, [&] { ++resyncs; });
  const Json classicJson = classic._currentData().toJson();
  settle(sw->save("Classic 9"));
  EXPECT_FALSE(sw->isDirty());
  EXPECT_EQ(json::dump(stored(sw->hub(), "Classic 9")), json::dump(classicJson));
  sw->startNew();
  EXPECT_EQ(resyncs, 1);
  ASSERT_TRUE(settle(sw->open(savedEntry("Classic 9"))));
  EXPECT_EQ(resyncs, 2);
  EXPECT_EQ(json::dump(classic._currentData().toJson()).toStdString(), json::dump(classicJson).toStdString());
  EXPECT_EQ(sw->sheetName(), "Classic 9");
  // Each kind keeps its files in its own folder.
  EXPECT_FALSE(settle(sw->hub().read("Lite 3")));
}

TEST_F(Workspaces, ANewSheetKeepsTheIdItsFileWasWrittenWith) {
  AutoSaved<KillSheetController> classic;
  classic.updateWellData("W-9", "", "10000", "10500", "5000", "4800", "10.5");
  ASSERT_FALSE(classic.identifier());
  auto sw = std::make_shared<SurfaceKillSheetWorkspace>(classic, nullptr);
  // The clock moves while the file is being written.
  auto saving = sw->save("Fresh");
  env->data.clock.advance(std::chrono::seconds(3));
  settle(std::move(saving));
  ASSERT_TRUE(classic.identifier());
  EXPECT_EQ(QString::fromStdString(stored(sw->hub(), "Fresh")["id"].get<std::string>()), *classic.identifier());
}

TEST_F(Workspaces, OpeningAMissingOrRefusedSheetChangesNothing) {
  AutoSaved<AdvancedSurfaceSheetController> adv;
  killsheets::fillAdvanced(adv);
  auto aw = std::make_shared<AdvancedKillSheetWorkspace>(adv);
  const Json before = adv.toJson();
  EXPECT_FALSE(settle(aw->open(savedEntry("nothing"))));
  settle(aw->hub().write("bad", Json{{"sidpp", 520}, {"casings", "three"}}));
  EXPECT_FALSE(settle(aw->open(savedEntry("bad"))));
  EXPECT_EQ(adv.toJson(), before);
  EXPECT_TRUE(adv.isDirty());
  EXPECT_FALSE(aw->sheetName());

  AutoSaved<LiteKillSheetController> lite;
  auto lw = std::make_shared<LiteKillSheetWorkspace>(lite);
  settle(lw->hub().write("bad", Json{{"activeMudPumpIndex", "one"}}));
  EXPECT_FALSE(settle(lw->open(savedEntry("bad"))));
  EXPECT_FALSE(lw->sheetName());

  AutoSaved<KillSheetController> classic;
  int resyncs = 0;
  auto sw = std::make_shared<SurfaceKillSheetWorkspace>(classic, [&] { ++resyncs; });
  settle(sw->hub().write("bad", Json{{"mudPumps", Json::object()}}));
  EXPECT_FALSE(settle(sw->open(savedEntry("bad"))));
  EXPECT_EQ(resyncs, 0);
}

TEST_F(Workspaces, SuggestedNamesAndTheListing) {
  AutoSaved<AdvancedSurfaceSheetController> adv;
  auto aw = std::make_shared<AdvancedKillSheetWorkspace>(adv);
  const QString today = Clock::instance().now().toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd"));
  EXPECT_EQ(aw->suggestedName(), "Kill sheet " + today);
  adv.setWellName("   ");
  EXPECT_EQ(aw->suggestedName(), "Kill sheet " + today);
  adv.setWellName("  W-1 ");
  EXPECT_EQ(aw->suggestedName(), "W-1");

  killsheets::fillAdvanced(adv);
  settle(aw->save("older"));
  env->data.clock.advance(std::chrono::minutes(5));
  settle(aw->save("newer"));
  AutoSaved<KillSheetController> classic;
  classic.load(killsheets::classic());
  auto sw = std::make_shared<SurfaceKillSheetWorkspace>(classic, nullptr);
  settle(sw->save("Classic 9"));

  const QList<SavedSheetEntry> list = settle(aw->listSaved());
  EXPECT_EQ(entryNames(list), (QStringList{"newer", "older"}));
  EXPECT_EQ(list[0].identifier, "newer");
  EXPECT_EQ(list[0].well, "Well A-7");
  EXPECT_EQ(list[0].rig, "Rig 12");
  ASSERT_FALSE(list[0].facts.isEmpty());
  EXPECT_EQ(list[0].facts[0].label, "KMW");
  const QList<SavedSheetEntry> classics = settle(sw->listSaved());
  ASSERT_EQ(classics.size(), 1);
  EXPECT_EQ(classics[0].well, "Classic 9");
  EXPECT_EQ(classics[0].rig, "");  // a classic document has no rig name

  // Undated entries come last; equal dates keep their order.
  QList<SavedSheetEntry> mixed{savedEntry("none"), savedEntry("old"), savedEntry("new"), savedEntry("none 2")};
  mixed[1].modified = QDateTime(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC);
  mixed[2].modified = QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
  KillSheetWorkspace::newestFirst(mixed);
  EXPECT_EQ(entryNames(mixed), (QStringList{"new", "old", "none", "none 2"}));
}

// The classic sheet's controller lives as long as its screen, so a workspace may outlive
// its controller: it then answers as for an empty sheet, and its notifier still works.
TEST_F(Workspaces, AWorkspaceThatOutlivesItsControllerAnswersAsAnEmptySheet) {
  const QString today = Clock::instance().now().toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd"));
  auto expectEmpty = [&](SheetWorkspace& w, const char* kind) {
    SCOPED_TRACE(kind);
    EXPECT_EQ(w.sheetName(), std::nullopt);
    EXPECT_FALSE(w.isDirty());
    EXPECT_FALSE(w.hasData());
    EXPECT_EQ(w.autoSave(), nullptr);
    EXPECT_EQ(w.suggestedName(), "Kill sheet " + today);
    int heard = 0;
    QObject::connect(&w.listenable(), &ChangeNotifier::changed, [&] { ++heard; });
    w.listenable().notifyChanged();
    EXPECT_EQ(heard, 1);
  };

  auto adv = std::make_unique<AutoSaved<AdvancedSurfaceSheetController>>();
  killsheets::fillAdvanced(*adv);
  auto aw = std::make_shared<AdvancedKillSheetWorkspace>(*adv);
  settle(aw->save("A"));
  adv->setWellName("changed");
  ASSERT_TRUE(aw->isDirty());
  adv.reset();
  expectEmpty(*aw, "advanced");

  auto lite = std::make_unique<AutoSaved<LiteKillSheetController>>();
  killsheets::fillLite(*lite);
  auto lw = std::make_shared<LiteKillSheetWorkspace>(*lite);
  settle(lw->save("L"));
  ASSERT_EQ(lw->sheetName(), "L");
  lite.reset();
  expectEmpty(*lw, "lite");

  auto classic = std::make_unique<AutoSaved<KillSheetController>>();
  classic->load(killsheets::classic());
  auto sw = std::make_shared<SurfaceKillSheetWorkspace>(*classic, nullptr);
  settle(sw->save("C"));
  ASSERT_TRUE(sw->hasData());
  classic.reset();
  expectEmpty(*sw, "classic");
}

TEST_F(Workspaces, OldCloudSheetsAreImportedOncePerUserAndKind) {
  auto& store = *env->session.store;
  store.put("users/u1/kill_sheets/adv-1", Json{{"selectedPumpIndices", Json::array()}, {"wellName", "Old A"}});
  store.put("users/u1/kill_sheets/held", Json{{"selectedPumpIndices", Json::array()}, {"wellName", "Cloud copy"}});
  store.put("users/u1/kill_sheets/lite-1", Json{{"activeMudPumpIndex", 0}, {"sidpp", "300"}});
  store.put("users/u1/kill_sheets/c1",
            Json{{"wellSections", Json::array()}, {"sheetName", " Named "}, {"wellName", "W"}});
  store.put("users/u1/kill_sheets/c2",
            Json{{"wellSections", Json::array()}, {"sheetName", 5}, {"wellName", "By well"}});
  store.put("users/u1/kill_sheets/c3", Json{{"wellSections", Json::array()}});
  store.put("users/u1/kill_sheets/c4", Json{{"wellSections", Json::array()}, {"sheetName", ""}, {"wellName", "x"}});

  AutoSaved<AdvancedSurfaceSheetController> adv;
  auto aw = std::make_shared<AdvancedKillSheetWorkspace>(adv);
  settle(aw->hub().write("held", Json{{"wellName", "On the device"}}));
  QList<SavedSheetEntry> list = settle(aw->listSaved());
  EXPECT_EQ(entryNames(list).size(), 2);
  EXPECT_TRUE(entryNames(list).contains("adv-1"));
  EXPECT_EQ(settle(aw->hub().read("held")).value_or(Json())["wellName"], "On the device");  // a held name untouched
  const auto old = settle(aw->hub().read("adv-1"));
  ASSERT_TRUE(old);
  EXPECT_EQ((*old)["wellName"], "Old A");
  EXPECT_EQ((*old)["id"], "adv-1");
  EXPECT_FALSE(old->contains("modifiedAt"));  // its own date is kept: it had none
  EXPECT_EQ(Preferences::instance().getBool("sheet_hub_imported_advancedKill_u1"), true);

  // Once: a record added later is not fetched again.
  store.put("users/u1/kill_sheets/adv-2", Json{{"selectedPumpIndices", Json::array()}});
  EXPECT_EQ(settle(aw->listSaved()).size(), 2);

  AutoSaved<KillSheetController> classic;
  auto sw = std::make_shared<SurfaceKillSheetWorkspace>(classic, nullptr);
  const QString dated = datedSheetName("Kill sheet");
  EXPECT_EQ(entryNames(settle(sw->listSaved())).size(), 4);
  for (const QString& n : {QStringLiteral("Named"), QStringLiteral("By well"), QStringLiteral("c3"), dated})
    EXPECT_TRUE(settle(sw->hub().read(n))) << n.toStdString();

  AutoSaved<LiteKillSheetController> lite;
  auto lw = std::make_shared<LiteKillSheetWorkspace>(lite);
  EXPECT_EQ(entryNames(settle(lw->listSaved())), QStringList{"lite-1"});
}

TEST_F(Workspaces, AFailedCloudReadIsNoImport) {
  auto& store = *env->session.store;
  store.put("users/u1/kill_sheets/lite-1", Json{{"activeMudPumpIndex", 0}});
  AutoSaved<LiteKillSheetController> lite;
  auto lw = std::make_shared<LiteKillSheetWorkspace>(lite);
  settle(lw->save("On device"));
  store.failWhen = [](const QString& op, const QString&) {
    return op == "query" ? std::optional<QString>("unavailable") : std::nullopt;
  };
  LogCapture log;
  // Offline: the device's sheets are listed, the import is not counted as done.
  EXPECT_EQ(entryNames(settle(lw->listSaved())), QStringList{"On device"});
  EXPECT_FALSE(Preferences::instance().getBool("sheet_hub_imported_liteKill_u1").value_or(false));
  EXPECT_TRUE(log.contains("Old kill sheets not imported yet"));
  store.failWhen = nullptr;
  EXPECT_EQ(settle(lw->listSaved()).size(), 2);
  EXPECT_EQ(Preferences::instance().getBool("sheet_hub_imported_liteKill_u1"), true);
}

TEST_F(Workspaces, LiteDirtinessFollowsItsJsonText) {
  AutoSaved<LiteKillSheetController> lite;
  killsheets::fillLite(lite);
  auto lw = std::make_shared<LiteKillSheetWorkspace>(lite);
  EXPECT_FALSE(lw->isDirty());  // what it held when the first workspace came counts as saved
  int heard = 0;
  QObject::connect(&lw->listenable(), &ChangeNotifier::changed, [&] { ++heard; });
  settle(lw->save("Lite 3"));
  EXPECT_GE(heard, 1);
  lite.values().sidpp = "600";
  EXPECT_TRUE(lw->isDirty());
  lite.values().sidpp = "520";
  EXPECT_FALSE(lw->isDirty());  // typed back: clean again

  lite.values().sicp = "1";
  ASSERT_TRUE(settle(lw->open(savedEntry("Lite 3"))));
  EXPECT_FALSE(lw->isDirty());
  EXPECT_EQ(lw->sheetName(), "Lite 3");

  lw->startNew();
  EXPECT_FALSE(lw->isDirty());
  EXPECT_FALSE(lw->sheetName());
  EXPECT_EQ(lite.state().rigName, "Rig 4");
  EXPECT_EQ(lite.state().country, "Norway");
  EXPECT_EQ(lite.state().date, "2026-03-01");
  EXPECT_EQ(lite.state().sidpp, "");
}

// Saved by name with nothing changed since, the sheet's draft says so: the next start must not
// say "not saved when the app last closed" (the draft written before the save said unsaved).
TEST_F(Workspaces, ASaveRewritesTheDraftAsSaved) {
  auto draftOf = [](const char* screen) -> Json {
    const auto st =
        SharedPrefsScreenStateRepository().restoreScreenState(QString::fromLatin1(screen), QStringLiteral("u1"));
    return st ? json::parse(st->statePayload).value_or(Json()) : Json();
  };
  auto landed = [] {
    settle(AutoSaveMixin::flushAll());
    settle(AutoSaveMixin::writeChain().drain());
  };
  AutoSaved<LiteKillSheetController> lite;
  killsheets::fillLite(lite);
  auto lw = std::make_shared<LiteKillSheetWorkspace>(lite);
  lite.values().sidpp = "610";  // an edit, drafted before the save
  lite.notifyEdited();
  settle(lite.saveDraftNow());
  EXPECT_EQ(draftOf("general_kill_sheet_draft").value("_unsaved", false), true);
  settle(lw->save("Lite 3"));
  landed();
  const Json liteDraft = draftOf("general_kill_sheet_draft");
  EXPECT_EQ(liteDraft.value("_unsaved", true), false);
  EXPECT_EQ(liteDraft.value("_sheetName", Json()), "Lite 3");
  EXPECT_FALSE(SharedPrefsScreenStateRepository::hasContent(json::dump(liteDraft)));

  AutoSaved<AdvancedSurfaceSheetController> adv;
  killsheets::fillAdvanced(adv);
  auto aw = std::make_shared<AdvancedKillSheetWorkspace>(adv);
  settle(adv.saveDraftNow());
  settle(aw->save("A-7"));
  landed();
  EXPECT_FALSE(SharedPrefsScreenStateRepository::hasContent(json::dump(draftOf("advanced_surface_sheet_draft"))));
}

TEST_F(Workspaces, RestoringADraftTellsTheFrame) {
  Json draft = Json{{"wellName", "Drafted"}, {"sidpp", "500"}};
  draft["_sheetName"] = "Lite saved";
  draft["_savedState"] = "{}";
  SharedPrefsScreenStateRepository().saveScreenState("general_kill_sheet_draft", json::dump(draft), "u1");
  AutoSaved<LiteKillSheetController> lite;
  settle(lite.draftRead());
  auto lw = std::make_shared<LiteKillSheetWorkspace>(lite);
  int heard = 0;
  QObject::connect(&lw->listenable(), &ChangeNotifier::changed, [&] { ++heard; });
  ASSERT_TRUE(settle(lw->restoreDraft()));
  EXPECT_EQ(lite.state().wellName, "Drafted");
  EXPECT_EQ(lw->sheetName(), "Lite saved");
  EXPECT_TRUE(lw->isDirty());  // the draft's saved state differs from what it holds
  EXPECT_GE(heard, 1);
  EXPECT_FALSE(settle(lw->restoreDraft()));  // nothing left to apply

  Json classicDraft = killsheets::classic().toJson();
  classicDraft["_sheetName"] = "Classic saved";
  classicDraft["_dirty"] = true;
  SharedPrefsScreenStateRepository().saveScreenState("surface_kill_sheet_draft", json::dump(classicDraft), "u1");
  AutoSaved<KillSheetController> classic;
  settle(classic.draftRead());
  int resyncs = 0;
  auto sw = std::make_shared<SurfaceKillSheetWorkspace>(classic, [&] { ++resyncs; });
  ASSERT_TRUE(settle(sw->restoreDraft()));
  EXPECT_EQ(resyncs, 1);
  EXPECT_EQ(sw->sheetName(), "Classic saved");
  EXPECT_TRUE(sw->isDirty());
}

TEST_F(Workspaces, DeletingTheOpenAdvancedSheetKeepsItUnnamed) {
  AutoSaved<AdvancedSurfaceSheetController> adv;
  killsheets::fillAdvanced(adv);
  auto aw = std::make_shared<AdvancedKillSheetWorkspace>(adv);
  settle(aw->save("A"));
  const Json before = adv.toJson();
  // What the frame does when the open sheet is deleted from the open dialog.
  settle(aw->deleteSaved(savedEntry("A")));
  EXPECT_TRUE(aw->forgetSavedName());
  EXPECT_FALSE(settle(aw->hub().read("A")));
  EXPECT_FALSE(aw->sheetName());
  EXPECT_TRUE(aw->isDirty());
  EXPECT_EQ(adv.toJson(), before);

  AutoSaved<KillSheetController> classic;
  auto sw = std::make_shared<SurfaceKillSheetWorkspace>(classic, nullptr);
  EXPECT_FALSE(sw->forgetSavedName());  // the frame starts a new sheet itself
}

TEST_F(Workspaces, ReportsAndKeptFilesGoThroughTheKind) {
  AutoSaved<LiteKillSheetController> lite;
  killsheets::fillLite(lite);
  auto lw = std::make_shared<LiteKillSheetWorkspace>(lite);
  const SheetReport r = settle(lw->buildReport());
  EXPECT_EQ(r.sheetName, "Kill Sheet · Lite 3");
  settle(lw->keepFile("Lite 3.pdf", QByteArrayLiteral("%PDF-1.4"), "application/pdf"));
  bool kept = false;
  for (const BrainFile& f : settle(env->service.list()))
    if (f.name() == "Lite 3.pdf") kept = f.folder() == SheetKind(SheetKind::liteKill).folder();
  EXPECT_TRUE(kept);
}

TEST(WorkspacesAsGuest, NoImportAndNoSheets) {
  {
    SheetStoreEnv guest(false);
    AutoSaved<AdvancedSurfaceSheetController> adv;
    auto aw = std::make_shared<AdvancedKillSheetWorkspace>(adv);
    EXPECT_TRUE(settle(aw->listSaved()).isEmpty());
    EXPECT_FALSE(Preferences::instance().getBool("sheet_hub_imported_advancedKill_guest").value_or(false));
  }
  killtest::reinstall();
}

}  // namespace

// The open dialog with kill sheets of the three kinds, for a person to look at (KESTROVE_SHOTS).
#include "core/routing/navigator.h"
#include "core/sheets/sheet_dialogs.h"
#include "core/widgets/dialogs.h"
#include "fakes/screen_shots.h"

#include <QLabel>

namespace {

TEST_F(Workspaces, ShotOfTheSavedKillSheets) {
  if (!shots::enabled()) GTEST_SKIP() << "screenshots are taken only with KESTROVE_SHOTS set";
  AutoSaved<AdvancedSurfaceSheetController> adv;
  killsheets::fillAdvanced(adv);
  auto aw = std::make_shared<AdvancedKillSheetWorkspace>(adv);
  settle(aw->save("Well A-7"));
  AutoSaved<LiteKillSheetController> lite;
  killsheets::fillLite(lite);
  settle(aw->hub().write("Lite 3", lite.toJson()));
  settle(aw->hub().write("Classic 9", killsheets::classic().toJson()));
  const QList<SavedSheetEntry> entries = settle(aw->listSaved());
  shots::capture(
      "kill-saved-sheets",
      [&] {
        auto* w = new QWidget;
        auto* nav = new Navigator(w);
        nav->setGeometry(0, 0, 1000, 760);
        auto first = nav->push(std::make_unique<Route>(RouteSettings{"/kill_sheet/advanced", {}}, new QLabel("sheet")));
        auto shown = presentDialog(nav, new SavedSheetsDialog(entries, QString("Well A-7")));
        (void)first;
        (void)shown;
        return w;
      },
      QSize(1000, 760));
}

}  // namespace
