#include "features/tallies/calc/string_weights.h"
#include "features/tallies/calc/tally_math.h"
#include "tally_fixtures.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

using namespace tallytest;

namespace {

TEST(TallyMath, CountsStandsAndJointLength) {
  TallySheet s = sheet(TallyKind::drillPipe, {joint(31), joint(31), joint(31), joint(31, ItemStatus::spare),
                                              row(ItemType::free, 5)});
  TallyCalc c = TallyMath::compute(s);
  EXPECT_EQ(c.joints, 3);
  EXPECT_EQ(c.items, 3);
  EXPECT_EQ(c.spares, 1);
  EXPECT_EQ(c.stands, 1);
  EXPECT_EQ(c.oddJoints, 0);
  EXPECT_EQ(c.jointLength, 93);
  EXPECT_EQ(c.stringLength, 93);

  for (int i = 0; i < 4; ++i) s.items.append(joint(30));
  c = TallyMath::compute(s);
  EXPECT_EQ(c.stands, 2);
  EXPECT_EQ(c.oddJoints, 1);
}

TEST(TallyMath, TopsBottomsTargetAndDepthNotes) {
  TallySheet s = sheet(TallyKind::casing, {joint(30), joint(31), joint(20, ItemStatus::spare)});
  s.header.lengthBelow = 500;
  s.header.targetDepth = 600;
  s.notes = {DepthNote{530.0000005, "a"}, DepthNote{540, "b"}, DepthNote{700, "c"}};
  const TallyCalc c = TallyMath::compute(s);
  EXPECT_EQ(c.stringLength, 61);
  EXPECT_EQ(c.rows[0].depth, 530);
  EXPECT_EQ(c.rows[1].depth, 561);
  EXPECT_EQ(c.rows[0].top, 531);
  EXPECT_EQ(c.rows[0].bottom, 561);
  EXPECT_EQ(c.rows[1].top, 500);
  EXPECT_EQ(c.rows[1].bottom, 531);
  EXPECT_EQ(c.toTarget(), 39);
  ASSERT_EQ(c.rows[0].notes.size(), 1);
  EXPECT_EQ(c.rows[0].notes[0].text, "a");
  ASSERT_EQ(c.rows[1].notes.size(), 1);
  EXPECT_EQ(c.rows[1].notes[0].text, "b");

  const RowCalc& spare = c.rows[2];
  EXPECT_EQ(spare.effectiveLength, 20);
  EXPECT_FALSE(spare.runningTotal || spare.depth || spare.top || spare.bottom || spare.jointNumber);
  EXPECT_TRUE(spare.notes.isEmpty());

  s.header.targetDepth = 550;
  EXPECT_EQ(TallyMath::compute(s).toTarget(), -11);
}

TEST(TallyMath, FormulaResultsInTheResultSheetAndCustomTexts) {
  TallySheet s = sheet(TallyKind::drillPipe, {joint(31), joint(30)});
  s.items[0].formulas.set("length", "=12.5");
  s.items[1].custom.set("t", "tag 2");
  s.customColumns = {CustomColumn{"x", "Twice", "={length@+0}*2", ""}, CustomColumn{"t", "Tag", "", ""}};
  const TallyCalc c = TallyMath::compute(s);
  EXPECT_EQ(c.sheet.items[0].length, 12.5);
  EXPECT_EQ(s.items[0].length, 31);
  EXPECT_EQ(c.stringLength, 42.5);
  EXPECT_EQ(c.customTexts.value(s.items[0].key).valueOr("c:x", {}), "25");
  EXPECT_EQ(c.customTexts.value(s.items[1].key).valueOr("c:x", {}), "60");
  EXPECT_EQ(c.customTexts.value(s.items[1].key).valueOr("c:t", {}), "tag 2");
  EXPECT_EQ(c.customTexts.value(s.items[0].key).valueOr("c:t", "?"), "");
  EXPECT_TRUE(c.cells.contains(s.items[0].key + "|length"));
}

TEST(TallyMath, ErrorsAndOverriddenCells) {
  TallySheet s = sheet(TallyKind::drillPipe, {joint(31), joint(30)});
  s.items[0].formulas.set("remarks", "={length@-1}");
  s.items[1].overrides.set("runningTotal", "100");
  s.totals.set("serial", "=1/0");
  const TallyCalc c = TallyMath::compute(s);
  EXPECT_EQ(c.errors.valueOr(s.items[0].key + "|remarks", {}), "#REF!");
  EXPECT_EQ(c.errors.valueOr("#total|serial", {}), "#DIV/0!");
  EXPECT_EQ(c.overridden.value(s.items[1].key + "|runningTotal"), std::optional<double>(61));
  EXPECT_EQ(c.rows[1].runningTotal, 100);
  EXPECT_EQ(c.stringLength, 100);
}

TEST(TallyMath, CarriesIntoTheChains) {
  StringItem dc = row(ItemType::drillCollar, 30);
  dc.weight = 100;
  const TallySheet dp = sheet(TallyKind::drillPipe, {dc});
  const TallyCarry carry{500, 1000, 2, 3};
  const TallyCalc c = TallyMath::compute(dp, carry);
  EXPECT_EQ(c.totalCarry(), 0);
  EXPECT_EQ(c.rows[0].runningTotal, 30);  // a drill-pipe tally takes no carried length
  EXPECT_EQ(c.rows[0].airWeightTotal, 4000);
  TallySheet casing = dp;
  casing.kind = TallyKind::casing;
  EXPECT_EQ(TallyMath::compute(casing, carry).rows[0].runningTotal, 530);
}

TEST(TallyMath, MakeUpLossAndNextNumber) {
  TallySheet s = sheet(TallyKind::drillPipe, {joint(31)});
  s.spec = PipeSpec{};
  s.spec->makeUpLoss = 0.4;
  const MakeUp dp = TallyMath::makeUpOf(s, s.items[0]);
  EXPECT_FALSE(dp.deducts);
  EXPECT_EQ(dp.loss, 0);
  EXPECT_EQ(TallyMath::effectiveLength(s, s.items[0]), 31);
  s.kind = TallyKind::casing;
  const MakeUp casing = TallyMath::makeUpOf(s, s.items[0]);
  EXPECT_TRUE(casing.deducts);
  EXPECT_EQ(casing.loss, 0.4);
  EXPECT_FALSE(casing.own);
  EXPECT_NEAR(*TallyMath::effectiveLength(s, s.items[0]), 30.6, 1e-12);

  StringItem twelve = joint(30), a = joint(30);
  twelve.number = "12";
  a.number = "A";
  StringItem spare = joint(30, ItemStatus::spare);
  spare.number = "S1";
  const QList<StringItem> rows{twelve, a, joint(30), spare};
  EXPECT_EQ(TallyMath::nextNumber(rows, TallyList::tally), 14);
  EXPECT_EQ(TallyMath::nextNumber(rows, TallyList::spares), 1);
}

TEST(StringWeights, PerFootFallbacks) {
  PipeSpec spec;
  spec.od = 5;
  spec.id = 4.276;
  const std::optional<PipeSpec> s = spec;
  const StringItem j = row(ItemType::joint, 30);
  EXPECT_NEAR(*StringWeights::weightPerFt(j, s), 17.93, 0.005);
  EXPECT_FALSE(StringWeights::weightPerFt(row(ItemType::drillCollar, 30), s));

  StringItem dc = row(ItemType::drillCollar, 30);
  dc.od = 6.5;
  EXPECT_NEAR(*StringWeights::weightPerFt(dc, std::nullopt), 112.8, 0.01);  // 6.5² × 2.67
  EXPECT_EQ(StringWeights::capacityPerFt(dc, std::nullopt), 0);
  EXPECT_FALSE(StringWeights::metalPerFt(dc, std::nullopt));
  dc.id = 7;
  EXPECT_FALSE(StringWeights::weightPerFt(dc, std::nullopt));  // ID not below OD
}

TEST(StringWeights, BuoyancyJarAndWeightOnBit) {
  StringItem dc = row(ItemType::drillCollar, 10);
  dc.weight = 100;
  StringItem jar = row(ItemType::jar, 10);
  jar.weight = 50;
  TallySheet s = sheet(TallyKind::bha, {dc, jar, dc, jar});
  const QList<std::optional<double>> lengths{10, 10, 10, 10};
  StringWeights w = StringWeights::of(s, lengths);
  EXPECT_FALSE(w.buoyancy || w.buoyedBelowJar || w.maxWob);
  s.header.mudWeight = 0;
  EXPECT_FALSE(StringWeights::of(s, lengths).buoyancy);

  s.header.mudWeight = 13.1;
  w = StringWeights::of(s, lengths);
  EXPECT_EQ(w.airWeight, 3000);
  EXPECT_NEAR(*w.buoyedBelowJar, 1000 * 0.8, 1e-9);  // only the lower jar counts
  EXPECT_NEAR(*w.maxWob, 0.8 * 3000 / 1.15, 1e-9);

  s.items.prepend(jar);
  EXPECT_EQ(*StringWeights::of(s, {10, 10, 10, 10, 10}).buoyedBelowJar, 0);

  for (double sf : {-100.0, -150.0}) {
    s.header.safetyFactor = sf;
    EXPECT_FALSE(StringWeights::of(s, lengths).maxWob) << sf;
  }
}

// Three tallies worked out by hand, the formulas written out here and not taken from
// the engine: drill pipe over a BHA, casing with make-up loss and a shoe track, and a
// BHA with a jar in 10 ppg mud at 30 degrees.
TEST(TallyMathByHand, DrillPipeOverABha) {
  PipeSpec spec;
  spec.od = 5;
  spec.id = 4.276;
  spec.weight = 19.5;
  TallySheet s = sheet(TallyKind::drillPipe, {joint(31.20), joint(30.85), joint(31.47), joint(29.90, ItemStatus::spare),
                                              joint(31.05)});
  s.items[2].makeUpLoss = 0.25;
  s.spec = spec;
  s.header.lengthBelow = 612.40;
  s.header.mudWeight = 12;
  s.header.inclination = 20;
  const TallyCalc c = TallyMath::compute(s);

  const double eff[] = {31.20, 30.85, 31.47 - 0.25, 0, 31.05};
  const double run[] = {31.20, 31.20 + 30.85, 31.20 + 30.85 + 31.22, 0, 31.20 + 30.85 + 31.22 + 31.05};
  const double metalPerFt = (5.0 * 5.0 - 4.276 * 4.276) / 1029.4;
  const double bf = 1 - 12.0 / 65.5;
  for (int i : {0, 1, 2, 4}) {
    EXPECT_NEAR(*c.rows[i].effectiveLength, eff[i], 0.005) << i;
    EXPECT_NEAR(*c.rows[i].runningTotal, run[i], 0.005) << i;
    EXPECT_NEAR(*c.rows[i].depth, 612.40 + run[i], 0.005) << i;
    EXPECT_NEAR(*c.rows[i].airWeightTotal, 19.5 * run[i], 0.005) << i;
    EXPECT_NEAR(*c.rows[i].buoyedWeightTotal, 19.5 * run[i] * bf, 0.005) << i;
    EXPECT_NEAR(*c.rows[i].metalDispTotal, metalPerFt * run[i], 0.005) << i;
  }
  EXPECT_FALSE(c.rows[3].runningTotal);
  const double total = 31.20 + 30.85 + 31.22 + 31.05;
  EXPECT_NEAR(c.weights.airWeight, 19.5 * total, 0.005);
  EXPECT_NEAR(c.weights.displacement, metalPerFt * total, 0.005);
  EXPECT_NEAR(*c.weights.maxWob, bf * 19.5 * total * std::cos(20 * std::numbers::pi / 180) / 1.15, 0.005);
}

TEST(TallyMathByHand, CasingWithMakeUpLossAndAShoeTrack) {
  PipeSpec spec;
  spec.od = 9.625;
  spec.id = 8.681;
  spec.weight = 47;
  spec.makeUpLoss = 0.35;
  StringItem shoe = row(ItemType::floatShoe, 1.60);
  shoe.od = 10.625;
  shoe.weight = 60;
  StringItem collar = row(ItemType::floatCollar, 1.40);
  collar.od = 10.625;
  collar.id = 8.5;
  TallySheet s = sheet(TallyKind::casing, {shoe, joint(40.10), joint(39.80), collar, joint(40.30), joint(40.00)});
  s.spec = spec;
  s.header.mudWeight = 9.6;
  const TallyCalc c = TallyMath::compute(s);

  const double loss = 0.35;
  const double eff[] = {1.60, 40.10 - loss, 39.80 - loss, 1.40, 40.30 - loss, 40.00 - loss};
  // The collar has no weight of its own: (OD² − ID²) × 2.67.
  const double wpf[] = {60, 47, 47, 2.67 * (10.625 * 10.625 - 8.5 * 8.5), 47, 47};
  // Metal displacement per ft: the shoe has no ID, so its weight ÷ 2747; the others (OD² − ID²) ÷ 1029.4.
  const double mpf[] = {60.0 / 2747, (9.625 * 9.625 - 8.681 * 8.681) / 1029.4, (9.625 * 9.625 - 8.681 * 8.681) / 1029.4,
                        (10.625 * 10.625 - 8.5 * 8.5) / 1029.4, (9.625 * 9.625 - 8.681 * 8.681) / 1029.4,
                        (9.625 * 9.625 - 8.681 * 8.681) / 1029.4};
  const double bf = 1 - 9.6 / 65.5;
  double run = 0, air = 0, metal = 0;
  for (int i = 0; i < 6; ++i) {
    run += eff[i];
    air += wpf[i] * eff[i];
    metal += mpf[i] * eff[i];
    EXPECT_NEAR(*c.rows[i].effectiveLength, eff[i], 0.005) << i;
    EXPECT_NEAR(*c.rows[i].runningTotal, run, 0.005) << i;
    EXPECT_NEAR(*c.rows[i].depth, run, 0.005) << i;
    EXPECT_NEAR(*c.rows[i].airWeightTotal, air, 0.005) << i;
    EXPECT_NEAR(*c.rows[i].buoyedWeightTotal, air * bf, 0.005) << i;
    EXPECT_NEAR(*c.rows[i].metalDispTotal, metal, 0.005) << i;
  }
  EXPECT_EQ(c.joints, 4);
  EXPECT_NEAR(c.jointLength, 40.10 + 39.80 + 40.30 + 40.00 - 4 * loss, 0.005);
  EXPECT_NEAR(c.weights.displacement, metal, 0.005);
  EXPECT_NEAR(*c.weights.maxWob, air * bf / 1.15, 0.005);
}

TEST(TallyMathByHand, BhaWithAJarIn10PpgMudAt30Degrees) {
  auto tool = [](ItemType t, double length, double od, std::optional<double> id, std::optional<double> weight = {}) {
    StringItem r = row(t, length);
    r.od = od;
    r.id = id;
    r.weight = weight;
    return r;
  };
  TallySheet s = sheet(TallyKind::bha, {tool(ItemType::bit, 1.00, 8.5, std::nullopt),
                                        tool(ItemType::motor, 25.60, 6.75, 1.5),
                                        tool(ItemType::drillCollar, 30.10, 6.5, 2.8125),
                                        tool(ItemType::drillCollar, 30.20, 6.5, 2.8125),
                                        tool(ItemType::jar, 32.00, 6.5, 2.75),
                                        tool(ItemType::hwdp, 30.50, 5, 3, 49.3),
                                        tool(ItemType::hwdp, 30.40, 5, 3, 49.3)});
  s.header.mudWeight = 10;
  s.header.inclination = 30;
  s.header.safetyFactor = 15;
  const TallyCalc c = TallyMath::compute(s);

  const double len[] = {1.00, 25.60, 30.10, 30.20, 32.00, 30.50, 30.40};
  const double wpf[] = {8.5 * 8.5 * 2.67,
                        (6.75 * 6.75 - 1.5 * 1.5) * 2.67,
                        (6.5 * 6.5 - 2.8125 * 2.8125) * 2.67,
                        (6.5 * 6.5 - 2.8125 * 2.8125) * 2.67,
                        (6.5 * 6.5 - 2.75 * 2.75) * 2.67,
                        49.3,
                        49.3};
  const double mpf[] = {0,  // the bit has no ID and no weight of its own: no displacement
                        (6.75 * 6.75 - 1.5 * 1.5) / 1029.4, (6.5 * 6.5 - 2.8125 * 2.8125) / 1029.4,
                        (6.5 * 6.5 - 2.8125 * 2.8125) / 1029.4, (6.5 * 6.5 - 2.75 * 2.75) / 1029.4,
                        (25.0 - 9.0) / 1029.4, (25.0 - 9.0) / 1029.4};
  const double bf = 1 - 10.0 / 65.5;
  double run = 0, air = 0, metal = 0, belowJar = 0;
  for (int i = 0; i < 7; ++i) {
    if (i == 4) belowJar = air;
    run += len[i];
    air += wpf[i] * len[i];
    metal += mpf[i] * len[i];
    EXPECT_NEAR(*c.rows[i].effectiveLength, len[i], 0.005) << i;
    EXPECT_NEAR(*c.rows[i].runningTotal, run, 0.005) << i;
    EXPECT_NEAR(*c.rows[i].airWeightTotal, air, 0.005) << i;
    EXPECT_NEAR(*c.rows[i].buoyedWeightTotal, air * bf, 0.005) << i;
    if (i > 0) {
      EXPECT_NEAR(*c.rows[i].metalDispTotal, metal, 0.005) << i;
    }
  }
  EXPECT_FALSE(c.rows[0].metalDisp);
  EXPECT_NEAR(c.weights.airWeight, air, 0.005);
  EXPECT_NEAR(c.weights.displacement, metal, 0.005);
  EXPECT_NEAR(*c.weights.buoyedBelowJar, belowJar * bf, 0.005);
  EXPECT_NEAR(*c.weights.maxWob, bf * air * std::cos(30 * std::numbers::pi / 180) / 1.15, 0.005);
}

}  // namespace
