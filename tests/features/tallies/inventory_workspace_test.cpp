/*
 * Drives an inventory workspace through saving, listing, opening and deleting, and checks the
 * controller it works on after each step. The fixture wires one controller and one workspace to a
 * file service, and the tests edit through the controller but save and open through the workspace.
 * Asynchronous calls are run to their end with settle, except the save-note dialog, which is
 * spawned so that the test can click while it waits. Items need an inventory with fields, so
 * startNew comes before the first pipe.
 */
#include "core/auth/app_owner.h"
#include "core/routing/navigator.h"
#include "core/sheets/sheet_hub.h"
#include "core/l10n/app_strings.h"
#include "core/utils/json.h"
#include "fakes/data_layer_env.h"
#include "features/files/services/cloud_files.h"
#include "features/files/services/local_store.h"
#include "features/files/services/zephyl_service.h"
#include "features/files/services/zephyl_sheet_store.h"
#include "features/tallies/inventory/inventory_controller.h"
#include "features/tallies/inventory/inventory_labels.h"
#include "features/tallies/inventory/inventory_workspace.h"
#include "support/run_until.h"
#include "support/spawn.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Saved inventories in the real device store in a temporary folder; signed in as "u1".
class InventoryStore : public ::testing::Test {
 protected:
  InventoryStore() {
    cloud = data.signIn("u1");
    AppOwner::set("u1");
    ZephylService::setInstance(&files);
    ZephylSheetStore::install();
  }
  // Pending cloud copies are drained while the service is still installed; clearing the instance
  // first would leave them running without it.
  ~InventoryStore() override {
    settle(SheetHub::cloudCopies().drain());
    ZephylService::setInstance(nullptr);
    AppOwner::set(AppOwner::kGuest);
  }

  // Goes straight to the hub, past workspace and controller, so a test can store content that they
  // would not produce.
  void write(const QString& name, const Json& data) { settle(SheetHub(SheetKind::inventory).write(name, data)); }
  // The quantity goes under the id of the open inventory's first field, so calling this while the
  // field list is empty would read out of range.
  InventoryItem pipe(qint64 good) {
    InventoryItem i = InventoryItem::make();
    i.description = "5in DP";
    return i.withQuantity(c.inventory().fields.at(0).id, good);
  }

  // Declaration order matters: the device store needs the folder's path, the service needs the
  // device store, and the workspace refers to the controller. Destruction runs the other way
  // round.
  DataLayerEnv data;
  QTemporaryDir dir;
  std::shared_ptr<IoLocalStore> device = std::make_shared<IoLocalStore>(dir.path());
  ZephylService files{device, std::make_shared<UnreachableCloudFiles>()};
  DataLayerEnv::Cloud cloud;
  InventoryController c;
  InventoryWorkspace w{c, [] { return usualInventoryFields(AppStrings::english()); }};
};

TEST_F(InventoryStore, EachSaveClosesOneLogEntryAndListsTheJoints) {
  w.startNew();
  ASSERT_EQ(c.inventory().fields.size(), 6);
  c.addItem(pipe(30));
  InventoryItem b = pipe(5);
  b.totalAll = 12;  // an override counts in the listing
  c.addItem(b);
  c.setDetails("  Rig 7 ", "");
  EXPECT_EQ(w.suggestedName(), "Rig 7");
  c.setDetails("Rig 7", "Yard 2");
  EXPECT_EQ(w.suggestedName(), "Rig 7 Yard 2");

  settle(w.save("Rig 7"));
  settle(w.save("Rig 7"));  // no changes in between: a second entry with none
  EXPECT_FALSE(w.isDirty());
  EXPECT_EQ(w.sheetName(), QString("Rig 7"));
  ASSERT_EQ(c.inventory().log.size(), 2);
  // Matches the two added items; the two setDetails calls are not expected to add to the count.
  EXPECT_EQ(c.inventory().log[0].changes.size(), 2);
  EXPECT_TRUE(c.inventory().log[1].changes.isEmpty());

  const QList<SavedSheetEntry> saved = settle(w.listSaved());
  ASSERT_EQ(saved.size(), 1);
  EXPECT_EQ(saved[0].name, "Rig 7");
  EXPECT_EQ(saved[0].rig, "Yard 2");
  ASSERT_EQ(saved[0].facts.size(), 1);
  // 30 from the first item plus the override of 12 from the second; its counted 5 would have given
  // 35.
  EXPECT_EQ(saved[0].facts[0].value, "42");
  EXPECT_TRUE(saved[0].facts[0].emphasised);

  // Empties the controller first, so the two items and two log entries found after opening can
  // only come from the stored file.
  c.startNew({});
  ASSERT_TRUE(settle(w.open(saved[0])));
  EXPECT_EQ(c.inventory().items.size(), 2);
  EXPECT_EQ(c.inventory().log.size(), 2);
  settle(w.deleteSaved(saved[0]));
  EXPECT_TRUE(settle(w.listSaved()).isEmpty());
}

