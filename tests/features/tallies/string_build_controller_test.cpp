#include "core/database/screen_state_repository.h"
#include "core/utils/json.h"
#include "editor_env.h"
#include "features/tallies/string_builder/string_build_controller.h"
#include "features/tallies/string_builder/string_build_workspace.h"
#include "tally_store_double.h"

#include <QSignalSpy>
#include <qcoro/qcorotask.h>

using namespace tallytest;
using namespace std::chrono_literals;

namespace {

BuildSegment part(TallyKind kind, int joints = 2, const QString& title = {}) {
  TallySheet s = pipeTally(joints, kind);
  s.header.title = title;
  return BuildSegment::make(s);
}

// Whether the task ended with an error.
template <class T>
bool fails(QCoro::Task<T> task) {
  auto wrapper = [](QCoro::Task<T> t) -> QCoro::Task<bool> {
    try {
      co_await t;
    } catch (...) {
      co_return true;
    }
    co_return false;
  };
  return QCoro::waitFor(wrapper(std::move(task)));
}

QStringList titles(const StringBuildController& c) {
  QStringList out;
  for (const BuildSegment& s : c.build().segments) out << s.sheet.header.title;
  return out;
}

class StringBuilding : public EditorTest {
 protected:
  Json storedDraft() {
    const auto record = SharedPrefsScreenStateRepository().restoreScreenState(StringBuildController::kDraftId);
    if (!record) return nullptr;
    return json::parse(record->statePayload).value_or(Json("unreadable"));
  }
  MemoryHubs hubs;
};

TEST_F(StringBuilding, HistoryKeepsSixtyBuilds) {
  AutoSaved<StringBuildController> c(false);
  EXPECT_EQ(c.build().runType, RunType::drillString);
  EXPECT_EQ(c.build().header.safetyFactor, 15);
  for (int k = 0; k < 61; ++k) {
    TallyHeader h = c.build().header;
    h.title = QString::number(k);
    c.setHeader(h);
  }
  EXPECT_EQ(c.undoCount(), 60);
  for (int k = 0; k < 60; ++k) c.undo();
  EXPECT_EQ(c.build().header.title, "0");  // the build after the first edit
  c.undo();
  EXPECT_EQ(c.build().header.title, "0");
  EXPECT_TRUE(c.dirty());
  c.redo();
  EXPECT_EQ(c.build().header.title, "1");
  ASSERT_TRUE(c.canRedo());
  c.addSegment(part(TallyKind::bha));  // an edit after an undo drops the redo history
  EXPECT_FALSE(c.canRedo());
}

TEST_F(StringBuilding, AddingSavedTalliesAndLinerFlags) {
  AutoSaved<StringBuildController> c(false);
  EXPECT_EQ(c.addSaved({}), 0);
  EXPECT_FALSE(c.canUndo());
  EXPECT_FALSE(c.dirty());

  TallySheet untitled = pipeTally(3, TallyKind::casing);
  TallySheet bha = pipeTally(1, TallyKind::bha);
  bha.header.title = "Motor BHA";
  const QDateTime at(QDate(2026, 2, 1), QTime(8, 0), Qt::UTC);
  c.setDetails(c.build().header, RunType::linerRun, 4500);
  EXPECT_EQ(c.addSaved({savedOf("7in liner", untitled, at), savedOf("BHA 1", bha), savedOf("DP", pipeTally(2))}), 3);
  ASSERT_EQ(c.build().segments.size(), 3);
  EXPECT_EQ(titles(c), (QStringList{"7in liner", "Motor BHA", "DP"}));
  const BuildSegment& liner = c.build().segments[0];
  EXPECT_EQ(liner.sourceName, QString("7in liner"));
  EXPECT_EQ(liner.sourceModified->at, at);
  EXPECT_TRUE(liner.partOfLiner);  // casing in a liner run
  EXPECT_FALSE(c.build().segments[1].partOfLiner);
  EXPECT_EQ(c.build().previousShoe, 4500);
  c.undo();  // one step for all three
  EXPECT_TRUE(c.build().segments.isEmpty());

  c.setDetails(c.build().header, RunType::drillString, std::nullopt);
  c.addSaved({savedOf("Casing", untitled)});
  EXPECT_FALSE(c.build().segments[0].partOfLiner);
  EXPECT_EQ(c.build().previousShoe, std::nullopt);
}

TEST_F(StringBuilding, FillMovesAndKeysNoPartHas) {
  AutoSaved<StringBuildController> c(false);
  for (const char* t : {"a", "b", "c"}) c.addSegment(part(TallyKind::drillPipe, 2, t));
  const auto key = [&](int i) { return c.build().segments[i].key; };
  const auto fills = [&] {
    QString out;
    for (const BuildSegment& s : c.build().segments) out += s.fillToTarget ? '1' : '0';
    return out;
  };
  c.setFill(key(0), true);
  c.setFill(key(1), true);
  EXPECT_EQ(fills(), "010");
  c.setFill(key(1), false);
  EXPECT_EQ(fills(), "000");
  c.setFill(key(0), true);
  c.setFill(key(2), false);
  EXPECT_EQ(fills(), "100");

  c.moveSegment(0, 5);
  EXPECT_EQ(titles(c), (QStringList{"b", "c", "a"}));
  const int steps = c.undoCount();
  c.moveSegment(3, 0);
  c.moveSegment(-1, 0);
  EXPECT_EQ(c.undoCount(), steps);
  c.moveSegment(1, 1);  // the same place still records a step
  EXPECT_EQ(c.undoCount(), steps + 1);

  // An unknown key still commits, leaving the parts as they were.
  const StringBuild before = c.build();
  c.markSaved("x");
  c.removeSegment("nobody");
  EXPECT_TRUE(c.dirty());
  EXPECT_EQ(c.build().segments.size(), before.segments.size());
  c.setPartOfLiner(key(1), true);
  EXPECT_TRUE(c.build().segments[1].partOfLiner);
  c.removeSegment(key(1));
  EXPECT_EQ(titles(c), (QStringList{"b", "a"}));
}

TEST_F(StringBuilding, ChangedSourcesAndTakingThemOver) {
  AutoSaved<StringBuildController> c(false);
  TallyLibrary library;
  QSignalSpy spy(&c, &ChangeNotifier::changed);
  QCoro::waitFor(c.checkSources(library));  // nothing sourced: no notification
  EXPECT_EQ(spy.count(), 0);

  const QDateTime t0(QDate(2026, 2, 1), QTime(8, 0), Qt::UTC);
  TallySheet dp = pipeTally(2);
  dp.header.title = "5in DP";
  BuildSegment same = c.segmentFrom(savedOf("Same", dp, t0));
  BuildSegment later = c.segmentFrom(savedOf("Later", dp, t0));
  BuildSegment undated = c.segmentFrom(savedOf("Undated", dp));
  later.fillToTarget = true;
  later.belowOverride = 100;
  for (const BuildSegment& s : {same, later, undated}) c.addSegment(s);

  const auto put = [&](const QString& name, const TallySheet& s, const QDateTime& at) {
    Json data = s.toJson();
    data["modifiedAt"] = json::toStd(IsoStamp{at, 0}.toIso());
    data["sheetName"] = json::toStd(name);
    hubs.put(TallyKind::drillPipe, name + ".json", data);
  };
  put("Same", dp, t0);
  put("Later", pipeTally(5), t0.addSecs(1));
  put("Undated", dp, t0);
  put("later", pipeTally(7), t0.addSecs(9));  // names match with case
  QCoro::waitFor(c.checkSources(library));
  EXPECT_EQ(spy.count(), 4);
  EXPECT_EQ(QSet<QString>(c.changedSources().keyBegin(), c.changedSources().keyEnd()),
            (QSet<QString>{later.key, undated.key}));

  c.updateFromSource(later.key);
  const BuildSegment& now = c.build().segments[1];
  EXPECT_EQ(now.key, later.key);
  EXPECT_EQ(now.sheet.items.size(), 5);
  EXPECT_EQ(now.sheet.header.title, "Later");  // a blank title takes the saved name again
  EXPECT_TRUE(now.fillToTarget);
  EXPECT_EQ(now.belowOverride, 100);
  EXPECT_EQ(now.sourceModified->at, t0.addSecs(1));
  EXPECT_FALSE(c.changedSources().contains(later.key));
  c.undo();
  EXPECT_EQ(c.build().segments[1].sheet.items.size(), 2);
  EXPECT_FALSE(c.changedSources().contains(later.key));
  const int steps = c.undoCount();
  c.updateFromSource("nobody");
  EXPECT_EQ(c.undoCount(), steps);
}

TEST_F(StringBuilding, Drafts) {
  {
    AutoSaved<StringBuildController> c;
    QCoro::waitFor(c.initAutoSave());
    TallyHeader h = c.build().header;
    h.title = "Run 3";
    c.setHeader(h);
    c.markSaved("Run 3");
    c.addSegment(part(TallyKind::casing));
    env.clock.advance(400ms);
  }
  const Json draft = storedDraft();
  EXPECT_EQ(json::textOr(draft, "name"), "Run 3");
  EXPECT_EQ(draft.value("dirty", false), true);

  AutoSaved<StringBuildController> again;
  QCoro::waitFor(again.initAutoSave());
  EXPECT_TRUE(QCoro::waitFor(again.restoreDraft()));
  EXPECT_EQ(again.build().segments.size(), 1);
  EXPECT_EQ(again.name(), QString("Run 3"));
  EXPECT_TRUE(again.dirty());
  EXPECT_FALSE(again.canUndo());

  // Clean with parts, or dirty without data: "dirty" false.
  again.markSaved("Run 3");
  EXPECT_EQ(again.serializeState().value("dirty", true), false);
  AutoSaved<StringBuildController> empty;
  TallyHeader h = empty.build().header;
  h.rig = "R1";
  empty.setHeader(h);
  EXPECT_EQ(empty.serializeState().value("dirty", true), false);

  // Unreadable drafts leave the controller as it was.
  LogCapture log;
  again.addSegment(part(TallyKind::bha));
  for (const Json& bad :
       {Json{{"build", Json{{"segments", Json::object()}}}}, Json{{"build", Json::object()}, {"name", 7}}}) {
    again.deserializeState(bad);
    EXPECT_EQ(again.build().segments.size(), 2);
    EXPECT_TRUE(again.dirty());
  }
  EXPECT_TRUE(log.contains("String draft could not be read: "));
  again.deserializeState(Json{{"name", "x"}});
  EXPECT_EQ(again.build().segments.size(), 2);
}

TEST_F(StringBuilding, ExportOnlyControllersWriteNoDraft) {
  AutoSaved<StringBuildController> c(false);
  QCoro::waitFor(c.initAutoSave());
  c.addSegment(part(TallyKind::casing));
  c.markSaved("Shoe");
  c.addSegment(part(TallyKind::casing));
  env.clock.advance(1s);
  QCoro::waitFor(AutoSaveMixin::writeChain().drain());
  EXPECT_TRUE(c.serializeState().empty());
  EXPECT_TRUE(storedDraft().is_null());
}

TEST_F(StringBuilding, WorkspaceSavesListsAndOpens) {
  AutoSaved<StringBuildController> c(false);
  StringBuildWorkspace w(c);
  EXPECT_EQ(w.kind(), SheetKind::stringBuild);
  EXPECT_EQ(w.suggestedName(), "String 2026-03-01");
  TallyHeader h = c.build().header;
  h.well = " W-12 ";
  c.setHeader(h);
  EXPECT_EQ(w.suggestedName(), "W-12");
  h.title = "Run 3 liner";
  c.setHeader(h);
  EXPECT_EQ(w.suggestedName(), "Run 3 liner W-12");

  c.addSegment(part(TallyKind::casing, 3, "Liner"));
  QCoro::waitFor(w.save("Run 3"));
  EXPECT_FALSE(w.isDirty());
  EXPECT_EQ(w.sheetName(), QString("Run 3"));
  const QList<SavedSheetEntry> entries = QCoro::waitFor(w.listSaved());
  ASSERT_EQ(entries.size(), 1);
  EXPECT_EQ(entries[0].name, "Run 3");
  EXPECT_EQ(entries[0].well.trimmed(), "W-12");

  c.startNew();
  c.addSegment(part(TallyKind::bha));
  ASSERT_TRUE(QCoro::waitFor(w.open(entries[0])));
  EXPECT_FALSE(w.isDirty());
  EXPECT_FALSE(c.canUndo());
  EXPECT_TRUE(c.changedSources().isEmpty());
  ASSERT_EQ(c.build().segments.size(), 1);
  EXPECT_EQ(c.build().segments[0].sheet.items.size(), 3);

  // A failed write keeps the build dirty under its old name.
  c.addSegment(part(TallyKind::bha));
  hubs.store->failWrites = true;
  EXPECT_TRUE(fails(w.save("Other")));
  EXPECT_TRUE(w.isDirty());
  EXPECT_EQ(w.sheetName(), QString("Run 3"));
  hubs.store->failWrites = false;

  // An unreadable saved file throws out of open and the build stays.
  hubs.put(TallyKind::string, "Bad.json", Json{{"segments", "no"}});
  SavedSheetEntry bad;
  bad.identifier = bad.name = "Bad";
  EXPECT_TRUE(fails(w.open(bad)));
  EXPECT_EQ(c.build().segments.size(), 2);
  bad.identifier = "Missing";
  EXPECT_FALSE(QCoro::waitFor(w.open(bad)));

  QCoro::waitFor(w.deleteSaved(entries[0]));
  EXPECT_TRUE(QCoro::waitFor(w.listSaved()).isEmpty());  // the unreadable file is skipped
}

}  // namespace
