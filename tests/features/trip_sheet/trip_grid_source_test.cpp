#include "core/auth/app_owner.h"
#include "core/l10n/app_strings.h"
#include "features/trip_sheet/controllers/trip_controller.h"
#include "features/trip_sheet/grid/trip_grid_source.h"
#include "features/trip_sheet/services/trip_prefs.h"
#include "features/trip_sheet/widgets/column_formula_check.h"
#include "features/trip_sheet/widgets/trip_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include "trip_test_env.h"

using namespace triptest;

namespace {

using Trip = AutoSaved<TripController>;

// A pull out of 20 stands of 93 ft, one stand a row, its first three rows read.
class TripGridSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static int n = 0;
    AppOwner::set(QStringLiteral("grid-owner-%1").arg(++n));
    TripPrefs::resetForTesting();
    // Laid out by hand (not a whole-string trip): a typed depth stays as typed.
    auto dp = comp("5in DP", TripComponentKind::drillPipe, 1860, 93, 1, 0.0076);
    std::vector<TripRowP> rows;
    for (int i = 0; i <= 20; ++i)
      rows.push_back(triptest::row(1860 - 93 * i, TripDirection::pooh, TripMode::dry, dp->id,
                                   i <= 2 ? std::optional<double>(40 - 0.7 * i) : std::nullopt));
    trip.loadTrip(doc({dp}, rows));
    source.setStrings(&AppStrings::english());
  }
  void TearDown() override { AppOwner::set(AppOwner::kGuest); }
  QString key(int i) const { return trip.trip()->rows[i]->id; }
  const TripRow& row(int i) const { return *trip.trip()->rows[i]; }

  Trip trip;
  TripGridSource source{trip};
};

}  // namespace

TEST_F(TripGridSourceTest, TheNewRowAndTheNewColumnGrowTheSheet) {
  const int rows = trip.trip()->rows.size();
  const int steps = trip.undoSteps();
  source.setCell(TripGridSource::kNewRow, "depth", "12");
  EXPECT_EQ(trip.trip()->rows.size(), rows + 1);
  EXPECT_EQ(trip.trip()->rows.back()->bitDepth, 12);
  EXPECT_EQ(trip.undoSteps(), steps + 1);  // one step for the row and its depth
  EXPECT_EQ(source.cells(), QStringList{cellKey(trip.trip()->rows.back()->id, "depth")});
  source.setCell(TripGridSource::kNewRow, "remarks", "   ");
  EXPECT_EQ(trip.trip()->rows.size(), rows + 1);

  EXPECT_EQ(source.dataColumns().size(), 13);
  source.setCell(key(2), TripGridSource::kNewColumn, "checked");
  ASSERT_EQ(trip.trip()->columns.size(), 1);
  EXPECT_EQ(trip.trip()->columns[0].title, "");
  EXPECT_EQ(source.dataColumns().size(), 20);  // the six extra columns come with it
  const QString own = source.dataColumns().back();
  EXPECT_TRUE(own.startsWith("c:"));
  EXPECT_EQ(source.shownText(key(2), own), "checked");
  source.setTitle(TripGridSource::kNewColumn, "  Gain ");
  EXPECT_EQ(trip.trip()->columns[1].title, "Gain");
}

