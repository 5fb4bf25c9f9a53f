#include "core/auth/app_owner.h"
#include "core/database/screen_state_repository.h"
#include "core/utils/json.h"
#include "features/trip_sheet/controllers/trip_controller.h"
#include "features/trip_sheet/services/trip_prefs.h"
#include "trip_test_env.h"

#include <QSignalSpy>
#include <limits>
#include <stdexcept>

using namespace triptest;

namespace {

constexpr auto kCtlPooh = TripDirection::pooh;
constexpr auto kCtlRih = TripDirection::rih;
using CtlDepths = std::vector<double>;

// Every test works for an owner of its own, so drafts of one never meet another's.
class TripControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static int n = 0;
    owner = QStringLiteral("trip-owner-%1").arg(++n);
    AppOwner::set(owner);
    TripPrefs::resetForTesting();
  }
  void TearDown() override { AppOwner::set(AppOwner::kGuest); }

  // A pull out of 465 ft of drill pipe, one 93 ft stand a row.
  static TripDocumentP pullOut(double length = 465) {
    return doc({comp("5in DP", TripComponentKind::drillPipe, length, 93, 1, 0.0076)});
  }
  QString owner;
};

using CtlTrip = AutoSaved<TripController>;

}  // namespace

TEST_F(TripControllerTest, UndoKeepsTheNewestHundredSteps) {
  CtlTrip c;
  c.createNewTrip();
  const TripDocumentP first = c.trip();
  for (int i = 0; i < 101; ++i) c.setGeneralInfo(GeneralInfo{"", QStringLiteral("W-%1").arg(i), "", {}, ""});
  EXPECT_EQ(c.undoSteps(), 100);
  while (c.canUndo()) c.undo();
  EXPECT_EQ(c.trip()->wellName, "W-0");  // the first edit can no longer be undone
  EXPECT_NE(c.trip(), first);
  EXPECT_EQ(c.redoSteps(), 100);
}

TEST_F(TripControllerTest, RedoSurvivesSavingButNotANewStep) {
  CtlTrip c;
  c.loadTrip(pullOut());
  c.startSheet();
  c.setReading(0, "40");
  c.undo();
  EXPECT_TRUE(c.canRedo());
  c.markSaved("Trip A");
  EXPECT_TRUE(c.canRedo());
  EXPECT_TRUE(c.trip()->isSaved);
  EXPECT_FALSE(c.draftIsUnsaved());
  c.redo();
  EXPECT_EQ(c.trip()->rows[0]->tripTank, 40);
  EXPECT_EQ(c.trip()->sheetName, "Trip A");
  EXPECT_FALSE(c.trip()->isSaved);  // undo and redo mark the sheet unsaved
  EXPECT_TRUE(c.draftIsUnsaved());
  c.undo();
  c.setRowRemarks(1, "tight");
  EXPECT_FALSE(c.canRedo());
}

TEST_F(TripControllerTest, UndoAfterSavingKeepsTheName) {
  CtlTrip c;
  c.loadTrip(pullOut());
  c.startSheet();
  c.markSaved("Trip B");
  c.undo();
  EXPECT_TRUE(c.trip()->rows.empty());
  EXPECT_EQ(c.trip()->sheetName, "Trip B");
  EXPECT_FALSE(c.trip()->isSaved);
}

TEST_F(TripControllerTest, BatchesAreOneStep) {
  CtlTrip c;
  c.loadTrip(pullOut());
  c.startSheet();
  const int before = c.undoSteps();
  QSignalSpy spy(&c, &ChangeNotifier::changed);
  c.edit([&] {
    c.setReading(0, "40");
    c.setReading(1, "39.5");
    c.edit([&] { c.setRowRemarks(1, "ok"); });
  });
  EXPECT_EQ(c.undoSteps(), before + 1);
  EXPECT_GE(spy.count(), 4);  // inner changes notify too
  c.undo();
  EXPECT_FALSE(c.trip()->rows[0]->tripTank);
  EXPECT_FALSE(c.trip()->rows[1]->tripTank);
  EXPECT_THROW(c.edit([&] {
    c.setReading(0, "41");
    throw std::runtime_error("failed");
  }),
               std::runtime_error);
  EXPECT_EQ(c.trip()->rows[0]->tripTank, 41);
  c.undo();
  EXPECT_FALSE(c.trip()->rows[0]->tripTank);
  const int steps = c.undoSteps();
  QSignalSpy quiet(&c, &ChangeNotifier::changed);
  c.setLayout(c.trip()->layout);
  c.setEntryMore(false);
  c.updateTripTank(TripTank::make("X", QString("none")));
  c.removeColumn("none");
  EXPECT_EQ(quiet.count(), 0);
  EXPECT_EQ(c.undoSteps(), steps);
}

