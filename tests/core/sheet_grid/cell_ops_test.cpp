#include <gtest/gtest.h>

#include <QRandomGenerator>

#include "core/sheet_grid/sheet_cell_ops.h"
#include "fakes/memory_grid_source.h"
#include "print_helpers.h"

namespace {

QString s(const char* t) { return QString::fromUtf8(t); }

class CellOpsTest : public ::testing::Test {
 protected:
  MemoryGridSource src{{"a", "b", "c", "d"}, {"r1", "r2", "r3", "r4", "r5"}};
  TextOf shown = [this](const QString& r, const QString& c) { return src.shownText(r, c); };
  CellStyle style(const char* key) { return src.layout().cells.value(s(key)); }
  void block(const char* r0, const char* c0, const char* r1, const char* c1) {
    src.selectCell(s(r0), s(c0));
    src.selectCell(s(r1), s(c1), true);
  }
  QString typed(const char* r, const char* c) { return src.typedText(s(r), s(c)); }
};

}  // namespace

TEST_F(CellOpsTest, TargetsAreChosenCellsElseChosenRows) {
  EXPECT_TRUE(SheetCellOps::targets(src).isEmpty());
  src.selectOnly(s("r2"));
  EXPECT_EQ(SheetCellOps::targets(src), (QStringList{s("r2|number"), s("r2|a"), s("r2|b"), s("r2|c"), s("r2|d")}));
  src.selectCell(s("r3"), s("b"));
  EXPECT_EQ(SheetCellOps::targets(src), QStringList{s("r3|b")});
}

TEST_F(CellOpsTest, ToggleBoldIsOneLayoutChange) {
  CellStyle bold;
  bold.bold = true;
  SheetLayout l;
  l.cells.insert(s("r1|a"), bold);
  src.setLayout(l);
  block("r1", "a", "r1", "c");
  const int before = src.layoutCalls;
  SheetCellOps::toggleBold(src);
  EXPECT_EQ(src.layoutCalls, before + 1);
  for (const char* k : {"r1|a", "r1|b", "r1|c"}) EXPECT_TRUE(style(k).bold.value_or(false)) << k;
  SheetCellOps::toggleBold(src);
  EXPECT_TRUE(src.layout().cells.isEmpty());  // styles left empty are removed
  src.clearSelection();
  const int none = src.layoutCalls;
  SheetCellOps::toggleItalic(src);
  EXPECT_EQ(src.layoutCalls, none);
}

TEST_F(CellOpsTest, Borders) {
  src.selectCell(s("r1"), s("a"));
  SheetCellOps::setBorders(src, BorderMode::outside);
  EXPECT_EQ(style("r1|a").borders, 15);
  block("r2", "a", "r2", "c");
  SheetCellOps::setBorders(src, BorderMode::outside);
  EXPECT_EQ(style("r2|a").borders, 13);
  EXPECT_EQ(style("r2|b").borders, 5);
  EXPECT_EQ(style("r2|c").borders, 7);
  block("r1", "a", "r2", "a");
  SheetCellOps::setBorders(src, BorderMode::bottom);
  EXPECT_EQ(style("r1|a").borders, 15);
  EXPECT_EQ(style("r2|a").borders, 13);
  block("r2", "a", "r2", "c");
  SheetCellOps::setBorders(src, BorderMode::none);
  EXPECT_FALSE(src.layout().cells.contains(s("r2|b")));
  block("r3", "a", "r4", "b");
  SheetCellOps::setBorders(src, BorderMode::outside);
  SheetCellOps::setBorders(src, BorderMode::thickBottom);
  EXPECT_EQ(style("r4|a").borders, 4 | 8 | 16);
  EXPECT_EQ(style("r3|b").borders, 1 | 2);
  SheetCellOps::setBorders(src, BorderMode::all);
  EXPECT_EQ(style("r4|b").borders, 15);
}