TEST_F(TripGridSourceTest, FormulasInTheSheetsOwnColumnsAreWorkedOutOnce) {
  // E is the bit depth (A the row number, then size, units, num).
  source.setCell(key(4), "depth", "=E1*2");
  EXPECT_EQ(row(4).bitDepth, 2 * *row(1).bitDepth);
  const TripDocumentP before = trip.trip();
  EXPECT_THROW(source.setCell(key(5), "depth", "=E900*2"), FormulaError);
  EXPECT_EQ(trip.trip()->rows[5], before->rows[5]);
  try {
    source.setCell(key(5), "depth", "=E900*2");
  } catch (const FormulaError& e) {
    EXPECT_EQ(e.code(), "#REF!");
  }
  // An own column keeps its formula, in stored form, and works it out row by row.
  const QString col = source.addColumn("Twice");
  source.setCell(key(3), col, "=E3*2");
  EXPECT_TRUE(source.formulaOf(key(3), col)->startsWith("="));
  EXPECT_EQ(source.editText(key(3), col), "=E3*2");
  EXPECT_EQ(source.shownText(key(3), col), QString::number(2 * *row(3).bitDepth));
  // A block that holds the cells themselves, typed into two rows: both loop at once, and the
  // rows outside the block keep their figures.
  source.setCell(key(2), col, "=SUM(E1:U4)");
  source.setCell(key(3), col, "=SUM(E1:U4)");
  EXPECT_EQ(source.shownText(key(2), col), "#CYCLE!");
  EXPECT_EQ(source.shownText(key(3), col), "#CYCLE!");
  source.setCell(key(6), col, "=E6*2");
  EXPECT_EQ(source.shownText(key(6), col), QString::number(2 * *row(6).bitDepth));
}

// The new-column dialogs' check of a typed formula: what it stores, and when it keeps the
// dialog open with the error under the field.
TEST_F(TripGridSourceTest, ANewColumnsFormulaIsCheckedBeforeTheDialogCloses) {
  struct Case {
    const char* typed;
    bool accepted;
    bool storesOne;  // the stored form of =E3*2
    const char* error;
  };
  const Case cases[] = {
      {"", true, false, ""},
      {"   ", true, false, ""},
      {"=E3*2", true, true, ""},
      {"E3*2", true, true, ""},  // the "=" is put in front
      {"=ZZ3*2", false, false, "#REF!"},
      {"=E3*(", false, false, "#ERR!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    TripDialog dialog(QStringLiteral("col"), QStringLiteral("New column"));
    dialog.addLine(QStringLiteral("Title"), QStringLiteral("Gain"), QStringLiteral("col.title"));
    dialog.addLine(QStringLiteral("Formula"), QString::fromUtf8(c.typed), QStringLiteral("col.formula"));
    auto stored = std::make_shared<QString>(QStringLiteral("left over"));
    const auto check = columnFormulaCheck(&source, stored, QStringLiteral("col.formula"));
    EXPECT_EQ(check(dialog, 1), c.accepted);
    auto* error = dialog.findChild<QLabel*>(QStringLiteral("col.formula.error"));
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->text(), QString::fromUtf8(c.error));
    if (c.storesOne) {
      // Stored as a formula of every row, as a typed cell formula is.
      EXPECT_EQ(*stored, source.formulaText().store(QStringLiteral("=E3*2"), true));
    } else if (c.accepted) {
      EXPECT_TRUE(stored->isEmpty());
    } else {
      EXPECT_EQ(*stored, "left over");  // a refused formula leaves the stored one alone
    }
  }
}