TEST_F(TripControllerTest, HasDataAndSavedState) {
  CtlTrip c;
  EXPECT_FALSE(c.hasData());
  c.setGeneralInfo(GeneralInfo{"", "W", "", {}, ""});
  EXPECT_TRUE(c.hasData());
  c.createNewTrip();
  c.startSheet();
  EXPECT_FALSE(c.hasData());  // a baseline alone, without a reading
  c.setReading(0, "12");
  EXPECT_TRUE(c.hasData());
  c.markSaved("S");
  EXPECT_FALSE(c.draftIsUnsaved());
  c.setReading(0, "13");
  EXPECT_TRUE(c.draftIsUnsaved());
}

TEST_F(TripControllerTest, RemovingAColumnTakesItsValuesStylesAndPlace) {
  CtlTrip c;
  c.loadTrip(pullOut());
  c.startSheet();
  c.setColumns({TripColumn{"a", "A", ""}, TripColumn{"b", "B", "=1"}});
  c.setCustom(1, "a", "7");
  c.setCustom(2, "a", "8");
  c.setCustom(2, "b", "9");
  SheetLayout l;
  l.columns = QStringList{"depth", "c:a", "c:b"};
  l.cells.insert(cellKey(c.trip()->rows[1]->id, "c:a"), CellStyle{.bold = true});
  l.cells.insert(cellKey(c.trip()->rows[1]->id, "depth"), CellStyle{.italic = true});
  c.setLayout(std::make_shared<const SheetLayout>(l));
  const Json before = c.trip()->toJson();
  c.removeColumn("a");
  const auto& d = *c.trip();
  EXPECT_EQ(d.columns.size(), 1);
  EXPECT_FALSE(d.rows[1]->custom.contains("a"));
  EXPECT_TRUE(d.rows[2]->custom.contains("b"));
  EXPECT_EQ(*d.layout->columns, (QStringList{"depth", "c:b"}));
  EXPECT_EQ(d.layout->cells.size(), 1);
  c.undo();
  EXPECT_EQ(c.trip()->toJson(), before);
}

TEST_F(TripControllerTest, RefusedComponentEditsLeaveANote) {
  CtlTrip c;
  c.loadTrip(pullOut());
  c.startSheet();
  c.setReading(0, "40");
  c.setReading(1, "39");
  const TripDocumentP before = c.trip();
  EXPECT_FALSE(c.removeComponent(0));
  EXPECT_EQ(c.trip(), before);
  ASSERT_TRUE(c.syncNote().value());
  EXPECT_EQ(c.syncNote().value()->refusal, TripSyncRefusal::hasReadings);
  EXPECT_EQ(c.syncNote().value()->name, "5in DP");
  EXPECT_FALSE(c.updateComponent(0, before->components[0]->with([](TripComponent& x) { x.length = 50; })));
  EXPECT_EQ(c.syncNote().value()->refusal, TripSyncRefusal::shorterThanRead);
  EXPECT_EQ(c.syncNote().value()->feetRead, 93);
  EXPECT_TRUE(c.updateComponent(0, before->components[0]->with([](TripComponent& x) { x.length = 558; })));
  EXPECT_EQ(depths(*c.trip()).back(), 0);  // the rows after the reading were planned again
  // An index that names no component is no edit: nothing changes and the answer is false.
  const TripDocumentP now = c.trip();
  const int steps = c.undoSteps();
  for (int k : {-1, 1, std::numeric_limits<int>::max()}) {
    EXPECT_FALSE(c.updateComponent(k, now->components[0])) << k;
    EXPECT_FALSE(c.removeComponent(k)) << k;
  }
  EXPECT_EQ(c.trip(), now);
  EXPECT_EQ(c.undoSteps(), steps);
}