// A damaged file neither hides the other inventories nor becomes the newest one.
TEST_F(InventoryStore, AnUnreadableInventoryIsSkipped) {
  EXPECT_FALSE(settle(w.openLatest()));  // none saved: nothing changes
  EXPECT_EQ(c.sheetName(), std::nullopt);
  EXPECT_FALSE(settle(latestInventory()));

  Inventory older;
  older.title = "Older";
  write("Older", older.toJson());
  // Advancing the clock between writes keeps the order of the saves clear: Older, Newer, then
  // Broken, which makes the unreadable one the latest written.
  data.clock.advance(std::chrono::minutes(1));
  Inventory newer;
  newer.title = "Newer";
  write("Newer", newer.toJson());
  data.clock.advance(std::chrono::minutes(1));
  LogCapture log;
  // This is well-formed JSON with a string where the list belongs, so storing it works and only
  // reading it as an inventory fails.
  write("Broken", Json{{"items", "not a list"}});

  const QList<SavedSheetEntry> saved = settle(w.listSaved());
  QStringList names;
  for (const SavedSheetEntry& e : saved) names << e.name;
  names.sort();
  EXPECT_EQ(names, (QStringList{"Newer", "Older"}));
  EXPECT_TRUE(log.contains("Broken"));
  ASSERT_TRUE(settle(w.openLatest()));
  EXPECT_EQ(c.inventory().title, "Newer");
  const std::optional<Inventory> latest = settle(latestInventory());
  ASSERT_TRUE(latest);
  EXPECT_EQ(latest->title, "Newer");

  // The listing leaves this one out, so its entry is built by hand. Opening it directly must
  // throw, and the inventory already open must stay.
  SavedSheetEntry broken;
  broken.identifier = broken.name = "Broken";
  EXPECT_THROW(settle(w.open(broken)), InventoryFormatError);
  EXPECT_EQ(c.inventory().title, "Newer");
}

struct Host {
  QWidget window;
  Navigator* nav = new Navigator(&window);
  Host() {
    window.resize(800, 700);
    nav->resize(800, 700);
    auto first = nav->push(std::make_unique<Route>(RouteSettings{"/", {}}, new QLabel("page")));
    window.show();
  }
  QWidget* page() const { return nav->top()->widget(); }
  // Finished dialogs can still be children of the navigator, so they are passed over; the result
  // is null when none is open.
  InventorySaveNoteDialog* dialog() const {
    for (auto* d : nav->findChildren<InventorySaveNoteDialog*>())
      if (!d->isFinished()) return d;
    return nullptr;
  }
};

TEST_F(InventoryStore, TheSaveNoteGatesTheSave) {
  w.startNew();
  c.addItem(pipe(8));
  Host host;

  // Cancelled: no note, the changes stay pending.
  std::optional<bool> answer;
  // The coroutine stays suspended in the dialog until a button is clicked, and writes to answer by
  // reference. An empty answer differs from false, so a dialog that never returned fails the check
  // too.
  auto t1 = spawn([&]() -> QCoro::Task<void> { answer = co_await w.askSaveNote(host.page()); });
  InventorySaveNoteDialog* d = host.dialog();
  ASSERT_TRUE(d);
  EXPECT_EQ(d->findChild<QLabel*>("pending-count")->text(), "1 change not saved");
  QTest::mouseClick(d->findChild<QPushButton*>("cancel"), Qt::LeftButton);
  EXPECT_EQ(answer, false);
  EXPECT_TRUE(w.isDirty());
  EXPECT_EQ(c.pending().size(), 1);

  // Blanks keep Save off; a note is kept trimmed and logged with the save.
  answer.reset();
  auto t2 = spawn([&]() -> QCoro::Task<void> { answer = co_await w.askSaveNote(host.page()); });
  d = host.dialog();
  ASSERT_TRUE(d);
  auto* save = d->findChild<QPushButton*>("save");
  auto* box = d->findChild<QPlainTextEdit*>("note");
  QTest::keyClicks(box, "   ");
  EXPECT_FALSE(save->isEnabled());
  // Typed after the three blanks already in the box, so the text has blanks at both ends and the
  // expected note shows that both are trimmed.
  QTest::keyClicks(box, "Count after the rig move ");
  EXPECT_TRUE(save->isEnabled());
  QTest::mouseClick(save, Qt::LeftButton);
  EXPECT_EQ(answer, true);
  EXPECT_EQ(w.note(), "Count after the rig move");
  settle(w.save("Rig 7"));
  EXPECT_EQ(c.inventory().log.last().comment, "Count after the rig move");
  // A successful save uses the note up, so it cannot be logged again with the next one.
  EXPECT_TRUE(w.note().isEmpty());

  auto t3 = spawn([&]() -> QCoro::Task<void> { answer = co_await w.askSaveNote(host.page()); });
  ASSERT_TRUE(host.dialog());
  EXPECT_EQ(host.dialog()->findChild<QLabel*>("pending-count")->text(), "No changes since the last save");
  // Closes the last dialog while the host and answer, which the waiting coroutine refers to, still
  // exist.
  host.dialog()->dismiss();
}

TEST_F(InventoryStore, AFailedWriteKeepsTheNoteAndTheChanges) {
  w.startNew();
  c.addItem(pipe(8));
  bool failed = false;
  try {
    settle(w.save("  "));  // the hub refuses a blank name
  } catch (const std::exception&) {
    failed = true;
  }
  EXPECT_TRUE(failed);
  EXPECT_TRUE(w.isDirty());
  EXPECT_EQ(c.pending().size(), 1);
  // The failed save must leave no log entry behind, while the one change stays pending for a later
  // save to record.
  EXPECT_TRUE(c.inventory().log.isEmpty());
}

}  // namespace
