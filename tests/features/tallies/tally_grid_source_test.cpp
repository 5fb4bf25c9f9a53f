#include "core/l10n/app_strings.h"
#include "core/sheet_grid/sheet_cell_ops.h"
#include "core/utils/json.h"
#include "editor_env.h"
#include "features/tallies/controllers/tally_row_edits.h"
#include "l10n/app_localizations_fwd.h"

#include <QRandomGenerator>
#include <QSet>

using namespace tallytest;

namespace {

class GridSource : public EditorTest {
 protected:
  const AppLocalizations& en() { return AppStrings::english(); }
  QStringList ids(const TallyEditorController& c) {
    QStringList out;
    for (const SheetColumn& col : c.columnsFor(en())) out << col.id;
    return out;
  }
  void shownColumns(TallyKind kind, QList<TallyColumn> list) {
    setSettings([&](TallySettings& s) { s.columns = {{kind, list}}; });
  }
};

TEST_F(GridSource, RowsAndSpecialLines) {
  TallyEditorController c(TallyKind::drillPipe, false, pipeTally(3));
  EXPECT_EQ(c.gridRows(), c.rowKeys());
  EXPECT_EQ(c.gridColumns(), c.dataColumns());
  sheetMode(true);
  EXPECT_EQ(c.gridRows().mid(3), (QStringList{"#new", "#total"}));
  EXPECT_EQ(c.gridColumns().last(), "#newcol");
  c.setFilter("serial", "DP1", [](int i) { return i == 0; });
  EXPECT_EQ(c.gridRows(), (QStringList{c.sheet().items[0].key, "#total"}));
  EXPECT_FALSE(c.showsNewRow());
  c.setFilter("serial", "none", [](int) { return false; });
  EXPECT_TRUE(c.gridRows().isEmpty());
  c.clearFilter();
  c.setView(TallyList::spares);
  EXPECT_EQ(c.gridRows(), QStringList{"#new"});
}

TEST_F(GridSource, ColumnsTheKindOffers) {
  TallySheet bha = pipeTally(1, TallyKind::bha);
  bha.layout.columns = QStringList{"item", "stand", "effectiveLength", "length", "nonsense", "number"};
  TallyEditorController c(TallyKind::bha, false, bha);
  EXPECT_EQ(ids(c), (QStringList{"item", "length"}));
  EXPECT_EQ(c.columnsFor(en())[0].title, "Tool");
  EXPECT_EQ(c.columnsFor(en())[0].width, 168);

  TallySheet pipe = pipeTally(1);
  pipe.customColumns = {CustomColumn{"a", "Drift", {}, "in"}, CustomColumn{"b", "Note", "=1+1", {}}};
  pipe.layout.columns = QStringList{"c:b", "length", "item"};
  TallyEditorController d(TallyKind::drillPipe, false, pipe);
  EXPECT_EQ(ids(d), (QStringList{"c:b", "length", "item", "c:a"}));
  const SheetColumn b = d.columnsFor(en())[0];
  EXPECT_TRUE(b.formula && b.custom && b.numeric);
  EXPECT_EQ(d.columnsFor(en())[3].title, "Drift (in)");
  pipe.layout.columns = QStringList{"length", "item"};
  d.load(pipe, std::nullopt);
  EXPECT_EQ(ids(d), (QStringList{"length", "item", "c:a", "c:b"}));
}

TEST_F(GridSource, AFormulaKeepsItsCellAcrossLists) {
  sheetMode(true);
  TallyEditorController c(TallyKind::drillPipe, false, pipeTally(4));
  shownColumns(TallyKind::drillPipe, {TallyColumn::item, TallyColumn::length, TallyColumn::remarks});
  const QString first = c.sheet().items[0].key;
  // B is length; row 3 is the third row of the tally list.
  c.setCell(first, "length", "=C3+1");
  EXPECT_EQ(c.editText(first, "length"), "=C3+1");
  // The reference names a row, not a place: with row 2 made a spare, the same cell is the
  // second of the tally list, and switching lists changes nothing.
  c.rowEdits().setStatus({c.sheet().items[1].key}, ItemStatus::spare);
  EXPECT_EQ(c.editText(first, "length"), "=C2+1");
  c.setView(TallyList::spares);
  EXPECT_EQ(c.editText(first, "length"), "=C2+1");
  c.setView(TallyList::tally);
  EXPECT_DOUBLE_EQ(*c.calc().sheet.items[0].length, *c.sheet().items[2].length + 1);
  EXPECT_THROW(c.setCell(first, "length", "=B999"), FormulaError);
  EXPECT_EQ(c.editText(first, "length"), "=C2+1");
}

TEST_F(GridSource, ColumnOperations) {
  shownColumns(TallyKind::drillPipe, {TallyColumn::item, TallyColumn::length, TallyColumn::serial});
  TallyEditorController c(TallyKind::drillPipe, false, pipeTally(2));
  c.setColumnWidth("length", 10, true);
  EXPECT_EQ(c.sheet().layout.widths.value("length"), 48);
  c.setColumnWidth("length", 1000, true);
  EXPECT_EQ(c.sheet().layout.widths.value("length"), 420);
  const int steps = c.undoCount();
  c.setColumnWidth("length", 200);  // a live step of a drag: no undo step
  EXPECT_EQ(c.undoCount(), steps);
  EXPECT_EQ(c.columnsFor(en())[1].width, 200);
  c.setColumnWidth("length", 210, true);
  c.undo();
  EXPECT_EQ(c.sheet().layout.widths.value("length"), 420);

  c.setTitle("#newcol", "   ");
  EXPECT_TRUE(c.sheet().customColumns.isEmpty());
  c.setTitle("length", "Measured");
  EXPECT_EQ(c.columnsFor(en())[1].title, "Measured");
  c.setTitle("length", "");
  EXPECT_EQ(c.columnsFor(en())[1].title, "Length (ft)");
  c.setTitle("length", "  ");
  EXPECT_FALSE(c.titleOf("length"));

  const int before = c.undoCount();
  EXPECT_EQ(c.hideColumns({"depth", "remarks"}), 0);
  EXPECT_EQ(c.undoCount(), before);

  c.showColumn("depth");
  EXPECT_EQ(ids(c), (QStringList{"item", "length", "depth", "serial"}));
  EXPECT_EQ(c.hideColumns({"depth"}), 1);
  EXPECT_EQ(ids(c), (QStringList{"item", "length", "serial"}));
  c.moveColumnTo("serial", "item");
  EXPECT_EQ(ids(c), (QStringList{"serial", "item", "length"}));
  EXPECT_EQ(c.hiddenColumnsFor(en()).first(), std::make_pair(QString("stand"), QString("Stand")));

  c.setTitle("#newcol", "Drift");
  ASSERT_EQ(c.sheet().customColumns.size(), 1);
  const QString key = c.sheet().customColumns[0].key();
  c.setCell(c.sheet().items[0].key, key, "6 1/4");
  TallyLayout styled = c.sheet().layout;
  CellStyle bold;
  bold.bold = true;
  styled.cells.insert(cellKey(c.sheet().items[0].key, key), bold);
  c.setLayout(styled);
  const int steps2 = c.undoCount();
  c.deleteColumn(key);
  EXPECT_EQ(c.undoCount(), steps2 + 1);
  EXPECT_TRUE(c.sheet().customColumns.isEmpty());
  EXPECT_TRUE(c.sheet().layout.cells.isEmpty());
  EXPECT_FALSE(c.sheet().items[0].custom.contains(key.mid(2)));
  c.undo();
  EXPECT_EQ(c.sheet().customColumns.size(), 1);
  EXPECT_EQ(c.sheet().layout.cells.size(), 1);
  EXPECT_EQ(c.shownText(c.sheet().items[0].key, key), "6 1/4");
  c.deleteColumn("length");  // a built-in: nothing
  EXPECT_EQ(c.undoCount(), steps2);
}

TEST_F(GridSource, FormulaBarAndEditorTexts) {
  TallySheet s = pipeTally(2);
  s.items[0].bottom = Connection{"NC50", ThreadEnd::pin};
  TallyEditorController c(TallyKind::drillPipe, false, s);
  const QString k = c.sheet().items[0].key;
  EXPECT_EQ(c.formulaBarText(k, "status"), "In string");
  EXPECT_EQ(c.shownText(k, "bottomConnection"), "NC50 \u00B7 Pin");
  EXPECT_EQ(c.editText(k, "bottomConnection"), "NC50 Pin");
  // Columns: number A, item B, stand C, length D, running total E.
  EXPECT_EQ(c.formulaBarText(k, "runningTotal"), "=D1");  // the first counted row: its length
  EXPECT_EQ(c.formulaBarText(c.sheet().items[1].key, "runningTotal"), "=E1+D2");
  EXPECT_EQ(c.editText("#new", "length"), "");
  EXPECT_EQ(c.shownText("nope", "length"), "");
}

TEST_F(GridSource, TheNewRowLineAndTheNewColumn) {
  sheetMode(true);
  TallyEditorController c(TallyKind::drillPipe, false, pipeTally(2));
  c.setView(TallyList::spares);
  c.setCell("#new", "length", "31.5");
  const StringItem added = c.sheet().items.last();
  EXPECT_EQ(added.status, ItemStatus::spare);
  EXPECT_EQ(added.type, ItemType::joint);
  EXPECT_EQ(c.activeCell(), cellKey(added.key, "length"));
  c.setView(TallyList::tally);
  c.setCell("#new", "serial", "X1");
  EXPECT_EQ(c.sheet().items.last().type, ItemType::free);
  const int steps = c.undoCount();
  c.setCell("#new", "length", "  ");
  c.setCell(c.sheet().items[0].key, "#newcol", " ");
  EXPECT_EQ(c.undoCount(), steps);

  c.setCell(c.sheet().items[0].key, "#newcol", "=1+2");
  ASSERT_EQ(c.sheet().customColumns.size(), 1);
  const QString key = c.sheet().customColumns[0].key();
  EXPECT_EQ(c.shownText(c.sheet().items[0].key, key), "3");
  EXPECT_EQ(c.undoCount(), steps + 1);
  c.undo();
  EXPECT_TRUE(c.sheet().customColumns.isEmpty());
  EXPECT_TRUE(c.sheet().items[0].formulas.isEmpty());

  TallyEditorController bha(TallyKind::bha, false);
  bha.setCell("#new", "length", "1.2");
  EXPECT_EQ(bha.sheet().items.last().type, ItemType::custom);
}

TEST_F(GridSource, BlocksOfCells) {
  TallyEditorController c(TallyKind::drillPipe, false, pipeTally(2));
  const QStringList k = keysOf(c);
  // Outside sheet mode: computed and status columns and the totals are passed over.
  QStringList added = c.writeCells({{cellKey(k[0], "status"), "Spare"},
                                    {cellKey(k[0], "runningTotal"), "99"},
                                    {cellKey("#total", "length"), "5"},
                                    {cellKey(k[1], "serial"), "S2"}});
  EXPECT_TRUE(added.isEmpty());
  EXPECT_EQ(c.sheet().items[0].status, ItemStatus::inString);
  EXPECT_EQ(c.sheet().items[1].serial, "S2");
  EXPECT_TRUE(c.sheet().totals.isEmpty());

  sheetMode(true);
  added = c.writeCells(
      {{cellKey(k[1], "length"), "31"}, {cellKey(pasteRowKey(0), "length"), "32"}, {cellKey(k[0], "status"), "Spare"}},
      1);
  ASSERT_EQ(added.size(), 1);
  EXPECT_EQ(c.indexOf(added[0]), 2);
  EXPECT_EQ(*c.sheet().items[2].length, 32);
  EXPECT_EQ(c.sheet().items[0].status, ItemStatus::spare);

  // A refused entry leaves the sheet as it was, block and new rows alike.
  const int steps = c.undoCount();
  EXPECT_THROW(c.writeCells({{cellKey(k[1], "serial"), "kept?"}, {cellKey(k[1], "status"), "sideways"}}, 3),
               FormulaError);
  EXPECT_EQ(c.undoCount(), steps);
  EXPECT_EQ(c.sheet().items.size(), 3);

  // New rows stop at the grid's paste cap.
  added = c.writeCells({}, 9000);
  EXPECT_EQ(added.size(), kMaxPasteNewRows);
  EXPECT_EQ(c.sheet().items.size(), 3 + kMaxPasteNewRows);
}

TEST_F(GridSource, TypedTotals) {
  sheetMode(true);
  TallyEditorController c(TallyKind::drillPipe, false, pipeTally(2));
  c.setCell("#total", "length", "=C1+C2");
  EXPECT_EQ(c.editText("#total", "length"), "=C1+C2");
  EXPECT_TRUE(c.isOverridden("#total", "length"));
  const int steps = c.undoCount();
  c.setCell("#total", "length", " =C1+C2 ");
  EXPECT_EQ(c.undoCount(), steps);
  c.setCell("#total", "length", "");
  EXPECT_FALSE(c.isOverridden("#total", "length"));
}

TEST_F(GridSource, SelectionAndCursor) {
  TallyEditorController c(TallyKind::drillPipe, false, pipeTally(3));
  const QStringList k = keysOf(c);
  c.selectCell(k[2], "length");
  EXPECT_EQ(c.moveActive(1, 0), k[2]);  // past the last row: stays
  c.toggleSelected(k[2]);
  EXPECT_FALSE(c.isRowSelected(k[2]));
  c.setFilter("serial", "", [](int i) { return i != 1; });
  c.selectAll();
  EXPECT_EQ(c.selected(), (QStringList{k[0], k[2]}));
}

TEST_F(GridSource, ReorderTakesEachShownRowOnce) {
  TallyEditorController c(TallyKind::drillPipe, false, pipeTally(5));
  const QStringList k = keysOf(c);
  c.rowEdits().setStatus({k[4]}, ItemStatus::spare);
  c.reorderRows({k[1], k[0]});
  EXPECT_EQ(keysOf(c), (QStringList{k[1], k[0], k[2], k[3], k[4]}));
  // Repeats and the key of a spare row are passed over: no row twice, none lost.
  c.reorderRows({k[3], k[3], k[4], k[2], "ghost"});
  EXPECT_EQ(keysOf(c), (QStringList{k[3], k[2], k[1], k[0], k[4]}));
  c.moveRow(0, 3);
  EXPECT_EQ(keysOf(c), (QStringList{k[2], k[1], k[0], k[3], k[4]}));
  const int steps = c.undoCount();
  c.moveRow(-1, 2);
  c.moveRow(0, 9);
  EXPECT_EQ(c.undoCount(), steps);
}

// Random writes of texts, formulas, status words and special lines, to any row and column
// in both modes: nothing crashes, no two rows share a key, and a refused write leaves the
// sheet as it was.
TEST_F(GridSource, RandomWritesKeepTheSheetWhole) {
  QRandomGenerator rng(11);
  // clang-format off
  const QStringList words{"31.5", "0", "-4", "1e999", "abc", "=1+", "={length@+0}*2", "={length@-1}", "=SUM(C1:C3)",
                          "=#total", "Spare", "Laid down", "Rejected", "In string", "sideways", "", " ", "000123",
                          "=WEBSERVICE(\"x\")", "{length@ghost}", "#total", "#newcol", "\u0661\u0662\u066B\u0665"};
  // clang-format on
  for (bool sheet : {false, true}) {
    sheetMode(sheet);
    TallyEditorController c(TallyKind::drillPipe, false, pipeTally(6));
    c.rowEdits().setStatus({c.sheet().items[5].key}, ItemStatus::spare);
    for (int round = 0; round < 400; ++round) {
      QStringList rows = keysOf(c);
      rows << "#total"
           << "#new"
           << "ghost" << pasteRowKey(0);
      QStringList columns = c.gridColumns();
      columns << "c:none"
              << "runningTotal"
              << "status";
      const auto pick = [&](const QStringList& from) { return from[static_cast<int>(rng.bounded(from.size()))]; };
      const TallySheet before = c.sheet();
      try {
        if (round % 2) {
          c.setCell(pick(rows), pick(columns), pick(words));
        } else {
          QMap<QString, QString> block;
          for (int k = 0; k < 4; ++k) block.insert(cellKey(pick(rows), pick(columns)), pick(words));
          c.writeCells(block, static_cast<int>(rng.bounded(3)));
        }
      } catch (const FormulaError&) {
        EXPECT_EQ(c.sheet().toJson(), before.toJson()) << round;
      }
      const QStringList keys = keysOf(c);
      ASSERT_EQ(QSet<QString>(keys.begin(), keys.end()).size(), keys.size()) << round;
      for (const StringItem& r : c.sheet().items)
        if (r.length) {
          ASSERT_TRUE(std::isfinite(*r.length)) << round;
        }
      if (c.sheet().items.size() > 60) c.undo();
    }
  }
}

}  // namespace