TEST_F(TripControllerTest, ADraftComesBackAfterAnOwnerSwitch) {
  CtlTrip c;
  c.loadTrip(pullOut());
  c.setGeneralInfo(GeneralInfo{"Oman", "W-3", "Rig 2", QDateTime(QDate(2026, 2, 1), QTime(0, 0)), "note"});
  c.startSheet();
  c.setReading(0, "40");
  c.setReading(1, "38.5");
  c.setColumns({TripColumn{"k", "K", "={tt@+0}*2"}});
  const Json saved = c.trip()->toJson();
  settleDrafts();
  const auto stored = SharedPrefsScreenStateRepository().restoreScreenState("trip_sheet_draft");
  ASSERT_TRUE(stored);
  AppOwner::set(owner + "-other");
  EXPECT_TRUE(c.trip()->rows.empty());  // a new owner starts empty
  EXPECT_FALSE(c.canUndo());
  EXPECT_FALSE(c.offeredDraft());
  c.setRowRemarks(0, "x");
  settleDrafts();
  AppOwner::set(owner);
  ASSERT_TRUE(c.offeredDraft());
  ASSERT_TRUE(QCoro::waitFor(c.restoreDraft()));
  EXPECT_EQ(c.trip()->toJson().dump(), saved.dump());
  EXPECT_FALSE(c.canUndo());
  EXPECT_EQ(c.generalInfo().date.date(), QDate(2026, 2, 1));
}

TEST_F(TripControllerTest, ADamagedDraftChangesNothing) {
  CtlTrip c;
  c.loadTrip(pullOut());
  const TripDocumentP before = c.trip();
  EXPECT_THROW(c.deserializeState(Json{{"v", 2}, {"rows", "many"}}), TripReadError);
  EXPECT_EQ(c.trip(), before);
}

TEST_F(TripControllerTest, ReadingsTextsAndAdvance) {
  CtlTrip c;
  c.loadTrip(pullOut(186));
  c.startSheet();
  ASSERT_EQ(c.trip()->rows.size(), 3);
  const std::pair<const char*, std::optional<double>> texts[] = {
      {"", std::nullopt}, {" ", std::nullopt},     {"abc", std::nullopt}, {"½", 0.5},
      {"١٢٫٥", 12.5},     {"1e400", std::nullopt}, {"12.5", 12.5},        {"-1e400", std::nullopt},
  };
  for (const auto& [text, want] : texts) {
    c.setReading(1, QString::fromUtf8(text));
    EXPECT_EQ(c.trip()->rows[1]->tripTank, want) << text;
  }
  const auto time = c.trip()->rows[1]->time;
  ASSERT_TRUE(time);
  triptest::clock().advance(std::chrono::minutes(3));
  c.setReading(1, "");
  EXPECT_EQ(c.trip()->rows[1]->time, time);  // a row keeps its first time
  c.setRefill(1, "1e400");
  EXPECT_EQ(c.trip()->rows[1]->refill, 0);
  c.setDepth(1, "1e400");
  EXPECT_FALSE(c.trip()->rows[1]->bitDepth);

  // Readings on the last row with advance plan what follows.
  CtlTrip a;
  a.loadTrip(pullOut(465)->with([](TripDocument& x) { x.endDepth = 279; }));
  a.startSheet();
  EXPECT_EQ(depths(*a.trip()), (CtlDepths{465, 372, 279}));
  a.update([](const TripDocumentP& d) { return d->with([](TripDocument& x) { x.endDepth.reset(); }); });
  a.setReading(1, "40", true);
  EXPECT_EQ(a.trip()->rows.size(), 3);  // not the last row: nothing planned
  a.setReading(2, "39", true);
  EXPECT_EQ(depths(*a.trip()), (CtlDepths{465, 372, 279, 186, 93, 0}));
}