TEST_F(CellOpsTest, MergeCenter) {
  block("r1", "a", "r2", "c");
  SheetCellOps::mergeCenter(src);
  ASSERT_EQ(src.layout().merges.size(), 2u);
  EXPECT_EQ(src.layout().merges[0], (CellMerge{s("r1"), s("a"), s("c")}));
  EXPECT_EQ(style("r1|a").hAlign, s("center"));
  EXPECT_EQ(style("r2|a").hAlign, s("center"));
  SheetCellOps::mergeCenter(src);
  EXPECT_TRUE(src.layout().merges.empty());
  EXPECT_EQ(style("r1|a").hAlign, s("center"));
  block("r1", "a", "r2", "c");
  SheetCellOps::mergeCenter(src);
  src.selectCell(s("r2"), s("d"));
  SheetCellOps::mergeCenter(src);
  ASSERT_EQ(src.layout().merges.size(), 1u);
  EXPECT_EQ(src.layout().merges[0].row, s("r1"));
  const int before = src.layoutCalls;
  block("r4", "a", "r5", "a");
  SheetCellOps::mergeCenter(src);
  block("r4", "number", "r4", "b");
  SheetCellOps::mergeCenter(src);
  EXPECT_EQ(src.layoutCalls, before);
  // clearFormats on any cell of a merged row removes the row's merge.
  src.selectCell(s("r1"), s("d"));
  SheetCellOps::clearFormats(src);
  EXPECT_TRUE(src.layout().merges.empty());
}

TEST_F(CellOpsTest, IndentDecimalsAndFontSize) {
  src.selectCell(s("r1"), s("a"));
  SheetCellOps::indent(src, -1);
  EXPECT_FALSE(src.layout().cells.contains(s("r1|a")));
  for (int i = 0; i < 6; ++i) SheetCellOps::indent(src, 1);
  EXPECT_EQ(style("r1|a").indent, 5);
  src.selectCell(s("r2"), s("a"));
  SheetCellOps::stepDecimals(src, 1, 2);
  EXPECT_EQ(style("r2|a").decimals, 3);
  for (int i = 0; i < 9; ++i) SheetCellOps::stepDecimals(src, 1, 2);
  EXPECT_EQ(style("r2|a").decimals, 8);
  for (int i = 0; i < 10; ++i) SheetCellOps::stepDecimals(src, -1, 2);
  EXPECT_EQ(style("r2|a").decimals, 0);
  src.selectCell(s("r3"), s("a"));
  SheetCellOps::growFont(src, 1);
  EXPECT_EQ(style("r3|a").size, 14.5);
  SheetCellOps::growFont(src, -1);
  EXPECT_FALSE(src.layout().cells.contains(s("r3|a")));
  for (int i = 0; i < 30; ++i) SheetCellOps::growFont(src, 1);
  EXPECT_EQ(style("r3|a").size, 32);
  for (int i = 0; i < 40; ++i) SheetCellOps::growFont(src, -1);
  EXPECT_EQ(style("r3|a").size, 8);
}

TEST_F(CellOpsTest, Presets) {
  CellStyle red;
  red.color = 0xFFFF0000;
  red.bold = true;
  red.borders = 8;
  SheetLayout l;
  l.cells.insert(s("r1|a"), red);
  src.setLayout(l);
  src.selectCell(s("r1"), s("a"));
  SheetCellOps::applyPreset(src, CellPreset::total);
  EXPECT_EQ(style("r1|a").color, 0xFFFF0000);
  EXPECT_EQ(style("r1|a").borders, 17);
  EXPECT_EQ(SheetCellOps::activeStyle(src), style("r1|a"));
  SheetCellOps::applyPreset(src, CellPreset::normal);
  EXPECT_TRUE(src.layout().cells.isEmpty());
  SheetCellOps::applyPreset(src, CellPreset::heading);
  EXPECT_EQ(style("r1|a").size, 15);
  EXPECT_EQ(style("r1|a").color, 0xFF1F3864);
}

TEST_F(CellOpsTest, FillSeries) {
  const std::pair<const char*, std::vector<const char*>> cases[] = {
      {"Joint 9", {"Joint 10", "Joint 11", "Joint 12"}},
      {"007", {"008", "009", "010"}},
      {"A1B2", {"A1B3", "A1B4", "A1B5"}},
      {"12abc", {"13abc", "14abc", "15abc"}},
      {"-5", {"-6", "-7", "-8"}},
      {"99999999999999999999", {"100000000000000000000", "100000000000000000001", "100000000000000000002"}},
  };
  // The seed is what the screen shows; a tally shows "007" as typed.
  const TextOf asTyped = [this](const QString& r, const QString& c) { return src.typedText(r, c); };
  for (const auto& [seed, want] : cases) {
    src.set(s("r1"), s("b"), s(seed));
    block("r1", "b", "r4", "b");
    SheetCellOps::fillSeries(src, asTyped);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(src.typedText(QStringLiteral("r%1").arg(k + 2), s("b")), s(want[k])) << seed;
  }
  src.set(s("r1"), s("c"), s("abc"));
  block("r1", "c", "r3", "c");
  const int before = src.writeCalls;
  SheetCellOps::fillSeries(src, shown);
  EXPECT_EQ(src.writeCalls, before + 1);
  EXPECT_TRUE(src.lastWrite.isEmpty());
}

