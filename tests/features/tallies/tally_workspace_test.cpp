/*
 * Drives a tally workspace against an in-memory store: a sheet is edited through its controller,
 * then saved, listed, opened again and deleted through the workspace. The workspace is built on
 * the controller, so edits made on one side show up as dirty state or suggested names on the
 * other. Its store calls are coroutines, and waitFor blocks until a call is done, so the steps of
 * a test run strictly in order.
 */
#include "core/utils/json.h"
#include "editor_env.h"
#include "features/tallies/controllers/tally_detail_edits.h"
#include "features/tallies/controllers/tally_row_edits.h"
#include "features/tallies/services/tally_workspace.h"
#include "tally_store_double.h"

#include "core/l10n/app_language.h"
#include "core/l10n/app_strings.h"
#include "core/l10n/locale_controller.h"

#include <qcoro/qcorotask.h>

using namespace tallytest;

namespace {

class Workspace : public EditorTest {
 protected:
  MemoryHubs hubs;
};

TEST_F(Workspace, SaveListOpenAndDelete) {
  TallyEditorController c(TallyKind::casing, false, pipeTally(3, TallyKind::casing));
  TallyWorkspace w(c);
  EXPECT_EQ(w.kind(), SheetKind::casingTally);
  EXPECT_EQ(w.sheetName(), std::nullopt);
  StringItem r = c.sheet().items[0];
  r.length = 44.5;
  c.rowEdits().updateItem(r);
  ASSERT_TRUE(w.isDirty());

  QCoro::waitFor(w.save(QStringLiteral("Shoe track")));
  EXPECT_EQ(w.sheetName(), QString("Shoe track"));
  EXPECT_FALSE(w.isDirty());
  // Looks into the store itself, so the check does not lean on the workspace's own reading.
  const Json stored = hubs.store->folders[TallyKind::casing].at(0).data;
  EXPECT_EQ(json::textOr(stored, "sheetName"), "Shoe track");
  EXPECT_FALSE(json::textOr(stored, "modifiedAt").isEmpty());

  const QList<SavedSheetEntry> entries = QCoro::waitFor(w.listSaved());
  ASSERT_EQ(entries.size(), 1);
  EXPECT_EQ(entries[0].name, "Shoe track");

  // Opening reads the saved sheet back, clean, under its name.
  c.startNew();
  // The new sheet drops both the pipes and the name, so the 44.5 found after opening can come only
  // from the store.
  EXPECT_FALSE(w.hasData());
  EXPECT_EQ(w.sheetName(), std::nullopt);
  ASSERT_TRUE(QCoro::waitFor(w.open(entries[0])));
  EXPECT_EQ(w.sheetName(), QString("Shoe track"));
  EXPECT_FALSE(w.isDirty());
  ASSERT_EQ(c.sheet().items.size(), 3);
  EXPECT_EQ(*c.sheet().items[0].length, 44.5);

  QCoro::waitFor(w.deleteSaved(entries[0]));
  EXPECT_TRUE(QCoro::waitFor(w.listSaved()).isEmpty());
  // The entry is now a stale handle. Opening it returns false and the three pipes stay.
  EXPECT_FALSE(QCoro::waitFor(w.open(entries[0])));  // gone: nothing changes
  EXPECT_EQ(c.sheet().items.size(), 3);
}

TEST_F(Workspace, AnUnreadableSavedFileLeavesTheEditorAsItWas) {
  TallyEditorController c(TallyKind::drillPipe, false, pipeTally(2));
  TallyWorkspace w(c);
  // Valid JSON of the wrong shape: a text stands where the list of items belongs.
  hubs.put(TallyKind::drillPipe, "Broken.json", Json{{"items", "not a list"}});
  SavedSheetEntry e;
  e.identifier = e.name = QStringLiteral("Broken");
  EXPECT_FALSE(QCoro::waitFor(w.open(e)));
  EXPECT_EQ(c.sheet().items.size(), 2);
  EXPECT_EQ(w.sheetName(), std::nullopt);
}

TEST_F(Workspace, SuggestedNames) {
  TallyEditorController c(TallyKind::casing, false);
  TallyWorkspace w(c);
  EXPECT_EQ(w.suggestedName(), "Casing tally 2026-03-01");
  {
    // The proposed name is the user's to keep: it reads in their language.
    AppStrings::load(AppLanguage::find(QStringLiteral("ar"))->locale()).waitForFinished();
    LocaleController::instance().select(AppLanguage::find(QStringLiteral("ar")));
    EXPECT_EQ(w.suggestedName(), QString::fromUtf8("سجل أطوال التغليف 2026-03-01"));
    // The controller is one instance for the whole process, so the language choice must be undone
    // for later tests.
    LocaleController::instance().select(nullptr);
  }
  TallyHeader h = c.sheet().header;
  h.well = "  W-1 ";
  c.detailEdits().setHeader(h);
  // Spaces around the well are trimmed, and a title goes in front of it.
  EXPECT_EQ(w.suggestedName(), "W-1");
  h.title = "Intermediate";
  c.detailEdits().setHeader(h);
  EXPECT_EQ(w.suggestedName(), "Intermediate W-1");
}

TEST_F(Workspace, ReportOfTheOpenSheet) {
  TallyEditorController c(TallyKind::drillPipe, false, pipeTally(4));
  TallyWorkspace w(c);
  const SheetReport r = QCoro::waitFor(w.buildReport());
  EXPECT_EQ(r.kind, "pipe_tally");
  // Searches by label, so the order of the headline fields is free.
  EXPECT_TRUE(std::any_of(r.headline.begin(), r.headline.end(),
                          [](const ReportField& f) { return f.label == "Joints" && f.value == "4"; }));
}

}  // namespace