TEST_F(TripControllerTest, OutOfRangeRowsDoNothing) {
  CtlTrip c;
  c.loadTrip(pullOut());
  c.startSheet();
  const int n = c.trip()->rows.size();
  const int bad[] = {-1, n, std::numeric_limits<int>::max()};
  for (int i : bad) {
    const TripDocumentP before = c.trip();
    const int steps = c.undoSteps();
    c.setReading(i, "5");
    c.setRefill(i, "5");
    c.setRowRemarks(i, "r");
    c.setDepth(i, "5");
    c.setUnits(i, 2);
    c.setRowUnit(i, TripUnit::joint);
    c.setRowComponent(i, "x");
    c.removeRow(i);
    c.setOverride(i, "theo", "1");
    c.setCustom(i, "a", "1");
    c.setDirection(i, kCtlRih);
    c.setMode(i, TripMode::wet);
    c.reZero(i, 5);
    c.clearReZero(i);
    EXPECT_EQ(c.trip(), before) << i;
    EXPECT_EQ(c.undoSteps(), steps) << i;
    // Row edits that always settle still leave the rows as they were.
    c.insertRow(i, true);
    c.setRowType(i, "HWDP");
    EXPECT_TRUE(c.trip()->rows.sameAs(before->rows) || depths(*c.trip()) == depths(*before)) << i;
    EXPECT_EQ(c.trip()->components.size(), 1) << i;
  }
  // Row 0 is the baseline: units, unit and removal leave it alone; its depth moves all.
  const TripDocumentP before = c.trip();
  c.setUnits(0, 3);
  c.setRowUnit(0, TripUnit::joint);
  c.removeRow(0);
  c.setOverride(0, "theo", "1");
  EXPECT_EQ(c.trip(), before);
  // Its depth moves every row, and a whole-string trip out then ends at surface again.
  c.setDepth(0, "500");
  EXPECT_EQ(depths(*c.trip()), (CtlDepths{465, 372, 279, 186, 93, 0}));
  c.removeRows({c.trip()->rows[0]->id, c.trip()->rows[2]->id, c.trip()->rows[3]->id});
  EXPECT_EQ(c.trip()->rows.size(), 4);
}

TEST_F(TripControllerTest, DirectionModeAndTurning) {
  CtlTrip c;
  c.loadTrip(pullOut());
  c.startSheet();
  c.setReading(0, "40");
  c.setMode(2, TripMode::wet);
  EXPECT_EQ(c.trip()->rows[1]->mode, TripMode::dry);
  EXPECT_EQ(c.trip()->rows.back()->mode, TripMode::wet);
  // Before any reading the other direction swaps the ends and plans again, keeping the
  // baseline reading.
  c.setOperation(kCtlRih);
  EXPECT_EQ(depths(*c.trip()), (CtlDepths{0, 93, 186, 279, 372, 465}));
  EXPECT_EQ(c.trip()->rows[0]->tripTank, 40);
  EXPECT_EQ(c.currentDirection(), kCtlRih);
  c.update([](const TripDocumentP& d) {
    return d->with([](TripDocument& x) {
      x.startDepth = 0.3;
      x.endDepth = 372;
    });
  });
  c.setOperation(kCtlPooh);
  EXPECT_EQ(c.trip()->startDepth, 372);
  EXPECT_FALSE(c.trip()->endDepth);  // a start of 0.3 ft is no end depth
  EXPECT_EQ(depths(*c.trip()), (CtlDepths{372, 279, 186, 93, 0}));
  // After readings the first planned row is turned.
  c.setReading(1, "39");
  c.setReading(2, "38");
  c.setOperation(kCtlRih);
  EXPECT_EQ(depths(*c.trip()), (CtlDepths{372, 279, 186, 279, 372, 465}));
  EXPECT_EQ(c.trip()->rows[3]->direction, kCtlRih);
  // With every row read a turning row is appended.
  for (int i = 3; i < c.trip()->rows.size(); ++i) c.setReading(i, "37");
  c.setOperation(kCtlPooh);
  EXPECT_EQ(depths(*c.trip()), (CtlDepths{372, 279, 186, 279, 372, 465, 372, 279, 186, 93, 0}));
  const int steps = c.undoSteps();
  c.setOperationAndCondition(c.currentDirection(), c.currentMode());
  EXPECT_EQ(c.undoSteps(), steps);
  c.setOperationAndCondition(kCtlRih, TripMode::wet);
  EXPECT_EQ(c.undoSteps(), steps + 1);
  EXPECT_EQ(c.currentDirection(), kCtlRih);
  EXPECT_EQ(c.currentMode(), TripMode::wet);
  // A read row only changes its direction.
  c.setDirection(1, kCtlRih);
  EXPECT_EQ(c.trip()->rows[1]->direction, kCtlRih);
  EXPECT_EQ(c.trip()->rows[1]->bitDepth, 279);
}

