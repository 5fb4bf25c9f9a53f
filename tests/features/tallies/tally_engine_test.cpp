/*
 * Checks how TallyEngine turns a sheet into cell values: running totals, depths, weights, joint
 * and stand numbers, formulas and the total row. The tests build a small sheet, read cells through
 * value(row, column), and find the total row one place past the last item. A cell may need others,
 * so reading one works out what it depends on, and loops end as error values. The last tests use
 * very long chains and random formulas to show that neither the depth of a chain nor the way it is
 * evaluated changes the result.
 */
#include "core/sheet_grid/formula.h"
#include "core/utils/json.h"
#include "features/tallies/calc/tally_engine.h"
#include "features/tallies/calc/tally_math.h"
#include "tally_fixtures.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

using namespace tallytest;

namespace {

// A cell that holds no number is reported with its column, row and content, and the test goes on,
// so one run can show several wrong cells.
double num(TallyEngine& e, int row, const char* col) {
  const CellValue v = e.value(row, col);
  EXPECT_TRUE(v.isNumber()) << col << " row " << row << ": " << v.debugText().toStdString();
  return v.numberValue();
}

TEST(TallyEngine, RunningTotalsDepthsAndTheTotalRow) {
  const TallySheet s = sheet(TallyKind::casing, {joint(30), joint(31), joint(32)});
  // The third argument is the depth above the first row and the fourth the running total before
  // it. Row 0 thus gives 500 + 30 = 530 and 100 + 30 = 130.
  TallyEngine e(s, std::nullopt, 500, 100);
  EXPECT_EQ(num(e, 0, "runningTotal"), 130);
  EXPECT_EQ(num(e, 1, "runningTotal"), 161);
  EXPECT_EQ(num(e, 2, "runningTotal"), 193);
  EXPECT_EQ(num(e, 0, "depth"), 530);
  EXPECT_EQ(num(e, 1, "depth"), 561);
  EXPECT_EQ(num(e, 2, "depth"), 593);
  // Row 3 is the total row: it repeats the last running total and depth, and its number is the
  // count of joints.
  EXPECT_EQ(num(e, 3, "runningTotal"), 193);
  EXPECT_EQ(num(e, 3, "depth"), 593);
  EXPECT_EQ(num(e, 3, "number"), 3);
  EXPECT_EQ(e.value(3, "item").textValue(), "Total");
  EXPECT_EQ(e.keyOf(3), "#total");
  // No row gives a size or a weight: the displacement and weight totals are empty, in the rows
  // and the total row (a formula reading them gets nothing, not 0).
  for (const char* col : {"metalDisp", "metalDispTotal", "fullDisp", "fullDispTotal", "airWeightTotal"})
    for (int i = 0; i <= 3; ++i) EXPECT_TRUE(e.value(i, col).isEmpty()) << col << " " << i;
}

TEST(TallyEngine, TypedRunningTotalRebasesTheChain) {
  TallySheet s = sheet(TallyKind::casing, {joint(30), joint(31), joint(32)});
  // A typed total replaces the worked-out one and the rows below build on it: 200 + 32 = 232. The
  // depth follows the same jump, 500 + (200 - 100) = 600.
  s.items[1].overrides.set("runningTotal", "200");
  TallyEngine e(s, std::nullopt, 500, 100);
  e.ensureAll();
  EXPECT_EQ(num(e, 1, "runningTotal"), 200);
  // The note keeps what the chain would have given without the typed value: 130 + 31 = 161.
  EXPECT_EQ(e.notes().value(e.cellKeyOf(1, "runningTotal")), std::optional<double>(161));
  EXPECT_EQ(num(e, 1, "depth"), 600);
  EXPECT_EQ(num(e, 2, "runningTotal"), 232);
  EXPECT_EQ(num(e, 2, "depth"), 632);
  EXPECT_EQ(num(e, 3, "runningTotal"), 232);
  EXPECT_TRUE(e.cells().contains(e.cellKeyOf(1, "runningTotal")));
}

TEST(TallyEngine, RowsOutOfTheStringStayOutOfTheChains) {
  // The spare has a size so that its own displacement can be worked out. The empty totals then
  // come from its status and not from missing data.
  StringItem spare = joint(40, ItemStatus::spare);
  spare.od = 5;
  spare.id = 4;
  TallySheet s = sheet(TallyKind::drillPipe, {joint(30), spare, joint(31)});
  s.header.mudWeight = 10;
  s.spec = PipeSpec{};
  s.spec->weight = 20;
  TallyEngine e(s);
  for (const char* col :
       {"runningTotal", "depth", "metalDispTotal", "fullDispTotal", "airWeightTotal", "buoyedWeightTotal"})
    EXPECT_TRUE(e.value(1, col).isEmpty()) << col;
  // The chain steps over the spare: 30 + 31 = 61. The spare still has values of its own, such as
  // its effective length.
  EXPECT_EQ(num(e, 2, "runningTotal"), 61);
  EXPECT_EQ(num(e, 1, "effectiveLength"), 40);
  // The 9 is 5² - 4², the outer minus the inner diameter squared. The full displacement below uses
  // the outer one alone, 25.
  EXPECT_NEAR(num(e, 1, "metalDisp"), 40 * 9 / 1029.4, 1e-12);
  EXPECT_NEAR(num(e, 1, "fullDisp"), 40 * 25 / 1029.4, 1e-12);
  // The rows give no weight of their own, so the 20 of the spec stands in for them.
  EXPECT_EQ(num(e, 2, "airWeightTotal"), 61 * 20);
}

TEST(TallyEngine, MakeUpLossOfCasingPipeAndOfOwnLoss) {
  PipeSpec spec;
  spec.makeUpLoss = 0.5;
  StringItem own = row(ItemType::bit, 10);
  own.makeUpLoss = 0.3;
  // The loss of the spec is taken off casing joints only: 40 - 0.5 = 39.5, while the crossover
  // keeps its 40. A loss on the row itself counts whatever the item is: 10 - 0.3 = 9.7.
  TallySheet casing = sheet(TallyKind::casing, {joint(40), row(ItemType::crossover, 40), own});
  casing.spec = spec;
  TallyEngine c(casing);
  EXPECT_EQ(num(c, 0, "effectiveLength"), 39.5);
  EXPECT_EQ(num(c, 1, "effectiveLength"), 40);
  EXPECT_NEAR(num(c, 2, "effectiveLength"), 9.7, 1e-12);

  // The same rows as drill pipe: the spec's loss no longer applies, but the bit's own loss does.
  TallySheet dp = casing;
  dp.kind = TallyKind::drillPipe;
  TallyEngine d(dp);
  EXPECT_EQ(num(d, 0, "effectiveLength"), 40);
  EXPECT_NEAR(num(d, 2, "effectiveLength"), 9.7, 1e-12);
}

TEST(TallyEngine, BuoyedWeightsAndTheOffsetAfterATypedTotal) {
  TallySheet s = sheet(TallyKind::drillPipe);
  for (int i = 0; i < 5; ++i) {
    StringItem r = row(ItemType::drillCollar, 14);
    r.weight = 1000;
    s.items.append(r);
  }
  StringItem last = row(ItemType::drillCollar, 20);
  last.weight = 100;
  s.items.append(last);
  // Five collars of 14 × 1000 weigh 70000 in air and 70000 × 0.8 = 56000 in mud. The typed 50000
  // leaves the air weight alone and sets the buoyed chain 6000 lower from here on.
  s.items[4].overrides.set("buoyedWeightTotal", "50000");
  s.header.mudWeight = 65.5 * 0.2;  // buoyancy factor 0.8

  TallyEngine e(s);
  EXPECT_NEAR(*e.buoyancy(), 0.8, 1e-12);
  EXPECT_EQ(num(e, 4, "airWeightTotal"), 70000);
  EXPECT_EQ(num(e, 4, "buoyedWeightTotal"), 50000);
  EXPECT_NEAR(*e.notes().value(e.cellKeyOf(4, "buoyedWeightTotal")).value(), 56000, 1e-9);
  EXPECT_EQ(num(e, 5, "airWeightTotal"), 72000);
  // The last row adds 20 × 100 = 2000 in air, so 72000 × 0.8 = 57600, less the 6000 carried down,
  // gives 51600.
  EXPECT_NEAR(num(e, 5, "buoyedWeightTotal"), 51600, 1e-9);

  // Without a mud weight there is no buoyancy factor, so the buoyed totals are empty and not equal
  // to the air weights.
  s.header.mudWeight.reset();
  TallyEngine dry(s);
  EXPECT_TRUE(dry.value(0, "buoyedWeightTotal").isEmpty());
  EXPECT_TRUE(dry.value(6, "buoyedWeightTotal").isEmpty());
}

TEST(TallyEngine, TypedTotals) {
  TallySheet s = sheet(TallyKind::bha, {joint(30)});
  s.customColumns.append(CustomColumn{"t", "Tag", "", ""});
  // Cells of the total row can hold formulas as well. The serial one refers to itself and ends as
  // a cycle, and the vendor text, though no formula, is read as an error value.
  s.totals.set("remarks", "=2*3");
  s.totals.set("serial", "={serial@#total}");
  s.totals.set("vendor", "#N/A");
  TallyEngine e(s);
  // Works out the typed totals in one go, so errors() below also lists the vendor cell, which is
  // not read on its own here.
  e.totalsTyped();
  EXPECT_EQ(num(e, 1, "remarks"), 6);
  EXPECT_EQ(e.value(1, "serial"), CellValue::error("#CYCLE!"));
  EXPECT_TRUE(e.value(1, "c:t").isEmpty());
  const auto errors = e.errors();
  EXPECT_EQ(errors.valueOr("#total|serial", {}), "#CYCLE!");
  EXPECT_EQ(errors.valueOr("#total|vendor", {}), "#N/A");
}

TEST(TallyEngine, RowNumbers) {
  // Spaces around a typed number are ignored, and the count goes on from it: the next joint is 11.
  StringItem ten = joint(30);
  ten.number = " 10 ";
  StringItem a1 = joint(30);
  a1.number = "A1";
  // 30 digits do not fit a 64-bit integer, so this stays as text, like "A1" and "x". The count
  // carries on as if the row were not there: 13 before it and 14 after.
  StringItem huge = joint(30);
  huge.number = "123456789012345678901234567890";
  // This is the largest signed 64-bit value. The joint after it repeats the number, because adding
  // one would overflow.
  StringItem big = joint(30);
  big.number = "9223372036854775807";
  StringItem free = row(ItemType::free);
  free.number = "x";
  // The spare gets "1" from a count of its own, so the second joint in the string is still 2.
  const QList<StringItem> rows{joint(30), joint(30, ItemStatus::spare),
                               joint(30), ten,
                               joint(30), a1,
                               joint(30), free,
                               joint(30), huge,
                               joint(30), big,
                               joint(30)};
  EXPECT_EQ(TallyEngine::numbersOf(rows),
            (QStringList{"1", "1", "2", "10", "11", "A1", "12", "x", "13", "123456789012345678901234567890", "14",
                         "9223372036854775807", "9223372036854775807"}));

  TallySheet s = sheet(TallyKind::drillPipe);
  s.standSize = 3;
  for (int i = 0; i < 4; ++i) s.items.append(joint(30));
  // The pup and the spare take no joint number. The joints at places 0, 3, 4 and 5 are therefore 1
  // to 4, and with three to a stand place 4 closes stand 1 and place 5 opens stand 2.
  s.items.insert(1, row(ItemType::pup, 10));
  s.items.insert(2, joint(30, ItemStatus::spare));
  TallyEngine e(s);
  EXPECT_EQ(e.jointNumberOf(0), 1);
  EXPECT_FALSE(e.jointNumberOf(1));
  EXPECT_FALSE(e.jointNumberOf(2));
  EXPECT_EQ(e.standOf(4), 1);
  EXPECT_EQ(e.standOf(5), 2);
  EXPECT_EQ(num(e, 5, "stand"), 2);
  // A stand size of 0 is taken as 1.
  s.standSize = 0;
  EXPECT_EQ(TallyEngine(s).standSize(), 1);
}

TEST(TallyEngine, PerCellFormulasAndResolvedRows) {
  TallySheet s = sheet(TallyKind::drillPipe, {joint(30.25), joint(31)});
  // "@+0" means the same row, so this gives 30.25 × 2 = 60.5, which lands in the text field as
  // "60.5".
  s.items[0].formulas.set("remarks", "={length@+0}*2");
  s.items[1].formulas.set("length", "=12.5");
  s.items[1].formulas.set("centralizers", "=2.5");
  TallyEngine e(s);
  EXPECT_EQ(e.resolved(0).remarks, "60.5");
  EXPECT_EQ(e.resolved(1).length, 12.5);
  // Centralizers are whole numbers, so the 2.5 is rounded to 3.
  EXPECT_EQ(e.resolved(1).centralizers, 3);
  EXPECT_EQ(e.measured(1).length, 12.5);
  // The results go into the row that resolved() returns. The sheet keeps its typed 31, while the
  // running total uses the formula: 30.25 + 12.5 = 42.75.
  EXPECT_EQ(s.items[1].length, 31);
  EXPECT_EQ(num(e, 1, "runningTotal"), 42.75);
}

TEST(TallyEngine, ReferencesAndBlocks) {
  TallySheet s = sheet(TallyKind::drillPipe, {joint(30), joint(40, ItemStatus::spare), joint(31)});
  // There is no row above the first and none two below the last, so both offsets end as #REF! and
  // do not wrap round or stop at the nearest row.
  s.items[0].formulas.set("remarks", "={length@-1}");
  s.items[2].formulas.set("remarks", "={length@+2}");
  // "@*" stands for the whole column. Used as a single value it gives its first row; inside SUM it
  // takes in the spare as well: 30 + 40 + 31 = 101.
  s.items[1].formulas.set("remarks", "={length@*}");
  s.items[2].formulas.set("serial", "=SUM({length@*})");
  s.items[2].formulas.set("vendor", "=COUNT({length@+0}:{nope@+0})");
  TallyEngine e(s);
  EXPECT_EQ(e.value(0, "remarks"), CellValue::error("#REF!"));
  EXPECT_EQ(e.value(2, "remarks"), CellValue::error("#REF!"));
  EXPECT_EQ(num(e, 1, "remarks"), 30);  // the first row in list order
  EXPECT_EQ(num(e, 2, "serial"), 101);

  const CellRange whole = e.block(refOfStored("length", "*"), refOfStored("length", "*"), 0);
  ASSERT_EQ(whole.rows, 3);
  EXPECT_EQ(whole.values[1].numberValue(), 31);  // spares after the tally rows
  EXPECT_EQ(whole.values[2].numberValue(), 40);

  // An unknown column still takes its place in the block, filled with #REF!, so the block keeps
  // its width and the error reaches the formula.
  const CellRange two = e.block(refOfStored("length", "+0"), refOfStored("nope", "+0"), 0);
  EXPECT_EQ(two.columns, 2);
  EXPECT_EQ(two.values[1], CellValue::error("#REF!"));
  const CellRange span = e.block(refOfStored("item", "+0"), refOfStored("length", "+0"), 0);
  EXPECT_EQ(span.columns, 3);  // item, stand, length in the default drill-pipe columns
}

TEST(TallyEngine, CyclesEndAsErrorValues) {
  TallySheet s = sheet(TallyKind::bha, {joint(30), joint(31)});
  s.items[0].formulas.set("remarks", "={serial@+0}&\"x\"");
  s.items[0].formulas.set("serial", "={remarks@+0}&\"y\"");
  // The running total of this row needs its length, and the length asks for that running total.
  // With no length to add, the total stays at the 30 of row 0, and the length then takes that 30.
  s.items[1].formulas.set("length", "={runningTotal@+0}");
  TallyEngine e(s);
  EXPECT_EQ(e.value(0, "remarks"), CellValue::error("#CYCLE!"));
  EXPECT_EQ(e.value(0, "serial"), CellValue::error("#CYCLE!"));
  // Asked again after the loop was found, the cell must give the same answer.
  EXPECT_EQ(e.value(0, "remarks"), CellValue::error("#CYCLE!"));
  // The row's own length, needed by its running total, closes the loop: the running
  // total goes on without it.
  EXPECT_EQ(num(e, 1, "length"), 30);
  EXPECT_EQ(num(e, 1, "runningTotal"), 30);
  EXPECT_TRUE(e.value(1, "effectiveLength").isEmpty());  // kept as worked out inside the loop
}

// A formula column whose every row needs the next one (or the one before): chains far
// deeper than any call stack would take, in both directions.
TEST(TallyEngine, LongChainsOfFormulasEvaluateInFull) {
  constexpr int n = 10000;
  for (const char* formula : {"={c:x@+1}+1", "={c:x@-1}+1"}) {
    // With "+1" a row needs the one below it, so the chain ends at the last row and the longest
    // way starts at row 0. With "-1" it is the other way round.
    const bool up = QString(formula).contains("+1}");
    TallySheet s = sheet(TallyKind::drillPipe);
    // The formula of the column serves each row that has none of its own. The formula set on the
    // end row below takes its place there and stops the chain.
    s.customColumns.append(CustomColumn{"x", "X", formula, ""});
    s.items.reserve(n);
    for (int i = 0; i < n; ++i) s.items.append(joint(30));
    // The end of the chain: a plain number.
    s.items[up ? n - 1 : 0].formulas.set("c:x", "=1");
    TallyEngine e(s);
    EXPECT_EQ(num(e, up ? 0 : n - 1, "c:x"), n) << formula;
    // Row i holds n - i in the first direction and i + 1 in the second, so row 5000 gives 5000 or
    // 5001.
    EXPECT_EQ(num(e, n / 2, "c:x"), up ? n - n / 2 : n / 2 + 1) << formula;

    // The same chain closed into a loop ends as an error, without a crash or a hang.
    s.items[up ? n - 1 : 0].formulas.set("c:x", up ? "={c:x@-9999}" : "={c:x@+9999}");
    // The offset of 9999 leads from one end of the 10000 rows to the other, so all of them are
    // part of the loop.
    TallyEngine loop(s);
    EXPECT_EQ(loop.value(up ? 0 : n - 1, "c:x"), CellValue::error("#CYCLE!")) << formula;
  }
}

TEST(TallyEngine, LongChainThroughComputedColumnsAndTotals) {
  constexpr int n = 5000;
  TallySheet s = sheet(TallyKind::drillPipe);
  for (int i = 0; i < n; ++i) {
    StringItem r = joint(30);
    // Each row but the last takes its length from the effective length of the row below, so the
    // chain passes through a computed column at every step.
    if (i + 1 < n) r.formulas.set("length", "={effectiveLength@+1}");
    s.items.append(r);
  }
  s.items[n - 1].formulas.set("length", "={length@#total}/1000");
  TallyEngine e(s);
  // Starts with the chains and not with one cell, and that order brings about the loop: row 0
  // needs the last row, which needs the total length, which needs the rows still being worked out.
  e.ensureAll();
  // The top row needs the total row while the run chain is under way.
  EXPECT_EQ(e.value(n - 1, "length"), CellValue::error("#CYCLE!"));
  // Only the last row shows the error. The rows above read an empty effective length and stay
  // empty, and the total adds up to 0.
  EXPECT_TRUE(e.value(0, "length").isEmpty());
  EXPECT_EQ(num(e, n, "length"), 0);
}

// Random formulas over a small sheet: every cell ends as a value or an error value, and
// the driver's own stack gives exactly what plain nested evaluation gives.
TEST(TallyEngine, RandomFormulasEndAsValuesTheSameWithoutNesting) {
  // The seed is fixed, so a round that fails will fail again with the same sheet.
  QRandomGenerator rng(20260305);
  const QStringList cols{"length", "remarks",        "serial", "runningTotal", "depth", "effectiveLength", "c:a",
                         "c:b",    "airWeightTotal", "od",     "nope",         "c:zz",  "metalDispTotal",  "stand",
                         "*"};
  // Besides near rows these name rows by key, the total row, a key that does not exist and an
  // offset beyond the six rows, so failed references are mixed in with good ones.
  const QStringList rowParts{"+0", "+1", "-1", "+2", "-2", "*", "#total", "k0", "k3", "missing", "+9"};
  const QStringList shapes{"={%1}",       "={%1}+{%2}", "=SUM({%1}:{%2})", "=IF({%1}>1,{%2},3)",
                           "={%1}&\"t\"", "=1/{%1}",    "=COUNT({%1})",    "=MAX({%1},{%2})+1"};
  auto ref = [&] {
    const QString c = cols[rng.bounded(cols.size())];
    const QString r = rowParts[rng.bounded(rowParts.size())];
    return c + "@" + r;
  };
  for (int round = 0; round < 150; ++round) {
    TallySheet s = sheet(round % 2 ? TallyKind::casing : TallyKind::drillPipe);
    s.header.mudWeight = 10;
    s.customColumns.append(CustomColumn{"a", "A", round % 3 ? "={c:b@+0}+1" : "", ""});
    s.customColumns.append(CustomColumn{"b", "B", "", ""});
    for (int i = 0; i < 6; ++i) {
      StringItem r = joint(30 + i, i == 2 ? ItemStatus::spare : ItemStatus::inString);
      // Fixed keys let the "k0" and "k3" references above find a row.
      r.key = QStringLiteral("k%1").arg(i);
      r.od = 5;
      r.custom.set("b", QString::number(i));
      for (int f = 0; f < 3; ++f) {
        // Leaving out the last four names keeps formulas off "c:zz", "metalDispTotal", "stand" and
        // "*", which are only referred to. The unknown "nope" can still be given one.
        const QString col = cols[rng.bounded(cols.size() - 4)];
        const QString shape = shapes[rng.bounded(shapes.size())];
        QString text = shape;
        // The second reference is drawn even when the shape has no %2, so each formula uses up the
        // same number of draws.
        r.formulas.set(col, text.replace("%1", ref()).replace("%2", ref()));
      }
      if (rng.bounded(4) == 0) r.overrides.set("depth", "100");
      s.items.append(r);
    }
    s.totals.set("remarks", "=SUM({" + ref() + "})");

    // Each run needs a new engine, since a used one already holds its results. The cells are read
    // in the same order each time, because where a loop is entered can decide which of its cells
    // gets the error.
    auto run = [&](int limit) {
      TallyEngine e(s);
      e.setInlineLimit(limit);
      QStringList out;
      for (int i = 0; i <= 6; ++i)
        for (const QString& c : cols) {
          try {
            // A raised error is written into the list like a value, so the runs must also agree on
            // where one is raised.
            out << e.value(i, c).debugText();
          } catch (const FormulaError& err) {
            out << "raised " + err.code();
          }
        }
      e.totalsTyped();
      for (const auto& [k, v] : e.cells()) out << k + "=" + v.debugText();
      for (const auto& [k, v] : e.notes()) out << k + "~" + (v ? QString::number(*v) : QString("none"));
      return out;
    };
    // A limit of 1000 leaves room for plain nesting, 1 hands over to the engine's own stack almost
    // at once, and 3 mixes the two.
    const QStringList nested = run(1000), flat = run(1), some = run(3);
    if (nested != flat) {
      // The sheet and the differing entries are printed before the assertion ends the test.
      // value(k) gives an empty text past the end, so lists of unequal length can be compared too.
      qDebug().noquote() << s.toJson().dump(1).c_str();
      for (int k = 0; k < std::max(nested.size(), flat.size()); ++k)
        if (nested.value(k) != flat.value(k)) qDebug() << k << nested.value(k) << flat.value(k);
    }
    ASSERT_EQ(nested, flat) << "round " << round;
    ASSERT_EQ(nested, some) << "round " << round;
    for (const QString& v : nested) EXPECT_FALSE(v.contains("nan", Qt::CaseInsensitive)) << v.toStdString();
  }
}

}  // namespace
