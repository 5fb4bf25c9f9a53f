/*
 * Checks how TallyEditorController keeps the sheet, undo history, selection, shown rows, side
 * panel and stored draft in step while edits come in. A test builds a controller from a few rows,
 * drives it through its parts (rowEdits, detailEdits, columnEdits, panels, drafts) and reads the
 * outcome back from the controller or, for drafts, from the screen state repository. Settings sit
 * outside the sheet, so setSettings reaches a live controller without a commit. Draft tests call
 * drafts().start() and then move the test clock or drain the write chain before they read the
 * stored record.
 */
#include "core/database/screen_state_repository.h"
#include "core/utils/json.h"
#include "editor_env.h"
#include "features/tallies/controllers/tally_column_edits.h"
#include "features/tallies/controllers/tally_detail_edits.h"
#include "features/tallies/controllers/tally_drafts.h"
#include "features/tallies/controllers/tally_panels.h"
#include "features/tallies/controllers/tally_row_edits.h"

#include <QSignalSpy>
#include <qcoro/qcorotask.h>

using namespace tallytest;
using namespace std::chrono_literals;

namespace {

class Controller : public EditorTest {
 protected:
  // Tells two failures apart: a null Json means no record is stored for this kind, while the text
  // "unreadable" means a record exists but its payload does not parse.
  Json storedDraft(TallyKind kind) {
    const auto record = SharedPrefsScreenStateRepository().restoreScreenState(TallyDrafts::idOf(kind));
    if (!record) return nullptr;
    return json::parse(record->statePayload).value_or(Json("unreadable"));
  }
};

// 101 commits against a limit of 100 steps push out the oldest one. That is why undoing as far as
// possible stops at row 0 = 40 and does not reach the loaded sheet.
TEST_F(Controller, HistoryKeepsOneHundredSheetsAndShareRows) {
  TallyEditorController c(TallyKind::drillPipe, false, pipeTally(400));
  const TallySheet loaded = c.sheet();
  // Row k gets length 40 + k, so a length read later tells which commits are in effect: 40 in row
  // 0 is the first commit, 41 in row 1 the second.
  for (int k = 0; k < 101; ++k) {
    StringItem r = c.sheet().items[k];
    r.length = 40 + k;
    c.rowEdits().updateItem(r);
  }
  EXPECT_EQ(c.undoCount(), 100);
  while (c.canUndo()) c.undo();
  // The oldest step left is the sheet after the first commit, not the loaded one.
  EXPECT_EQ(*c.sheet().items[0].length, 40);
  EXPECT_EQ(c.sheet().items[1].length, loaded.items[1].length);
  EXPECT_EQ(c.redoCount(), 100);
  // A step costs a pointer per row and the rows it changed: far below a copy per step.
  EXPECT_LT(c.history().approximateBytes(), 100 * 400 * static_cast<qint64>(sizeof(StringItem)) / 10);

  c.redo();
  EXPECT_EQ(*c.sheet().items[1].length, 41);
  // 99 redo steps are still waiting here. A new commit drops them, since they were built on a
  // sheet that no longer follows.
  StringItem r = c.sheet().items[2];
  r.serial = "X";
  c.rowEdits().updateItem(r);
  EXPECT_FALSE(c.canRedo());
  c.undo();
  c.redo();
  EXPECT_EQ(c.sheet().items[2].serial, "X");
  EXPECT_TRUE(c.dirty());
}

TEST_F(Controller, LoadStartsAfreshButKeepsTheFilter) {
  TallyEditorController c(TallyKind::drillPipe, false, pipeTally(5));
  c.rowEdits().setStatus({c.sheet().items[4].key}, ItemStatus::spare);
  c.setView(TallyList::spares);
  c.setView(TallyList::tally);
  // The predicate takes a place in the sheet, not a row, so it can outlive the rows it was set on.
  // Applied to the four loaded rows it lets places 0 and 1 through, hence two row keys below.
  c.setFilter("serial", "DP", [](int i) { return i < 2; });
  c.selectAll();
  // Loading replaces the sheet without a commit: both history directions and the selection are
  // emptied, and the last argument becomes the dirty state.
  c.load(pipeTally(4), QStringLiteral("Saved"), false);
  EXPECT_FALSE(c.canUndo());
  EXPECT_FALSE(c.canRedo());
  EXPECT_TRUE(c.selected().isEmpty());
  EXPECT_EQ(c.shownList(), TallyList::tally);
  ASSERT_TRUE(c.filter());
  EXPECT_EQ(c.rowKeys().size(), 2);
  EXPECT_EQ(c.savedName(), "Saved");
  EXPECT_FALSE(c.dirty());
}

TEST_F(Controller, BlankSheetsAndHooks) {
  EXPECT_EQ(TallyEditorController::blankSheet(TallyKind::casing).standSize, 1);
  EXPECT_EQ(TallyEditorController::blankSheet(TallyKind::bha).standSize, 3);
  EXPECT_EQ(TallyEditorController::blankSheet(TallyKind::drillPipe).standSize, 3);
  EXPECT_EQ(TallyEditorController::blankSheet(TallyKind::bha).header.safetyFactor, 15);

  TallyEditorController c(TallyKind::casing, true);
  int undos = 0, commits = 0;
  // The first hook runs on a commit and the second takes over undo. Empty entries leave a hook
  // unset.
  c.setHooks(
      {[&](const TallySheet&) { ++commits; }, [&] { ++undos; }, {}, [] { return std::optional<bool>(true); }, {}});
  c.rowEdits().addItem(joint(40));
  EXPECT_EQ(commits, 1);
  EXPECT_EQ(c.undoCount(), 1);
  // With an undo hook set, undo() only calls the hook. The added row and the controller's own step
  // both stay, so whoever supplies the hook has to do the undoing.
  c.undo();
  EXPECT_EQ(undos, 1);
  EXPECT_EQ(c.undoCount(), 1);  // the part's own stack is left alone
  EXPECT_EQ(c.sheet().items.size(), 1);
  EXPECT_TRUE(c.canUndo());
  EXPECT_FALSE(c.canRedo());
}

TEST_F(Controller, SettingsAndListsRecomputeWithoutAnUndoStep) {
  TallyEditorController c(TallyKind::drillPipe, false, pipeTally(4));
  // The spy has to exist before the settings change, as it counts only signals sent after it is
  // connected. The check below asks for at least one, so the number of signals per change is not
  // fixed.
  QSignalSpy told(&c, &ChangeNotifier::changed);
  // The chosen set holds item and length, yet the layout also starts with "number": that column is
  // put in front whether or not the settings list it.
  setSettings([](TallySettings& s) { s.columns = {{TallyKind::drillPipe, {TallyColumn::item, TallyColumn::length}}}; });
  EXPECT_GE(told.count(), 1);
  EXPECT_EQ(c.layoutColumns(), (QStringList{"number", "item", "length"}));
  EXPECT_FALSE(c.canUndo());

  const QString last = c.sheet().items[3].key;
  c.selectOnly(last);
  // A spare does not belong to the tally list on show, so the row leaves the view and the
  // selection must let go of it. Otherwise a later edit of the selection would hit a row the user
  // cannot see.
  c.rowEdits().setStatus({last}, ItemStatus::spare);
  EXPECT_TRUE(c.selected().isEmpty());  // the row left the shown list
}

TEST_F(Controller, DraftRestoresAfterARestart) {
  {
    // The block ends the first controller's life, so the second one below can get its rows only
    // from the stored draft.
    TallyEditorController c(TallyKind::drillPipe, false);
    QCoro::waitFor(c.drafts().start());
    c.rowEdits().addItem(joint(31.5));
    TallyHeader h = c.sheet().header;
    h.well = "W-7";
    c.detailEdits().setHeader(h);
    // Saving here and then adding one more row gives a draft with both a saved name and unsaved
    // changes, which are checked separately below.
    c.markSaved("Evening");
    c.rowEdits().addItem(joint(30));
    env.clock.advance(400ms);
  }
  const Json draft = storedDraft(TallyKind::drillPipe);
  EXPECT_EQ(json::textOr(draft, "name"), "Evening");
  EXPECT_EQ(draft.value("dirty", false), true);
  EXPECT_EQ(draft.value("_unsaved", false), true);

  TallyEditorController again(TallyKind::drillPipe, false);
  QCoro::waitFor(again.drafts().start());
  // Restoring brings back both rows, the header, the name and the dirty state, but it is not an
  // edit: there is nothing to undo afterwards.
  EXPECT_TRUE(QCoro::waitFor(again.drafts().restoreDraft()));
  EXPECT_EQ(again.sheet().items.size(), 2);
  EXPECT_EQ(again.sheet().header.well, "W-7");
  EXPECT_EQ(again.savedName(), "Evening");
  EXPECT_TRUE(again.dirty());
  EXPECT_FALSE(again.canUndo());
}

TEST_F(Controller, DraftRules) {
  // Unsaved changes without data draft as clean.
  TallyEditorController c(TallyKind::casing, false);
  // The stand size changes the sheet and makes it dirty, but there are still no rows, so the draft
  // counts as having nothing to lose.
  c.detailEdits().setStandSize(4);
  EXPECT_TRUE(c.dirty());
  EXPECT_FALSE(c.drafts().draftIsUnsaved());
  // The fallback is the opposite of the expected value, so a missing "dirty" key fails the check
  // instead of passing by chance. The other reads of this key do the same.
  EXPECT_EQ(c.drafts().serializeState().value("dirty", true), false);

  // markSaved writes at once.
  QCoro::waitFor(c.drafts().start());
  c.rowEdits().addItem(joint(40));
  c.markSaved("Shoe track");
  // The write runs through a queue, so it must be drained before the record is read. The clock is
  // not moved, which shows that the write did not wait for a delay.
  QCoro::waitFor(AutoSaveMixin::writeChain().drain());
  EXPECT_EQ(storedDraft(TallyKind::casing).value("dirty", true), false);
  EXPECT_EQ(json::textOr(storedDraft(TallyKind::casing), "name"), "Shoe track");

  // An embedded controller writes none.
  TallyEditorController part(TallyKind::bha, true);
  // Even when started, edited and given a full second, the embedded controller stores nothing, and
  // its serialized state is empty too.
  QCoro::waitFor(part.drafts().start());
  part.rowEdits().addItem(row(ItemType::bit, 1));
  env.clock.advance(1s);
  EXPECT_TRUE(part.drafts().serializeState().empty());
  EXPECT_TRUE(storedDraft(TallyKind::bha).is_null());

  // "dirty" as text loads clean; a draft of the wrong kinds changes nothing.
  TallyEditorController d(TallyKind::drillPipe, false, pipeTally(2));
  Json text = d.drafts().serializeState();
  text["dirty"] = "true";
  d.drafts().deserializeState(text);
  EXPECT_FALSE(d.dirty());
  LogCapture log;
  // Three ways to be wrong: items that are a number, a name that is a number, and a sheet of
  // another kind than the controller's.
  for (Json bad : {Json{{"sheet", Json{{"items", 5}}}}, Json{{"sheet", Json::object()}, {"name", 7}},
                   Json{{"sheet", TallyEditorController::blankSheet(TallyKind::bha).toJson()}}}) {
    // Each round adds a row first, so the sheet is dirty and differs from the round before. A
    // draft applied in part would show in the keys or the dirty flag. Two rows plus three rounds
    // make the five counted at the end.
    d.rowEdits().addItem(joint(29));
    const QStringList before = keysOf(d);
    d.drafts().deserializeState(bad);
    EXPECT_EQ(keysOf(d), before);
    EXPECT_TRUE(d.dirty());
  }
  EXPECT_TRUE(log.contains("Tally draft could not be read: "));
  d.drafts().deserializeState(Json{{"sheet", 3}});  // not an object: ignored silently
  EXPECT_EQ(d.sheet().items.size(), 5);
}

// ---- edits

TEST_F(Controller, AddingAndInsertingRows) {
  TallyEditorController c(TallyKind::drillPipe, false, pipeTally(6));
  c.setView(TallyList::spares);
  // newJoint takes its status from the list on show: a spare while spares are shown, in the string
  // while the tally is shown. addItem itself keeps the status it is given, as the rejected row
  // below proves.
  c.rowEdits().addItem(c.rowEdits().newJoint(31, "S1"));
  EXPECT_EQ(c.sheet().items.last().status, ItemStatus::spare);
  c.rowEdits().addItem(row(ItemType::joint, 30, ItemStatus::rejected));
  EXPECT_EQ(c.sheet().items.last().status, ItemStatus::rejected);
  c.setView(TallyList::tally);
  c.rowEdits().addItem(c.rowEdits().newJoint(31, "T1"));
  EXPECT_EQ(c.sheet().items.last().status, ItemStatus::inString);

  const StringItem a = joint(1), b = joint(2);
  // A negative place means different things to the two calls: insertItems puts the row at the
  // front, while insertCopies appends it at the end.
  c.rowEdits().insertItems({a}, -3);
  EXPECT_EQ(c.sheet().items.first().key, a.key);
  // Copies get keys of their own, because rows are found by key and a repeated one would be
  // ambiguous. The result is the number of rows added.
  EXPECT_EQ(c.rowEdits().insertCopies({b}, -3), 1);
  EXPECT_EQ(*c.sheet().items.last().length, 2);
  EXPECT_NE(c.sheet().items.last().key, b.key);

  // Right after the first row that is joint 5 (the row put in front is joint 1).
  const StringItem five = joint(5.5);
  // Row a is joint 1 and the four pipe rows behind it are joints 2 to 5. Joint 5 therefore sits at
  // place 4 and the new row lands at place 5.
  c.rowEdits().insertAfterJoint(5, {five});
  EXPECT_EQ(c.indexOf(five.key), 5);
  EXPECT_EQ(c.calc().rows[4].jointNumber, 5);
  const StringItem zero = joint(0.5), none = joint(9.5);
  // Joint 0 stands for the place before the first joint. A number no joint has, like 999 below,
  // sends the row to the end instead of dropping it.
  c.rowEdits().insertAfterJoint(0, {zero});
  EXPECT_EQ(c.indexOf(zero.key), 0);
  c.rowEdits().insertAfterJoint(999, {none});
  EXPECT_EQ(c.indexOf(none.key), c.sheet().items.size() - 1);

  const int steps = c.undoCount();
  // A call that finds no row leaves the history alone, so undo does not appear to do nothing. Two
  // rows removed by one call count as one step.
  EXPECT_EQ(c.rowEdits().removeItems({"no such key"}), 0);
  EXPECT_EQ(c.undoCount(), steps);
  EXPECT_EQ(c.rowEdits().removeItems({a.key, none.key}), 2);
  EXPECT_EQ(c.undoCount(), steps + 1);
}

TEST_F(Controller, MovesAndDrops) {
  TallyEditorController c(TallyKind::drillPipe, false, pipeTally(5));
  const QStringList k = keysOf(c);
  // A block that already touches the top cannot go up: the call answers false and the order stays.
  EXPECT_FALSE(c.rowEdits().moveKeys({k[0], k[1]}, -1));
  // The pair moves as one block past its neighbour: k1 ends up below k3, and the order inside the
  // pair is kept.
  EXPECT_TRUE(c.rowEdits().moveKeys({k[2], k[3]}, -1));
  EXPECT_EQ(keysOf(c), (QStringList{k[0], k[2], k[3], k[1], k[4]}));
  EXPECT_TRUE(c.rowEdits().moveKeys({k[2], k[3]}, 1));
  EXPECT_EQ(keysOf(c), k);

  c.rowEdits().setStatus({k[1], k[3]}, ItemStatus::spare);
  c.panels().setSideSelected({k[1], k[3]});
  c.panels().showSide(TallyList::spares);
  // Showing another side list clears its selection, so the keys are set again here. Without this
  // the empty selection checked after the move would prove nothing.
  c.panels().setSideSelected({k[1], k[3]});
  // Taking out k1 and k3 leaves k0, k2, k4, so the target row is no longer there to be placed
  // before. The pair goes behind k4 in its old order, and both rows become part of the string
  // again.
  c.rowEdits().moveToTally({k[1], k[3]}, c.indexOf(k[3]));  // the target row is among the moved
  EXPECT_EQ(keysOf(c), (QStringList{k[0], k[2], k[4], k[1], k[3]}));
  EXPECT_TRUE(c.panels().sideSelected().isEmpty());
  EXPECT_EQ(c.sheet().items[3].status, ItemStatus::inString);

  // Three shown rows, top first: slot 0 none, 1 v[2], 2 v[1], 3 v[0].
  TallyEditorController t(TallyKind::drillPipe, false, pipeTally(3));
  setSettings([](TallySettings& s) { s.topFirst = true; });
  // These are sheet places in sheet order, whichever way the rows are drawn. With topFirst the
  // screen shows v[2], v[1], v[0], so a drop between the first two must insert before v[2].
  const QList<int> v = t.visible();
  // No value means "append at the end". With topFirst that is the slot above the top row; in
  // normal order, tested below, it is slot 3, under the last row.
  EXPECT_EQ(t.dropBefore(0), std::nullopt);
  EXPECT_EQ(t.dropBefore(1), v[2]);
  EXPECT_EQ(t.dropBefore(2), v[1]);
  EXPECT_EQ(t.dropBefore(3), v[0]);
  EXPECT_EQ(t.dropBefore(-1), std::nullopt);
  EXPECT_EQ(t.displayOf(v[0]), 2);
  setSettings([](TallySettings& s) { s.topFirst = false; });
  EXPECT_EQ(t.dropBefore(1), v[1]);
  EXPECT_EQ(t.dropBefore(3), std::nullopt);
}

TEST_F(Controller, Details) {
  TallyEditorController c(TallyKind::casing, false);
  // The stand size is held between 1 and 10: 0 becomes 1 and 12 becomes 10.
  c.detailEdits().setStandSize(0);
  EXPECT_EQ(c.sheet().standSize, 1);
  c.detailEdits().setStandSize(12);
  EXPECT_EQ(c.sheet().standSize, 10);

  PipeSpec gradeOnly;
  gradeOnly.grade = "P110";
  gradeOnly.makeUpLoss = 0.4;
  // Clearing the loss of a spec that has only a grade besides it removes the whole spec. With a
  // label, as in the second half, the spec stays and just its loss is emptied.
  c.detailEdits().setSpec(gradeOnly);
  c.detailEdits().setMakeUpLoss(std::nullopt);
  EXPECT_FALSE(c.sheet().spec);
  PipeSpec labelled;
  labelled.label = "9 5/8 47#";
  labelled.makeUpLoss = 0.4;
  c.detailEdits().setSpec(labelled);
  c.detailEdits().setMakeUpLoss(std::nullopt);
  ASSERT_TRUE(c.sheet().spec);
  EXPECT_FALSE(c.sheet().spec->makeUpLoss);
  c.detailEdits().setMakeUpLoss(0.375);
  EXPECT_EQ(c.sheet().spec->makeUpLoss, 0.375);

  c.detailEdits().addNote({12000, "TOL 2"});
  // Notes are kept in order of depth, so 9850 comes before the 12000 entered earlier. Equal notes
  // are not merged.
  c.detailEdits().addNote({9850, "TOL"});
  c.detailEdits().addNote({9850, "TOL"});
  EXPECT_EQ(c.sheet().notes.first().depth, 9850);
  c.detailEdits().removeNote(0);  // that entry only: its twin stays
  EXPECT_EQ(c.sheet().notes.size(), 2);
  EXPECT_EQ(c.sheet().notes.first().text, "TOL");
}

TEST_F(Controller, SerialsAndNumbers) {
  TallyEditorController c(TallyKind::drillPipe, false);
  EXPECT_EQ(c.rowEdits().nextSerial(), "");
  // Neither the row without a serial nor "B", which ends in no digits, can be counted on from, so
  // the search goes back to "A-7" and gives "A-8".
  StringItem a = joint(30), b = joint(30), d = joint(30);
  a.serial = "A-7";
  d.serial = "B";
  c.rowEdits().insertItems({a, b, d});
  EXPECT_EQ(c.rowEdits().nextSerial(), "A-8");
  struct Case {
    const char* last;
    const char* next;
  };
  // Leading zeros keep the width (0099 to 0100) and a carry may lengthen the number (9 to 10). The
  // last two have 20 and 23 digits, more than a 64-bit integer holds, so the counting must not go
  // through one.
  for (const Case& k : {Case{"JT0099", "JT0100"}, Case{"A9", "A10"}, Case{"117", "118"},
                        Case{"X99999999999999999999", "X100000000000000000000"},
                        Case{"S-12345678901234567890123", "S-12345678901234567890124"}}) {
    StringItem r = joint(30);
    r.serial = k.last;
    c.rowEdits().addItem(r);
    EXPECT_EQ(c.rowEdits().nextSerial(), k.next) << k.last;
  }
  // Three rows from the start and five from the loop are eight joints, so the next is 9. Spares
  // are counted on their own, and with none in the sheet the first would be 1.
  EXPECT_EQ(c.rowEdits().nextNumber(), 9);
  EXPECT_EQ(c.rowEdits().numberAt(0, ItemStatus::inString), "1");
  EXPECT_EQ(c.rowEdits().numberAt(std::nullopt, ItemStatus::spare), "1");
}

TEST_F(Controller, CustomColumnsAndTheColumnSet) {
  TallyEditorController c(TallyKind::drillPipe, false, pipeTally(2));
  CustomColumn col;
  col.id = "c1";
  col.title = "Drift";
  c.columnEdits().addColumn(col);
  StringItem r = c.sheet().items[0];
  r.custom.set("c1", "ok");
  c.rowEdits().updateItem(r);
  // The column and the values under its id go in the same step. One undo therefore brings back
  // both, with no column left without its values.
  c.columnEdits().removeCustomColumn("c1");
  EXPECT_TRUE(c.sheet().customColumns.isEmpty());
  EXPECT_FALSE(c.sheet().items[0].custom.contains("c1"));
  c.undo();
  EXPECT_EQ(c.sheet().items[0].custom.valueOr("c1", ""), "ok");
  EXPECT_EQ(c.sheet().customColumns.size(), 1);

  const int steps = c.undoCount();
  // The choice goes to the settings for this kind of tally and not into the sheet, so there is
  // nothing to undo.
  c.columnEdits().setColumns({TallyColumn::item, TallyColumn::length});  // sheet mode off, no own list
  EXPECT_EQ(c.undoCount(), steps);
  EXPECT_EQ(store->settings().columnsFor(TallyKind::drillPipe),
            (QList<TallyColumn>{TallyColumn::item, TallyColumn::length}));

  // Custom columns ("c:") survive a new choice of built-in ones. "item" is dropped, which leaves
  // c:a in front; c:b stays behind "length", and the new "serial" goes last.
  EXPECT_EQ(TallyColumnEdits::keepOwnPlaces(QStringList{"item", "c:a", "length", "c:b"}, {"length", "serial"}),
            (QStringList{"c:a", "length", "c:b", "serial"}));
  EXPECT_EQ(TallyColumnEdits::keepOwnPlaces(std::nullopt, {"length"}), QStringList{"length"});

  c.panels().showSaved();
  EXPECT_TRUE(c.panels().savedOpen());
  c.panels().setSideFull(true);
  // A second call closes the saved list again, and closing it also ends the full-width state.
  c.panels().showSaved();
  EXPECT_FALSE(c.panels().savedOpen());
  EXPECT_FALSE(c.panels().sideFull());
}

// ---- side lists

TEST_F(Controller, SideLists) {
  useMetres();
  TallyEditorController c(TallyKind::drillPipe, false, pipeTally(4));
  const QStringList k = keysOf(c);
  StringItem sp = c.sheet().items[1];
  // Lengths are stored in feet: 102.36 × 0.3048 is 31.199, shown as 31.20. The query below finds
  // the row by the shown metres, not by the stored number, and ignores the spaces around the text.
  sp.length = 102.36;  // 31.20 m
  sp.status = ItemStatus::spare;
  c.rowEdits().updateItem(sp);
  StringItem vendor = c.sheet().items[2];
  vendor.status = ItemStatus::spare;
  vendor.vendor = "Tenaris";
  c.rowEdits().updateItem(vendor);
  c.rowEdits().setStatus({k[3]}, ItemStatus::laidDown);

  c.panels().showSide(TallyList::spares);
  c.panels().setSideFull(true);
  c.panels().setSideQuery("  31.2 ");
  EXPECT_EQ(c.panels().sideRows(), QList<int>{1});
  // Part of a word is enough and case does not matter: the vendor text matches here. The result
  // gives places in the sheet, not positions in the side list.
  c.panels().setSideQuery("tenar");
  EXPECT_EQ(c.panels().sideRows(), QList<int>{2});
  c.panels().setSideSelected({k[1], k[2]});
  // The selection and the query belong to the list they were made in, so switching lists clears
  // both.
  c.panels().showSide(TallyList::laidDown);
  EXPECT_TRUE(c.panels().sideSelected().isEmpty());
  EXPECT_TRUE(c.panels().sideQuery().isEmpty());
  // Asking for the list that is already open closes the side panel. So does asking for the tally,
  // further down, as it is not a side list.
  c.panels().showSide(TallyList::laidDown);
  EXPECT_FALSE(c.panels().sideList());
  EXPECT_FALSE(c.panels().sideFull());
  c.panels().showSide(TallyList::spares);
  c.panels().showSide(TallyList::tally);
  EXPECT_FALSE(c.panels().sideList());

  c.panels().showSide(TallyList::spares);
  c.panels().setSideSelected({k[1], k[2]});
  // Both rows leave the spares for the laid-down list, so they also drop out of the side
  // selection. Together with k3, laid down earlier, they make three.
  c.rowEdits().setStatus(c.panels().sideSelected(), ItemStatus::laidDown);
  EXPECT_TRUE(c.panels().sideSelected().isEmpty());
  EXPECT_EQ(c.rowEdits().countIn(TallyList::laidDown), 3);
}

}  // namespace

