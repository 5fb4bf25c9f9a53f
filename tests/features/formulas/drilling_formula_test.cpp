#include "core/utils/json.h"
#include "features/formulas/models/drilling_formula.h"
#include "features/formulas/models/formula_units.h"
#include "fakes/units_fixture.h"

#include <gtest/gtest.h>
#include <cmath>

namespace {

const DrillingFormula& row(int n) { return drillingFormulaTable().at(n - 1); }

double calc(int n, const FormulaValues& v) {
  const auto r = row(n).calculate(v);
  EXPECT_TRUE(r.has_value()) << "row " << n;
  return r.value_or(NAN);
}

class DrillingFormulaTest : public UnitsFixture {};

TEST_F(DrillingFormulaTest, CatalogueHoldsTheRowsInOrderWithDistinctTitles) {
  const auto& t = drillingFormulaTable();
  ASSERT_EQ(t.size(), 111u);
  EXPECT_EQ(t.front().title, "Hydrostatic Pressure (psi)");
  EXPECT_EQ(t.back().title, QString::fromUtf8("Chemical Density: Pounds per Barrel to Kg/M³"));
  EXPECT_EQ(t.front().source, "kill sheet formula.pdf");
  QSet<QString> lower;
  QList<int> withExample;
  for (int i = 0; i < 111; ++i) {
    lower.insert(t[i].title.toLower());
    if (t[i].hasExample()) withExample << i + 1;
  }
  EXPECT_EQ(lower.size(), 111);
  EXPECT_EQ(withExample, (QList<int>{92, 93, 94, 96}));
  // Inch marks are part of the example texts.
  EXPECT_TRUE(row(93).example.startsWith(QStringLiteral("5\" DP, 19.5 lb/ft.")));
  // An exact title finds its own row, not a longer title that contains it.
  ASSERT_NE(drillingFormulaByTitle("Pressure (psi)"), nullptr);
  EXPECT_EQ(drillingFormulaByTitle("Pressure (psi)"), &row(31));
  EXPECT_EQ(drillingFormulaByTitle("pressure (psi)"), nullptr);
}

TEST_F(DrillingFormulaTest, VariablesOfExpressions) {
  using drillingformula::variablesOf;
  EXPECT_EQ(variablesOf("[Annular Pressure Loss (psi) ÷ (TVD (ft) x 0.052)] + Mud Density (ppg)"),
            (QStringList{"Annular Pressure Loss (psi)", "TVD (ft)", "Mud Density (ppg)"}));
  EXPECT_EQ(variablesOf("(D^2 - d^2) ÷ 1029.4"), (QStringList{"D", "d"}));
  EXPECT_EQ(variablesOf("Pressure (psi) x Diameter^2 (in) x 0.7854"),
            (QStringList{"Pressure (psi)", "Diameter", "(in)"}));
  EXPECT_EQ(variablesOf(QString::fromUtf8("1,680 × [(KWM - OMW) ÷ (40 - KWM)]")), (QStringList{"1,680", "KWM", "OMW"}));
  EXPECT_EQ(variablesOf(QString::fromUtf8("(Tank Diameter in ft)² ÷ 85.78")), (QStringList{"(Tank Diameter in ft)"}));
  EXPECT_EQ(row(64).variables(), (QStringList{"(Liner ID)", "(Rod OD)", "Stroke (in)", "Eff%"}));
}

TEST_F(DrillingFormulaTest, CalculatesTheFieldFormulasWithApiUnits) {
  // Hand calculations, API units: 0.052 psi/ft per ppg.
  EXPECT_DOUBLE_EQ(calc(1, {{"Mud Density (ppg)", 10}, {"TVD (ft)", 10000}}), 5200);
  EXPECT_DOUBLE_EQ(calc(1, {}), 0);  // a missing input counts as 0
  EXPECT_NEAR(calc(13, {{"SIDPP (psi)", 500}, {"TVD (ft)", 10000}, {"Original Mud Density (ppg)", 10}}), 10.9615, 5e-5);
  EXPECT_NEAR(calc(7, {{"Annular Pressure Loss (psi)", 200}, {"TVD (ft)", 10000}, {"Mud Density (ppg)", 10}}), 10.3846,
              5e-5);
  EXPECT_DOUBLE_EQ(calc(15, {{"Kill Mud Density (ppg)", 11},
                             {"Kill Rate Circulating Pressure (psi)", 600},
                             {"Original Mud Density (ppg)", 10}}),
                   660);
  // Annular velocity two ways: 500 gpm in an 8.5 in hole around 5 in pipe.
  const double annularCapacity = (8.5 * 8.5 - 5 * 5) / 1029.4;
  EXPECT_NEAR(calc(6, {{"Pump Output (bbl/min)", 500.0 / 42}, {"Annular Capacity (bbl/ft)", annularCapacity}}), 259.4,
              0.05);
  EXPECT_NEAR(calc(90, {{"Pump Rate (gpm)", 500}, {"Hole OD", 8.5}, {"Pipe OD", 5}}), 259.4, 0.05);
  // Row 5 with a triplex's displacement: 0.000243 x liner² x stroke x efficiency.
  const double triplex = 0.000243 * 6.5 * 6.5 * 12 * 0.97;
  EXPECT_NEAR(calc(5, {{"Pump Displacement (bbl/stroke)", triplex}, {"Pump Rate (SPM)", 100}}), triplex * 100, 1e-12);
  EXPECT_NEAR(calc(38, {{"D", 8.5}, {"d", 5}}), annularCapacity, 1e-12);
}

TEST_F(DrillingFormulaTest, RowsThatGiveNoResult) {
  // An equation sign reaches the evaluator as "==", and two operands side by side
  // (a bracketed unit after a square) are refused.
  for (int n : {18, 92, 30, 31, 51, 52}) EXPECT_FALSE(row(n).calculate(FormulaValues{}).has_value()) << "row " << n;
  EXPECT_TRUE(drillingformula::prepare(row(18), 0.052).text.contains(" == "));
  // "1,714" is an input: left at 0 it divides by zero, which the screens show as no result.
  const auto hhp = row(91).calculate(FormulaValues{{"Q (gpm)", 500}, {"Pump Pressure (psi)", 3000}});
  ASSERT_TRUE(hhp.has_value());
  EXPECT_FALSE(std::isfinite(*hhp));
}

TEST_F(DrillingFormulaTest, EvaluatorTextOfKillMudDensity) {
  const auto p = drillingformula::prepare(row(13), 0.052);
  EXPECT_EQ(p.text, "(v1 / (v2 * 0.052)) + v0");
  EXPECT_EQ(p.bindings, (QStringList{"Original Mud Density (ppg)", "SIDPP (psi)", "TVD (ft)"}));
}

TEST_F(DrillingFormulaTest, SheetMistakesOfRows45And64AreCalculatedAsMeant) {
  // The printed texts stay as they are: they are what custom tabs and checks look up.
  EXPECT_EQ(row(45).expression,
            "(Precharge Pressure ÷ Minimum Operating Press) - (Precharge Pressure ÷ Maximum Operating pressure) x "
            "Bottle Volume");
  EXPECT_DOUBLE_EQ(calc(45, {{"Precharge Pressure", 1000},
                             {"Minimum Operating Press", 1200},
                             {"Maximum Operating pressure", 3000},
                             {"Bottle Volume", 10}}),
                   5);
  EXPECT_TRUE(row(64).expression.endsWith(QString::fromUtf8("× Eff%")));
  const FormulaValues duplex{{"(Liner ID)", 6}, {"(Rod OD)", 0}, {"Stroke (in)", 12}};
  auto with = [&](double eff) {
    FormulaValues v = duplex;
    v.emplace_back("Eff%", eff);
    return calc(64, v);
  };
  EXPECT_NEAR(with(97), 0.1358, 5e-5);
  EXPECT_NEAR(with(0.97), 0.1358, 5e-5);  // a fraction is taken as it is
}

TEST_F(DrillingFormulaTest, MetricBarUserGetsTheSheetsGradient) {
  useSystem("metric_bar");
  // Typed in kg/l and metres, converted to the formula's units, the result back in bar:
  // 0.0981 x 1.2 kg/l x 3000 m.
  const double ppg = FormulaUnits::toFormula(1.2, "Mud Density (ppg)");
  const double ft = FormulaUnits::toFormula(3000, "TVD (ft)");
  const double psi = calc(1, {{"Mud Density (ppg)", ppg}, {"TVD (ft)", ft}});
  EXPECT_NEAR(FormulaUnits::fromFormula(psi, "Hydrostatic Pressure (psi)"), 0.0981 * 1.2 * 3000, 1e-6);
  EXPECT_EQ(FormulaUnits::label("TVD (ft)"), "TVD (m)");
  EXPECT_EQ(FormulaUnits::resultSymbol("Hydrostatic Pressure (psi)"), "bar");
  EXPECT_EQ(FormulaUnits::label("Annular Capacity (bbls/ft)"), "Annular Capacity (bbls/ft)");
}

TEST_F(DrillingFormulaTest, FormulaUnitsWithApiUnits) {
  EXPECT_EQ(FormulaUnits::writtenUnit("  Depth (TVD ft) "), "TVD ft");
  EXPECT_EQ(FormulaUnits::writtenUnit("Force (lbs) x"), std::nullopt);
  EXPECT_EQ(FormulaUnits::resultSymbol("Rectangular Tank Volume (bbls)"), "bbls");  // as the title writes it
  EXPECT_EQ(FormulaUnits::resultSymbol("Annular Velocity (ft/min)"), std::nullopt);
  EXPECT_EQ(FormulaUnits::resultSymbol("Conversion of Specific Gravity (SG) to PPG"), std::nullopt);
  EXPECT_EQ(FormulaUnits::label("TVD (ft)"), "TVD (ft)");
  EXPECT_DOUBLE_EQ(FormulaUnits::fromFormula(5200, "Hydrostatic Pressure (psi)"), 5200);
}

TEST_F(DrillingFormulaTest, FindsRowsByFreeTextName) {
  struct Case {
    const char* query;
    const char* title;  // nullptr: no row
  } cases[] = {
      {"hydrostatic pressure", "Hydrostatic Pressure (psi)"},
      {"Hydrostatic_Pressure", "Hydrostatic Pressure (psi)"},
      {"kill mud weight", "Kill Mud Density (ppg)"},
      {"psi", "MAASP (psi)"},
      {"kill sheet", "Kill Mud Density (ppg)"},
      {"how much barite do I need", nullptr},
      {"?!  ..", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    const DrillingFormula* f = findDrillingFormula(c.query);
    if (!c.title) {
      EXPECT_EQ(f, nullptr) << c.query;
    } else {
      ASSERT_NE(f, nullptr) << c.query;
      EXPECT_EQ(f->title, c.title) << c.query;
    }
  }
  using drillingformula::titleScore;
  EXPECT_NEAR(titleScore("hydrostatic pressure", "Hydrostatic Pressure (psi)"), 1.0667, 5e-5);
  EXPECT_NEAR(titleScore("hydrostatic pressure", "Initial Hydrostatic Pressure (psi)"), 1.05, 5e-5);
  EXPECT_NEAR(titleScore("kill mud weight", "Kill Mud Density (ppg)"), 0.7167, 5e-5);
  EXPECT_NEAR(titleScore("kill sheet", "Kill Mud Density (ppg)"), 0.525, 5e-5);
  double best = 0;
  for (const auto& f : drillingFormulaTable()) best = std::max(best, titleScore("how much barite do I need", f.title));
  EXPECT_NEAR(best, 0.1758, 5e-5);
}

TEST_F(DrillingFormulaTest, MapsFreeFormInputsOfAnyKind) {
  const DrillingFormula& annulus = row(38);
  auto map = [](const DrillingFormula& f, const char* json) { return mapFormulaInputs(f, *json::parse(json)); };
  // Both variables share "hole" with the first input; the first variable wins it.
  EXPECT_EQ(map(annulus, R"({"hole": 8.5, "pipe": 5})"), (FormulaValues{{"D", 8.5}, {"d", 5}}));
  EXPECT_EQ(map(annulus, R"({"D": 5, "d": 8.5})"), (FormulaValues{{"D", 8.5}, {"d", 5}}));
  EXPECT_EQ(map(annulus, R"({"D": "12.5", "d": "abc"})"), (FormulaValues{{"D", 12.5}}));
  EXPECT_EQ(map(annulus, R"({"D": true, "d": null, "x": [1], "hole": " 7 "})"), (FormulaValues{{"D", 7}}));
  EXPECT_EQ(map(annulus, "[1, 2]"), FormulaValues{});
  // The abbreviation table widens the variable's words only.
  EXPECT_EQ(map(row(84), R"({"original mud weight": 10})"), (FormulaValues{{"OMW", 10}}));
  EXPECT_EQ(map(row(13), R"({"omw": 10})"), FormulaValues{});
  // A variable takes one input: the second name goes to the best variable still free.
  EXPECT_EQ(map(row(15), R"j({"kill mud density": 11, "Kill Mud Density (ppg)": 12})j"),
            (FormulaValues{{"Kill Mud Density (ppg)", 11}, {"Original Mud Density (ppg)", 12}}));
}

}  // namespace