TEST_F(TripGridSourceTest, TypedTextByColumn) {
  // The running number: on a row at 10 holding 5, 12 makes it hold 7; 5 would leave none.
  trip.setUnits(1, 5);
  trip.setUnits(2, 5);
  ASSERT_EQ(TripCalc::numsOf(*trip.trip())[2], 10);
  source.setCell(key(2), "num", "12");
  EXPECT_EQ(TripCalc::unitsOfRow(*trip.trip(), 2), 7);
  source.setCell(key(2), "num", "7");  // 7 - 12 + 7 = 2
  EXPECT_EQ(TripCalc::unitsOfRow(*trip.trip(), 2), 2);
  source.setCell(key(2), "num", "5");  // 5 - 7 + 2 = 0: nothing
  EXPECT_EQ(TripCalc::unitsOfRow(*trip.trip(), 2), 2);

  struct Clock {
    const char* typed;
    const char* shown;
  };
  source.setCell(key(3), "time", "7:05");
  EXPECT_EQ(source.shownText(key(3), "time"), "07:05");
  for (const Clock& c :
       {Clock{"25:70", "23:59"}, Clock{"7.5", "23:59"}, Clock{"\u0660\u0668:\u0663\u0660", "08:30"}, Clock{"", ""}}) {
    source.setCell(key(3), "time", c.typed);
    EXPECT_EQ(source.shownText(key(3), "time"), c.shown) << c.typed;
  }

  source.setCell(key(3), "status", "LOST");
  EXPECT_TRUE(source.isOverridden(key(3), "status"));
  EXPECT_EQ(source.shownText(key(3), "status"), "LOST");
  source.setCell(key(3), "status", "");
  EXPECT_FALSE(source.isOverridden(key(3), "status"));

  source.setCell(key(2), "theo", "1.5");
  EXPECT_EQ(*row(2).overrides.find("theo"), "1.5");
  source.setCell(key(2), "theo", "12");
  EXPECT_EQ(*row(2).overrides.find("theo"), "12.0");
  source.setCell(key(2), "theo", "lots");  // no number: the typed-over figure stays
  EXPECT_EQ(*row(2).overrides.find("theo"), "12.0");
  source.setCell(key(2), "theo", "");
  EXPECT_FALSE(source.isOverridden(key(2), "theo"));

  source.setCell(key(4), "units", "joints");
  EXPECT_EQ(row(4).unit, TripUnit::joint);
  source.setCell(key(4), "units", "zzz");
  EXPECT_EQ(row(4).unit, TripUnit::joint);
  source.setCell(key(5), "mode", "W");
  EXPECT_EQ(row(5).mode, TripMode::wet);
  source.setCell(key(5), "dir", "in");
  EXPECT_EQ(row(5).direction, TripDirection::rih);
  source.setCell(key(1), "remarks", "  tight spot ");
  EXPECT_EQ(row(1).remarks, "tight spot");
}

TEST_F(TripGridSourceTest, FiguresOpenAndCommitInTheUsersUnits) {
  UnitsScope metric("metric_bar");
  trip.setDepth(3, "1000");
  ASSERT_EQ(row(3).bitDepth, 1000);
  EXPECT_EQ(source.editText(key(3), "depth"), "304.8");
  source.setCell(key(3), "depth", source.editText(key(3), "depth"));
  EXPECT_NEAR(*row(3).bitDepth, 1000, 1e-9);
  source.setCell(key(3), "depth", "300 ft");
  EXPECT_NEAR(*row(3).bitDepth, 300, 1e-9);
  source.setCell(key(3), "tt", "6000");  // litres
  EXPECT_NEAR(*row(3).tripTank, 6000 / 158.987294928, 1e-6);
}

TEST_F(TripGridSourceTest, RowsColumnsSelectionAndFilters) {
  source.selectCell(TripGridSource::kNewRow, "depth");
  EXPECT_EQ(source.deleteRows(), 0);
  const int rows = trip.trip()->rows.size();
  source.selectCell(key(4), "depth");
  source.selectCell(key(6), "depth", true);
  EXPECT_EQ(source.deleteRows(), 3);
  EXPECT_EQ(trip.trip()->rows.size(), rows - 3);
  trip.undo();
  EXPECT_EQ(trip.trip()->rows.size(), rows);

  // Selection summary: one number is none; 2 and 4 give 6, 2 and 3.
  source.selectCell(key(1), "units");
  source.selectCell(key(1), "num", false, true);
  trip.setUnits(1, 2);
  trip.setUnits(2, 2);
  source.selectCell(key(1), "num");
  EXPECT_FALSE(source.selectionSummary());
  source.selectCell(key(2), "num", true);
  const auto sum = source.selectionSummary();
  ASSERT_TRUE(sum);
  EXPECT_EQ(sum->sum, 6);
  EXPECT_EQ(sum->count, 2);
  EXPECT_EQ(sum->average, 3);

  // Only the sheet's own columns are deleted, only built-in ones hidden.
  const QString own = source.addColumn("Mine");
  EXPECT_EQ(source.hideColumns({own}), 0);
  source.deleteColumn("depth");
  EXPECT_TRUE(source.dataColumns().contains("depth"));
  EXPECT_EQ(source.hideColumns({"depth", "tt"}), 2);
  EXPECT_FALSE(source.dataColumns().contains("tt"));
  source.showColumn("tt");
  EXPECT_EQ(source.dataColumns().indexOf("tt"), source.dataColumns().indexOf("theo") - 1);  // back in its place
  source.deleteColumn(own);
  EXPECT_TRUE(trip.trip()->columns.empty());

  // A filter hides the new row and drops the rows it hides from the selection.
  source.selectOnly(key(3));
  source.filterRows("depth", "Depth", [&](const QString& r) { return r != key(3); });
  EXPECT_FALSE(source.showsNewRow());
  EXPECT_FALSE(source.rowKeys().contains(key(3)));
  EXPECT_TRUE(source.selected().isEmpty());
  source.clearFilter();
  EXPECT_TRUE(source.rowKeys().contains(key(3)));
}