namespace {
// The rows (by place) the grid would paint again after the last change.
QList<int> differing(const TallyEditorController& c) {
  // Places come out in rising order, so the expected lists must be written that way too.
  QList<int> out;
  for (int i = 0; i < c.sheet().items.size(); ++i)
    if (c.rowMayDiffer(c.sheet().items[i].key)) out << i;
  return out;
}
}  // namespace

// After a row edit only that row, the rows below it (their running totals) and the rows a
// check marks or stops marking may look different; any other edit may change every row.
TEST_F(Controller, ARowEditNamesTheRowsItMayChange) {
  struct Case {
    const char* what;
    std::function<void(TallyEditorController&)> edit;
    QList<int> differ;
  };
  // Edits one row the way the grid does: copy it, change the copy, commit it with updateItem. The
  // name hides the fixture function row() inside this test.
  const auto row = [](TallyEditorController& c, int i, const std::function<void(StringItem&)>& change) {
    StringItem r = c.sheet().items[i];
    change(r);
    c.rowEdits().updateItem(r);
  };
  // Rows are named DP1, DP2 and so on, so giving row 5 the serial DP2 also marks row 1. A status
  // set through setStatus and an undo name all eight rows, since neither goes through the
  // single-row path.
  const std::vector<Case> cases = {
      {"a length", [&](TallyEditorController& c) { row(c, 4, [](StringItem& r) { r.length = 41; }); }, {4, 5, 6, 7}},
      {"a serial repeating one above",
       [&](TallyEditorController& c) { row(c, 5, [](StringItem& r) { r.serial = "DP2"; }); },
       {1, 5, 6, 7}},
      {"the same row again", [&](TallyEditorController& c) { row(c, 3, [](StringItem&) {}); }, {}},
      {"a status through the whole sheet",
       [](TallyEditorController& c) { c.rowEdits().setStatus({c.sheet().items[6].key}, ItemStatus::rejected); },
       {0, 1, 2, 3, 4, 5, 6, 7}},
      {"an undo",
       [&](TallyEditorController& c) { row(c, 6, [](StringItem& r) { r.length = 20; }), c.undo(); },
       {0, 1, 2, 3, 4, 5, 6, 7}},
  };
  // Each case starts from a new controller, because rowMayDiffer speaks only of the last change.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    TallyEditorController c(TallyKind::drillPipe, false, pipeTally(8));
    k.edit(c);
    EXPECT_EQ(differing(c), k.differ);
  }
  // Once the repeated serial is mended, the row above loses its mark: it is painted again.
  TallyEditorController c(TallyKind::drillPipe, false, pipeTally(8));
  row(c, 5, [](StringItem& r) { r.serial = "DP2"; });
  row(c, 5, [](StringItem& r) { r.serial = "DP6"; });
  EXPECT_EQ(differing(c), (QList<int>{1, 5, 6, 7}));
}