TEST_F(TripControllerTest, AddRowsAndClear) {
  CtlTrip c;
  c.loadTrip(pullOut()->with([](TripDocument& x) { x.endDepth = 93; }));
  EXPECT_FALSE(c.addRow());  // starts the sheet; its plan already reaches the end depth
  EXPECT_EQ(c.trip()->rows.size(), 5);
  EXPECT_EQ(c.undoSteps(), 1);
  EXPECT_TRUE(c.addRow(-7.0));
  EXPECT_EQ(c.trip()->rows.back()->direction, kCtlPooh);
  c.addRow(93.0);
  EXPECT_EQ(c.trip()->rows.back()->direction, kCtlRih);
  c.addRow(93.0);
  EXPECT_EQ(c.trip()->rows.back()->direction, kCtlRih);
  c.update([](const TripDocumentP& d) {
    return d->with([](TripDocument& x) {
      x.tripTanks = FixedList<TripTank>({x.tripTanks[0].withLimits(50, 5, 45, QString("Main"))});
    });
  });
  c.setColumns({TripColumn{"k", "K", ""}});
  c.setReading(1, "30");
  c.clearSheet();
  EXPECT_FALSE(c.hasRowReadings());
  EXPECT_EQ(c.trip()->columns.size(), 1);
  EXPECT_EQ(c.trip()->components.size(), 1);
  EXPECT_EQ(c.activeTripTank().name, "Main");
  EXPECT_FALSE(c.activeTripTank().capacity || c.activeTripTank().emptyLimit || c.activeTripTank().fullLimit);
  EXPECT_EQ(depths(*c.trip()), (CtlDepths{465, 372, 279, 186, 93}));
}

TEST_F(TripControllerTest, ReZeroIsTheNextRowsRefill) {
  CtlTrip c;
  c.loadTrip(pullOut());
  c.startSheet();
  EXPECT_FALSE(c.setTankLevel("40"));  // nothing read yet: the baseline reading
  EXPECT_EQ(c.trip()->rows[0]->tripTank, 40);
  c.setReading(1, "25");
  c.reZero(1, 40);
  EXPECT_EQ(c.trip()->rows[2]->refill, 15);
  EXPECT_EQ(c.reZeroOf(1), 40);
  EXPECT_EQ(c.tankLevelNow(), 40);
  c.correctTankLevel("38");
  EXPECT_EQ(c.trip()->rows[2]->refill, 13);
  c.clearReZero(1);
  EXPECT_FALSE(c.reZeroOf(1));
  c.correctTankLevel("24");
  EXPECT_EQ(c.trip()->rows[1]->tripTank, 24);
  EXPECT_EQ(c.setTankLevel("45"), 1);
  EXPECT_EQ(c.tankLevelNow(), 45);
  c.update([](const TripDocumentP& d) {
    return d->with([&](TripDocument& x) {
      x.rows = d->rows.replaced(2, d->rows[2]->with([](TripRow& r) { r.direction = TripDirection::rih; }));
    });
  });
  c.reZero(1, 40);
  EXPECT_EQ(c.trip()->rows[2]->refill, -16);
  // The last read row being the last row: nothing to carry the re-zero.
  for (int i = 2; i < c.trip()->rows.size(); ++i) c.setReading(i, "20");
  EXPECT_FALSE(c.setTankLevel("30"));
  EXPECT_EQ(c.trip()->rows.back()->refill, 0);
}

TEST_F(TripControllerTest, SizesAndUnitsFollowThePreferences) {
  triptest::prefs().setString("agent_pref:trip.dp.length_ft", "95");
  TripPrefs::load();
  CtlTrip c;
  c.loadTrip(doc({})->with([](TripDocument& x) { x.jobType = TripJobType::rih; }));
  c.startSheet();
  c.addRowOfType("5in DP");
  EXPECT_EQ(c.trip()->rows.back()->bitDepth, 95);  // the remembered stand, running in from 0
  c.setRowSize(1, "0");
  c.setRowSize(1, "abc");
  EXPECT_EQ(c.trip()->components[0]->od, 0);
  c.setRowSize(1, "5");
  EXPECT_EQ(c.trip()->components[0]->od, 5);
  triptest::prefs().remove("agent_pref:trip.dp.length_ft");
}
