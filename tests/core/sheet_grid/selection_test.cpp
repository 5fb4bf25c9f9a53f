/*
 * Drives a MemoryGridSource through cell, row and column selection, in-place editing, painter
 * drags and the loss of rows or columns, then checks the state it reports. Cells appear as
 * "row|column" keys. Two positions steer the block tests: the active cell is the fixed anchor, and
 * rangeEnd is the corner that later extending steps move. The fixture counts change notifications,
 * so a test can also check that a call without effect stays silent.
 */
#include <gtest/gtest.h>

#include "print_helpers.h"

#include "fakes/memory_grid_source.h"

namespace {

QString s(const char* t) { return QString::fromUtf8(t); }

class SelectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // gtest builds a new fixture for each test, so the count starts at 0 and includes
    // notifications from every call the test makes, its preparation steps too.
    QObject::connect(&src, &ChangeNotifier::changed, [this] { ++notes; });
  }
  // "number" is not listed as a column here, yet the tests use it as the key of the row-number
  // column.
  MemoryGridSource src{{"a", "b", "c", "d"}, {"r1", "r2", "r3", "r4"}};
  int notes = 0;
};

}  // namespace

TEST_F(SelectionTest, ExtendWithoutActiveChoosesOnlyThatCell) {
  src.selectCell(s("r2"), s("b"), true);
  EXPECT_EQ(src.cells(), QStringList{s("r2|b")});
  EXPECT_EQ(src.activeCell(), s("r2|b"));
  src.hidden = {s("r4")};
  src.selectCell(s("r4"), s("d"), true);  // a row the grid does not show: a plain choice
  EXPECT_EQ(src.cells(), QStringList{s("r4|d")});
  EXPECT_EQ(src.activeCell(), s("r4|d"));
}

TEST_F(SelectionTest, ExtendsABlockRowByRowAndKeepsGoingFromTheFarCorner) {
  src.selectCell(s("r1"), s("a"));
  src.selectCell(s("r3"), s("c"), true);
  EXPECT_EQ(src.cells(), (QStringList{s("r1|a"), s("r1|b"), s("r1|c"), s("r2|a"), s("r2|b"), s("r2|c"), s("r3|a"),
                                      s("r3|b"), s("r3|c")}));
  EXPECT_EQ(src.activeCell(), s("r1|a"));
  EXPECT_EQ(src.rangeEnd(), s("r3|c"));
  // The step starts from rangeEnd, not from the active cell: r3|c moves to r3|d while r1|a stays
  // the anchor, so the block is 3 rows by 4 columns, 12 cells.
  src.moveActive(0, 1, true);
  EXPECT_EQ(src.cells().size(), 12);
  EXPECT_EQ(src.rangeEnd(), s("r3|d"));
  // The mouse may extend into the row-number column; the keyboard may not.
  src.selectCell(s("r1"), s("number"), true);
  EXPECT_TRUE(src.cells().contains(s("r1|number")));
}

TEST_F(SelectionTest, MovesClampAtTheEdges) {
  EXPECT_EQ(src.moveActive(3, 3), s("r1"));  // no active cell: the first cell, whatever the steps
  EXPECT_EQ(src.activeCell(), s("r1|a"));
  EXPECT_EQ(src.moveActive(-1, 0), s("r1"));
  src.moveActive(0, 5);
  EXPECT_EQ(src.activeCell(), s("r1|d"));
  src.selectCell(s("r2"), s("number"));
  src.moveActive(0, 1);
  EXPECT_EQ(src.activeCell(), s("r2|b"));  // a start outside the grid columns counts from 0
}

TEST_F(SelectionTest, ToggleAndEdit) {
  src.selectCell(s("r1"), s("a"));
  // Toggling the sole chosen cell empties the choice but leaves that cell active, so code must not
  // assume that the active cell is among cells().
  src.selectCell(s("r1"), s("a"), false, true);
  EXPECT_TRUE(src.cells().isEmpty());
  EXPECT_EQ(src.activeCell(), s("r1|a"));
  src.selectCell(s("r1"), s("a"));
  src.selectCell(s("r2"), s("b"), true);
  src.editCell(s("r2"), s("a"));
  EXPECT_EQ(src.cells().size(), 4);  // inside the block: kept
  src.draft().setValue(s("typed"));
  src.editCell(s("r2"), s("a"));
  EXPECT_EQ(src.draft().value(), s("typed"));  // same cell: the draft stays
  src.editCell(s("r4"), s("d"));
  EXPECT_EQ(src.cells(), QStringList{s("r4|d")});
  EXPECT_FALSE(src.draft().value());
  src.stopEditing();
  EXPECT_FALSE(src.editing());
  const int before = notes;
  src.stopEditing();
  EXPECT_EQ(notes, before);
}