// A row edited in place still moves between the lists and in and out of a filter.
TEST_F(Controller, ARowEditedInPlaceKeepsTheShownRowsRight) {
  TallyEditorController c(TallyKind::drillPipe, false, pipeTally(6));
  StringItem r = c.sheet().items[2];
  r.status = ItemStatus::spare;
  // The row leaves the shown list but not the sheet: it is still found at place 2, and the rows
  // after it keep their places.
  c.rowEdits().updateItem(r);
  EXPECT_FALSE(c.rowKeys().contains(r.key));
  EXPECT_EQ(c.indexOf(r.key), 2);
  EXPECT_EQ(c.visible(), (QList<int>{0, 1, 3, 4, 5}));

  // The predicate reads the sheet through the controller each time, so it judges the row as it is
  // after an edit. Row 0 fails the length test, and row 2 is missing because it is a spare.
  c.setFilter("length", ">30", [&c](int i) { return c.sheet().items[i].length.value_or(0) > 30; });
  EXPECT_EQ(c.visible(), (QList<int>{1, 3, 4, 5}));
  StringItem s = c.sheet().items[4];
  s.length = 29;
  c.rowEdits().updateItem(s);
  EXPECT_EQ(c.visible(), (QList<int>{1, 3, 5}));
  EXPECT_FALSE(c.rowKeys().contains(s.key));
}