TEST_F(TripGridSourceTest, APasteAtTheCapIsOneStep) {
  const int rows = trip.trip()->rows.size();
  QMap<QString, QString> cells{{cellKey("#paste0", "remarks"), "first"},
                               {cellKey("#paste4999", "remarks"), "last"},
                               {cellKey("#paste5000", "remarks"), "past"},
                               {cellKey(key(0), "remarks"), "baseline"}};
  const int steps = trip.undoSteps();
  const QStringList added = source.writeCells(cells, 5000);
  EXPECT_EQ(added.size(), 5000);
  EXPECT_EQ(trip.trip()->rows.size(), rows + 5000);
  EXPECT_EQ(trip.trip()->rows[rows]->remarks, "first");
  EXPECT_EQ(trip.trip()->rows.back()->remarks, "last");
  EXPECT_EQ(row(0).remarks, "");
  EXPECT_EQ(trip.undoSteps(), steps + 1);
}

// A reading no tank can hold (above its capacity, below empty) is refused with its reason,
// alone or inside a pasted block, and nothing of the block is entered.
TEST_F(TripGridSourceTest, AReadingAboveTheTanksCapacityIsRefusedWhole) {
  trip.updateTripTank(trip.activeTripTank().withLimits(60, std::nullopt, std::nullopt));
  const int steps = trip.undoSteps();
  try {
    source.setCell(key(3), "tt", "1400");
    ADD_FAILURE() << "1400 bbl was taken into a 60 bbl tank";
  } catch (const FormulaError& e) {
    EXPECT_EQ(e.code(),
              QString::fromUtf8(
                  "Not entered: \u20661400.0 bbl\u2069 is more than the trip tank holds (\u206660 bbl\u2069)."));
  }
  EXPECT_FALSE(row(3).tripTank);
  QMap<QString, QString> block{
      {cellKey(key(3), "tt"), "38.5"}, {cellKey(key(4), "tt"), "61"}, {cellKey(key(4), "remarks"), "x"}};
  EXPECT_THROW(source.writeCells(block), FormulaError);
  EXPECT_FALSE(row(3).tripTank);
  EXPECT_TRUE(row(4).remarks.isEmpty());
  EXPECT_EQ(trip.undoSteps(), steps);
  try {
    source.setCell(key(3), "tt", "-3");
    ADD_FAILURE() << "-3 bbl was taken as a reading";
  } catch (const FormulaError& e) {
    EXPECT_EQ(e.code(),
              QString::fromUtf8("Not entered: \u2066-3.0 bbl\u2069 is below empty; a tank reading is 0 or more."));
  }
  EXPECT_FALSE(row(3).tripTank);
  source.setCell(key(3), "tt", "60");  // a full tank is still a reading
  EXPECT_EQ(row(3).tripTank, 60);
}