TEST_F(SelectionTest, TypingIntoTheRowNumberColumnOpensNoEditor) {
  src.selectCell(s("r1"), s("number"));
  src.typeIntoActive(s("x"));
  EXPECT_FALSE(src.editing());
  src.selectCell(s("r1"), s("a"));
  src.typeIntoActive(s("x"));
  ASSERT_TRUE(src.editing());
  EXPECT_EQ(src.takeTypedStart(), s("x"));
  EXPECT_FALSE(src.takeTypedStart());
}

// The expected 2 is one notification from selectOnly and one from the second clearSelection; the
// first clear finds nothing chosen and adds none.
TEST_F(SelectionTest, ClearSelectionNotifiesOnlyWhenSomethingWasChosen) {
  src.clearSelection();
  EXPECT_EQ(notes, 0);
  src.selectOnly(s("r2"));
  EXPECT_EQ(src.selected(), QStringList{s("r2")});
  src.clearSelection();
  EXPECT_EQ(notes, 2);
  EXPECT_FALSE(src.selecting());
}

TEST_F(SelectionTest, RowColumnAndCellsColumn) {
  src.selectRowCells(s("r2"));
  EXPECT_TRUE(src.rowChosen(s("r2")));
  EXPECT_EQ(src.activeCell(), s("r2|a"));
  EXPECT_EQ(src.cells().first(), s("r2|number"));
  src.selectRowCells(s("r3"), true);
  EXPECT_FALSE(src.rowChosen(s("r2")));  // a whole row plus more cells
  src.selectColumn(s("b"));
  EXPECT_TRUE(src.columnChosen(s("b")));
  EXPECT_EQ(src.cellsColumn(), s("b"));
  EXPECT_EQ(src.activeCell(), s("r1|b"));
  // cellsColumn names a column while the chosen cells share it. Cells r1|a and r1|b span two
  // columns, so it is empty; a lone cell is enough to name one.
  src.selectCell(s("r1"), s("a"));
  src.selectCell(s("r1"), s("b"), false, true);
  EXPECT_FALSE(src.cellsColumn());
  src.selectCell(s("r1"), s("a"));
  EXPECT_EQ(src.cellsColumn(), s("a"));
  // With no rows there are no cells to choose, and a column must not count as chosen merely
  // because none of its cells is missing.
  MemoryGridSource empty({s("a")}, {});
  EXPECT_FALSE(empty.columnChosen(s("a")));
  src.selectAll();
  EXPECT_EQ(src.selected().size(), 4);
  EXPECT_TRUE(src.cells().isEmpty());
}

TEST_F(SelectionTest, PainterPaintsOnceOnTheDragStart) {
  CellStyle bold;
  bold.bold = true;
  src.setPainter(bold);
  src.startCellDrag(s("r1"), s("a"));
  src.dragCellTo(s("r1"), s("a"));  // not moved yet
  EXPECT_TRUE(src.layout().cells.isEmpty());
  src.dragCellTo(s("r2"), s("b"));
  src.dragCellTo(s("r3"), s("c"));
  src.endCellDrag();
  EXPECT_EQ(src.layout().cells.keys(), QStringList{s("r1|a")});
  EXPECT_FALSE(src.painter());
  EXPECT_EQ(src.cells().size(), 9);
}

TEST_F(SelectionTest, KeepChosenRowsDropsRowsThatAreGone) {
  src.selectOnly(s("r1"));
  src.toggleSelected(s("r2"));
  src.selectCell(s("r2"), s("a"));
  src.toggleSelected(s("r3"));
  src.hidden = {s("r2"), s("r3")};
  src.keepChosenRows();
  // r1 is still shown, so an empty result also needs r1 to have left the chosen rows before the
  // hiding; keepChosenRows has to drop r2 and r3 alone.
  EXPECT_TRUE(src.selected().isEmpty());
  EXPECT_TRUE(src.cells().isEmpty());
  EXPECT_FALSE(src.activeCell());
  src.selectCell(s("r1"), s("c"));
  src.dropColumns({s("c")});
  EXPECT_TRUE(src.cells().isEmpty());
  EXPECT_FALSE(src.activeCell());
}
