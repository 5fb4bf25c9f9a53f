/*
 * Checks that DirectFormula turns a plain question into a tool call without the model, and that it
 * gives up when the question is ambiguous. The match result pairs a tool name with its JSON
 * arguments, and the tests compare those arguments either as dumped text or value by value.
 * Declining matters as much as matching here, because a wrong guess would be calculated and shown
 * as an answer.
 */
#include "agent/answers/direct_formula.h"
#include "core/units/unit_table.h"
#include "core/utils/json.h"

#include <gtest/gtest.h>
#include "support/processor_time.h"

namespace {

// "tool {args}" or "" for no answer without the model.
std::string call(const char* question) {
  // The dump keeps the order in which the keys were added, so the expected strings fix the key
  // order as well as the values.
  const auto m = DirectFormula::match(QString::fromUtf8(question));
  return m ? m->first.toStdString() + ' ' + m->second.dump() : std::string();
}

}  // namespace

TEST(DirectFormula, ConversionsNeedOneAskedConversionOfTwoDifferentUnits) {
  // Units come back in the app's own spelling, whatever the user typed: "sg" becomes "SG" and "m3"
  // becomes "m³". Thousands commas and Arabic digits with their decimal mark are read as ordinary
  // numbers.
  const std::pair<const char*, const char*> cases[] = {
      {"convert 5000 psi to bar", R"(convert_units {"value":5000.0,"from_unit":"psi","to_unit":"bar"})"},
      {"10 ppg to sg", R"(convert_units {"value":10.0,"from_unit":"ppg","to_unit":"SG"})"},
      {"Convert 2,500 kPa into psi?", R"(convert_units {"value":2500.0,"from_unit":"kPa","to_unit":"psi"})"},
      {"convert ١٢٫٥ ppg to sg", R"(convert_units {"value":12.5,"from_unit":"ppg","to_unit":"SG"})"},
      {"convert 40 m3 to bbl", R"(convert_units {"value":40.0,"from_unit":"m³","to_unit":"bbl"})"},
      {"5000 psi in bar", ""},                      // "in" joins the units, but nothing asks to convert
      {"convert 10 feet to ft", ""},                // the same unit
      {"convert 5 psi to bar and 10 ft to m", ""},  // two conversions
      {"convert that 5000 psi to bar", ""},         // refers back to the chat
      {"why convert 5000 psi to bar", ""},
  };
  for (const auto& [question, expected] : cases) EXPECT_EQ(call(question), expected) << question;
}

TEST(DirectFormula, FormulasWithEveryInputGivenOnce) {
  const auto kill = DirectFormula::match("kill mud weight sidpp 500 psi tvd 10000 ft mud weight 10 ppg");
  ASSERT_TRUE(kill);
  EXPECT_EQ(kill->first, "calculate_formula");
  EXPECT_EQ(
      kill->second.dump(),
      R"~({"formula_name":"Kill Mud Density (ppg)","inputs":{"SIDPP (psi)":500.0,"TVD (ft)":10000.0,"Original Mud Density (ppg)":10.0}})~");

  // Metric inputs go over in the catalogue's base units.
  const auto hydro = DirectFormula::match("hydrostatic pressure 1.2 sg at 3000 m");
  ASSERT_TRUE(hydro);
  EXPECT_EQ(hydro->second["formula_name"], "Hydrostatic Pressure (psi)");
  const AppUnit sg = *UnitTable::fromMark("sg"), metre = *UnitTable::fromMark("m");
  EXPECT_NEAR(hydro->second["inputs"]["Mud Density (ppg)"].get<double>(), sg.toBase(1.2), 1e-9);
  // A metre value is divided by 0.3048, so 3000 m goes over as about 9842.52 ft.
  EXPECT_NEAR(hydro->second["inputs"]["TVD (ft)"].get<double>(), 3000 / 0.3048, 1e-6);
  EXPECT_NEAR(metre.toBase(3000), 3000 / 0.3048, 1e-6);

  // The mixed fraction 8 1/2 is read as the single number 8.5, not as three numbers.
  const auto annulus = DirectFormula::match("annular capacity hole 8 1/2 in, pipe od 5 in");
  ASSERT_TRUE(annulus);
  EXPECT_EQ(annulus->second.dump(), R"~({"formula_name":"Annular Capacity (bbls/ft)","inputs":{"D":8.5,"d":5.0}})~");

  const auto pump = DirectFormula::match("pump output for 0.1 bbl/stk at 60 spm");
  ASSERT_TRUE(pump);
  EXPECT_EQ(pump->second["inputs"].dump(), R"~({"Pump Displacement (bbl/stroke)":0.1,"Pump Rate (SPM)":60.0})~");
  const auto tubing = DirectFormula::match("tubing capacity with id 3.958 in");
  ASSERT_TRUE(tubing);
  EXPECT_EQ(tubing->second["inputs"].dump(), R"({"ID":3.958})");
  const auto metric = DirectFormula::match("tubing capacity with id 100 mm");  // sizes go over in inches
  ASSERT_TRUE(metric);
  EXPECT_NEAR(metric->second["inputs"]["ID"].get<double>(), 100 / 25.4, 1e-9);

  // Each of these must give no call at all, since one missing input, one number too many or one
  // excluded word is enough to decline.
  const char* declined[] = {
      "kill mud weight sidpp 500 psi tvd 10000 ft mud weight 10 ppg at the shoe",  // its exclusion
      "why is the kill mud weight sidpp 500 psi tvd 10000 ft mud weight 10 ppg",
      "what is the kill mud weight for it",
      "hydrostatic pressure 10 ppg at 10000 ft and 12000 ft",  // three numbers, two inputs
      "annular capacity hole 8 1/2 in od 5 in",                // '8 1/2 in od' reads as an OD too
      "tubing capacity of the annulus",                        // its exclusion, no later formula tried
      "kill mud weight tvd 10000 ft mud weight 10 ppg",        // no SIDPP
      "what is a kick",
  };
  for (const char* q : declined) EXPECT_EQ(call(q), "") << q;
}

TEST(DirectFormula, TheAnswerIsTheTableThenTheQuestion) {
  // Both parts are trimmed and joined by one blank line, with the table first although the
  // question is the first argument.
  EXPECT_EQ(DirectFormula::answer("  Is this what you wanted?\n", "\n| a | b |\n"),
            "| a | b |\n\nIs this what you wanted?");
}

TEST(DirectFormula, HugeQuestionsStayFast) {
  // A million characters full of near matches, then 900,000 with Arabic digits and surrogate
  // pairs, would expose a search whose time grows with the square of the length. One timer covers
  // both calls.
  const QString big = QStringLiteral("kill mud weight 1 1 ").repeated(50000);
  testsupport::CpuTimer t;
  t.start();
  EXPECT_FALSE(DirectFormula::match(big));
  EXPECT_FALSE(DirectFormula::match(QString::fromUtf16(u"convert ٥٫٥ 😀 ").repeated(60000)));
  EXPECT_LT(t.elapsed(), 5000);  // a hang guard: a loaded machine runs tests many times slower
}