TEST_F(CellOpsTest, AutoSum) {
  src.numeric = {s("a"), s("b")};
  src.selectCell(s("r5"), s("a"));
  SheetCellOps::autoSum(src, s("SUM"));
  EXPECT_EQ(typed("r5", "a"), s("=SUM(B1:B4)"));
  src.selectCell(s("r1"), s("a"));
  const int before = src.writeCalls;
  SheetCellOps::autoSum(src, s("SUM"));
  EXPECT_EQ(src.writeCalls, before);
  src.selectCell(s("r1"), s("c"));  // not numeric
  src.set(s("r2"), s("c"), s(""));
  src.selectCell(s("r2"), s("c"));
  SheetCellOps::autoSum(src, s("SUM"));
  EXPECT_EQ(src.writeCalls, before);
  block("r2", "a", "r4", "b");
  SheetCellOps::autoSum(src, s("AVERAGE"));
  EXPECT_EQ(src.writeCalls, before + 1);
  EXPECT_EQ(typed("r5", "a"), s("=AVERAGE(B2:B4)"));
  EXPECT_EQ(typed("r5", "b"), s("=AVERAGE(C2:C4)"));
  block("r3", "a", "r5", "a");
  SheetCellOps::autoSum(src, s("MAX"));
  EXPECT_EQ(src.writeCalls, before + 1);  // no row below the block
}

TEST_F(CellOpsTest, SortByShownPutsNumbersFirst) {
  MemoryGridSource g({s("a")}, {s("k1"), s("k2"), s("k3"), s("k4"), s("k5")});
  g.set(s("k1"), s("a"), s("10"));
  g.set(s("k2"), s("a"), s("9"));
  g.set(s("k3"), s("a"), s("abc"));
  g.set(s("k4"), s("a"), s("$1,200"));
  const TextOf text = [&](const QString& r, const QString& c) { return g.typedText(r, c); };
  SheetCellOps::sortByShown(g, text, s("a"), false);
  EXPECT_EQ(g.rowKeys(), (QStringList{s("k2"), s("k1"), s("k4"), s("k5"), s("k3")}));
  SheetCellOps::sortByShown(g, text, s("a"), true);
  EXPECT_EQ(g.rowKeys(), (QStringList{s("k3"), s("k5"), s("k4"), s("k1"), s("k2")}));
  SheetCellOps::sortRows(
      g, [&](const QString& r) { return g.typedText(r, s("a")); }, false);
  EXPECT_EQ(g.rowKeys().first(), s("k5"));  // the empty text sorts first
}

TEST_F(CellOpsTest, SortByShownIsAStrictOrderingOverMixedTexts) {
  // Numbers beyond the padded range, NaN, infinities and texts together must still sort consistently.
  const QStringList pool = {s("NaN"), s("Infinity"), s("-Infinity"), s("1e300"), s("-1e300"), s("1e25"), s("abc"),
                            s(""),    s("5"),        s("-5"),        s("0"),     s("ABC"),    s("5%"),   s(" 7 ")};
  QRandomGenerator gen(7);
  QStringList rows;
  for (int i = 0; i < 400; ++i) rows << QStringLiteral("k%1").arg(i);
  MemoryGridSource g({s("a")}, rows);
  QMap<QString, QString> texts;
  for (const QString& r : rows) texts.insert(r, pool[static_cast<int>(gen.bounded(pool.size()))]);
  const TextOf text = [&](const QString& r, const QString&) { return texts.value(r); };
  SheetCellOps::sortByShown(g, text, s("a"), false);
  const QStringList once = g.rowKeys();
  SheetCellOps::sortByShown(g, text, s("a"), false);
  EXPECT_EQ(g.rowKeys(), once);  // sorting sorted rows changes nothing (stable, consistent)
  QStringList order;
  for (const QString& r : once) order << texts.value(r).trimmed();
  EXPECT_EQ(order.indexOf(s("-Infinity")), 0);
  EXPECT_LT(order.lastIndexOf(s("1e300")), order.indexOf(s("Infinity")));
  EXPECT_LT(order.lastIndexOf(s("NaN")), order.indexOf(s("")));
}

TEST_F(CellOpsTest, FindAndReplace) {
  src.set(s("r1"), s("a"), s("bit"));
  src.set(s("r2"), s("b"), s("Bit sub"));
  src.set(s("r3"), s("c"), s("orbit"));
  src.set(s("r4"), s("a"), s("Drill PIPE"));
  src.set(s("r4"), s("d"), s("pipe rack"));
  src.readOnly = {s("d")};
  EXPECT_EQ(SheetCellOps::findCells(src, s(" BIT "), shown), (QStringList{s("r1|a"), s("r2|b"), s("r3|c")}));
  EXPECT_TRUE(SheetCellOps::findCells(src, s("   "), shown).isEmpty());
  EXPECT_TRUE(SheetCellOps::findCells(src, s("3"), shown).contains(s("r3|number")));
  EXPECT_EQ(SheetCellOps::replaceCells(src, s("pipe"), s("tube"), shown), 1);
  EXPECT_EQ(typed("r4", "a"), s("Drill tube"));
  EXPECT_EQ(typed("r4", "d"), s("pipe rack"));
}

TEST_F(CellOpsTest, FillsCopyTextsAndMoveFormulas) {
  src.set(s("r1"), s("a"), s("4"));
  src.set(s("r1"), s("b"), s("=B1*2"));
  block("r1", "a", "r3", "b");
  SheetCellOps::fillDown(src, shown);
  EXPECT_EQ(typed("r3", "a"), s("4"));
  EXPECT_EQ(typed("r2", "b"), s("=B2*2"));
  EXPECT_EQ(src.valueOf(s("r3"), s("b")), CellValue::rawNumber(8));
  src.set(s("r5"), s("d"), s("x"));
  block("r5", "a", "r5", "d");
  SheetCellOps::fillLeft(src, shown);
  EXPECT_EQ(typed("r5", "a"), s("x"));
  src.set(s("r4"), s("a"), s("=B3+1"));
  block("r4", "a", "r4", "c");
  SheetCellOps::fillRight(src, shown);
  EXPECT_EQ(typed("r4", "c"), s("=D3+1"));
  block("r1", "a", "r1", "a");
  const int before = src.writeCalls;
  SheetCellOps::fillRight(src, shown);  // one column: nothing to fill
  EXPECT_EQ(src.writeCalls, before);
  block("r1", "a", "r1", "b");
  SheetCellOps::clearAll(src);
  EXPECT_TRUE(typed("r1", "a").isEmpty());
}

TEST_F(CellOpsTest, FilterValuesSortNumbersNumerically) {
  MemoryGridSource g({s("a")}, {s("k1"), s("k2"), s("k3"), s("k4"), s("k5")});
  g.set(s("k1"), s("a"), s("10"));
  g.set(s("k2"), s("a"), s("9"));
  g.set(s("k3"), s("a"), s("100"));
  g.set(s("k5"), s("a"), s("9"));
  const TextOf text = [&](const QString& r, const QString& c) { return g.typedText(r, c); };
  EXPECT_EQ(SheetCellOps::filterValues(g, s("a"), text), (QStringList{s("9"), s("10"), s("100"), s("")}));
  // The order is transitive even where numbers and number-like texts mix.
  const QStringList v = {s("10"), s("9"), s("1a"), s("$5"), s("5"), s("abc"), s(""), s("12.5 %")};
  for (const QString& a : v) {
    EXPECT_FALSE(SheetCellOps::filterValueLess(a, a));
    for (const QString& b : v)
      for (const QString& c : v)
        if (SheetCellOps::filterValueLess(a, b) && SheetCellOps::filterValueLess(b, c)) {
          EXPECT_TRUE(SheetCellOps::filterValueLess(a, c)) << a.toStdString() << b.toStdString() << c.toStdString();
        }
  }
}
