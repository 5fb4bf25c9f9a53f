/*
 * Pins the unit table, the unit systems and the hydrostatic gradient constant to fixed figures.
 * Units are looked up by id or by typed mark and converted through the base unit of their kind,
 * then the systems are asked which unit they give for a kind, with the gradient unit following the
 * pressure unit. The last two tests run on UnitsFixture, because the current gradient depends on
 * the chosen units and the 10.2 flag, so both have to be set before the gradient is read.
 */
#include "core/units/pressure_gradient.h"
#include "core/units/unit_table.h"
#include "fakes/units_fixture.h"

#include <gtest/gtest.h>

namespace {

const AppUnit& U(const char* id) { return UnitTable::byId(QString::fromLatin1(id)); }

TEST(UnitTable, HoldsFortyNineUnitsWithStableIdsAndKinds) {
  const auto& all = UnitTable::all();
  ASSERT_EQ(all.size(), 49u);
  EXPECT_EQ(all.front().id, "ft");
  EXPECT_EQ(all.back().id, "degC");
  EXPECT_EQ(U("kg_cm2_m").symbol, QString::fromUtf8("kg/cm²/m"));
  EXPECT_EQ(U("ft_lbf").symbol, QString::fromUtf8("ft·lbf"));
  EXPECT_EQ(U("degC").toString(), "AppUnit(degC)");
  // Three views of a kind's base unit must agree: the stored unit, the first entry in the kind's
  // list and the base id. Putting another unit at the front of a kind breaks this.
  for (UnitKind k : unitkind::all) {
    EXPECT_TRUE(UnitTable::stored(k).isBase()) << unitkind::name(k).toStdString();
    EXPECT_EQ(UnitTable::of(k).front().id, unitkind::baseId(k));
  }
  // Joining the ids checks membership and order in one comparison.
  QStringList loads;
  for (const AppUnit& a : UnitTable::of(UnitKind::load)) loads << a.id;
  EXPECT_EQ(loads.join(','), "lb,klb,kg,t,kn,dan");
}

TEST(UnitTable, ConvertsThroughTheBaseUnit) {
  EXPECT_DOUBLE_EQ(UnitTable::convert(U("m"), U("ft"), 1), 3.280839895013123);
  // Temperature needs an offset as well as a factor: 100 × 9 ÷ 5 + 32 = 212.
  EXPECT_DOUBLE_EQ(UnitTable::convert(U("degC"), U("degF"), 100), 212);
  EXPECT_DOUBLE_EQ(UnitTable::convert(U("degF"), U("degC"), 212), 100);
  // Exact equality, because a unit converted to itself must give the value back untouched; a trip
  // through the base unit could change the last bit.
  EXPECT_EQ(UnitTable::convert(U("degC"), U("degC"), 37.3), 37.3);
  EXPECT_EQ(UnitTable::convert(U("m"), U("m"), 0.1), 0.1);
  EXPECT_DOUBLE_EQ(UnitTable::convert(U("bar"), U("kpa"), 1), 100);
}

// Letter case and plain spaces do not count in a mark, so "M" is metres, "C" is degrees Celsius
// and "kg / m3" equals "kg/m³".
TEST(UnitTable, ReadsTypedMarks) {
  struct Case {
    const char* mark;
    const char* id;  // nullptr: names no unit
  };
  const Case cases[] = {
      {"Metres", "m"},  {"m", "m"},    {"M", "m"},    {"kg/m³", "kg_m3"},   {"KG/M3", "kg_m3"},   {"kg / m3", "kg_m3"},
      {"°C", "degC"},   {"c", "degC"}, {"C", "degC"}, {"ft·lbf", "ft_lbf"}, {"ft-lbs", "ft_lbf"}, {"mm", "mm"},
      {"kg/m", "kg_m"}, {"'", "ft"},   {"\"", "in"},  {"bpm", "bbl_min"},   {"SG", "sg"},         {"kgf/cm2", "kg_cm2"},
      {"N·m", "n_m"},   {"nm", "n_m"}, {"L", "l"},    {"m³", "m3"},         {"kips", "klb"},      {"spm", nullptr},
      {"rpm", nullptr}, {"", nullptr},
  };
  for (const Case& c : cases) {
    const auto u = UnitTable::fromMark(QString::fromUtf8(c.mark));
    if (c.id) {
      // ASSERT leaves the test here, since the next line would otherwise dereference an empty
      // optional.
      ASSERT_TRUE(u.has_value()) << c.mark;
      EXPECT_EQ(u->id, c.id) << c.mark;
    } else {
      EXPECT_FALSE(u.has_value()) << c.mark;
    }
  }
  // A mark can be known and still name no unit: spm is such a mark, rpm is not known at all. An
  // empty fromMark result therefore does not tell the two apart.
  EXPECT_TRUE(UnitTable::isKnownMark(QStringLiteral("SPM")));
  EXPECT_FALSE(UnitTable::isKnownMark(QStringLiteral("rpm")));
}

TEST(UnitTable, MarkOfAnotherKindNamesNoUnitWhenAKindIsAsked) {
  EXPECT_FALSE(UnitTable::fromMark(QStringLiteral("m"), UnitKind::pressure));
  EXPECT_EQ(UnitTable::fromMark(QStringLiteral("psi"), UnitKind::pressure)->id, "psi");
  EXPECT_EQ(UnitTable::fromMark(QStringLiteral("m"), UnitKind::length)->id, "m");
}

TEST(UnitTable, NormKeepsOtherWhiteSpace) {
  // norm lowers the case, turns ³ into 3 and drops plain spaces. A tab stays in, so the same mark
  // typed with a tab finds no unit.
  EXPECT_EQ(UnitTable::norm(QString::fromUtf8("Kg / M³")), "kg/m3");
  EXPECT_EQ(UnitTable::norm(QStringLiteral("kg\t/m")), "kg\t/m");
  EXPECT_FALSE(UnitTable::fromMark(QStringLiteral("kg\t/m")));
}

TEST(UnitSystem, SixSystemsWithDerivedGradient) {
  QStringList ids;
  for (const UnitSystem& s : UnitSystem::all()) ids << s.id;
  EXPECT_EQ(ids.join(','), "api,api_pcf,metric_bar,si_kpa,metric_kgcm2,si_mpa");
  // The return type is spelled out because plain deduction would drop the reference and copy the
  // system on each call.
  const auto sys = [](const char* id) -> const UnitSystem& { return UnitSystem::byId(QString::fromLatin1(id)); };
  EXPECT_EQ(sys("metric_bar").unitFor(UnitKind::gradient).id, "bar_m");
  EXPECT_EQ(sys("si_kpa").unitFor(UnitKind::gradient).id, "kpa_m");
  EXPECT_EQ(sys("metric_kgcm2").unitFor(UnitKind::gradient).id, "kg_cm2_m");
  EXPECT_EQ(sys("si_mpa").unitFor(UnitKind::gradient).id, "mpa_m");
  EXPECT_EQ(sys("api_pcf").unitFor(UnitKind::pressure).id, "psi");
  EXPECT_EQ(sys("api_pcf").unitFor(UnitKind::mudWeight).id, "pcf");
  EXPECT_EQ(sys("si_mpa").unitFor(UnitKind::flowRate).id, "l_s");
  EXPECT_EQ(sys("si_mpa").unitFor(UnitKind::pumpOutput).id, "l_stk");
  EXPECT_EQ(sys("si_kpa").unitFor(UnitKind::load).id, "dan");
  // An unknown id and a missing id both fall back to the API system, so the caller gets a usable
  // system either way.
  EXPECT_EQ(sys("nope").id, "api");
  EXPECT_EQ(UnitSystem::byId(std::nullopt).id, "api");
  EXPECT_EQ(sys("metric_kgcm2").name, QString::fromUtf8("Metric, kg/cm²"));
  EXPECT_FALSE(UnitSystem::gradientFor(QStringLiteral("kpa"), UnitKind::pressure));
  EXPECT_FALSE(UnitSystem::gradientFor(QStringLiteral("ft"), UnitKind::gradient));
  EXPECT_FALSE(UnitSystem::gradientFor(std::nullopt, UnitKind::gradient));
}

// g is in psi per foot per ppg, whatever units the rule itself is worded in. For 0.0981 with bar,
// kg/l and metres: 0.0981 × 14.503774 ÷ (8.345404 × 3.280840) = 0.0519658.
TEST(PressureGradient, RulesAndStoredConstants) {
  struct Case {
    const char* pressure;
    const char* mud;
    bool ten;
    GradientRule rule;
    double g;
  };
  // With bar and kg/l or g/cm³ the flag swaps 0.0981 for a division by 10.2, giving 0.0519336.
  // With bar and kg/m³ the flag finds no such rule and the exact constant applies.
  const Case cases[] = {
      {"psi", "ppg", false, GradientRule::api052, 0.052},
      {"psi", "pcf", false, GradientRule::pcf0007, 0.052363636363636376},
      {"bar", "kg_l", false, GradientRule::bar0981, 0.05196579765877132},
      {"bar", "sg", false, GradientRule::bar0981, 0.05196579765877132},
      {"bar", "g_cm3", true, GradientRule::bar102, 0.051933598827498276},
      {"bar", "kg_l", true, GradientRule::bar102, 0.051933598827498276},
      {"kpa", "kg_m3", false, GradientRule::kpa00981, 0.05196579765877131},
      {"kg_cm2", "kg_l", false, GradientRule::kgcm2Ten, 0.05194805194805197},
      {"mpa", "g_cm3", false, GradientRule::mpa00981, 0.05196579765877131},
      {"bar", "kg_m3", true, GradientRule::exact, 0.05194805194805196},
      {"bar", "ppg", false, GradientRule::exact, 0.05194805194805196},
      {"psi", "kg_l", false, GradientRule::exact, 0.05194805194805196},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PressureGradient::ruleFor(U(c.pressure), U(c.mud), c.ten), c.rule) << c.pressure << " " << c.mud;
    EXPECT_DOUBLE_EQ(PressureGradient::storedFor(U(c.pressure), U(c.mud), c.ten), c.g) << c.pressure << " " << c.mud;
  }
  // Not every rule has a printed formula, so the result is optional and has to be tested before it
  // is dereferenced.
  EXPECT_FALSE(PressureGradient::printedHydrostatic(GradientRule::mpa00981));
  EXPECT_FALSE(PressureGradient::printedHydrostatic(GradientRule::exact));
  EXPECT_EQ(*PressureGradient::printedHydrostatic(GradientRule::bar102),
            QString::fromUtf8("Hydrostatic pressure (bar) = fluid density (kg/l) × TVD (m) ÷ 10.2"));
  EXPECT_EQ(gradientrule::code(GradientRule::mpa00981), "R4");
}

using PressureGradientCurrent = UnitsFixture;

// The text is the constant to seven decimals without trailing zeros: 0.05236363… reads 0.0523636,
// and 0.052 stays short.
TEST_F(PressureGradientCurrent, FollowsTheUsersUnitsAndFlag) {
  struct Case {
    const char* system;
    bool ten;
    const char* text;
  };
  const Case cases[] = {
      {"api", false, "0.052"},           {"api_pcf", false, "0.0523636"}, {"metric_bar", false, "0.0519658"},
      {"metric_bar", true, "0.0519336"}, {"si_kpa", false, "0.0519658"},  {"metric_kgcm2", false, "0.0519481"},
      {"si_mpa", false, "0.0519658"}};
  for (const Case& c : cases) {
    useSystem(c.system);
    units->setTenPointTwo(c.ten);
    EXPECT_EQ(PressureGradient::currentText(), c.text) << c.system;
  }
  useSystem("api");
  units->setTenPointTwo(false);
  // psi with kg/l matches none of the named rules, so the exact constant takes over.
  pick("kg_l");
  EXPECT_EQ(PressureGradient::currentRule(), GradientRule::exact);
  EXPECT_EQ(PressureGradient::currentText(), "0.0519481");
}

TEST_F(PressureGradientCurrent, HydrostaticOfTenPpgAtTenThousandFeet) {
  EXPECT_DOUBLE_EQ(PressureGradient::current() * 10 * 10000, 5200);
  useSystem("metric_bar");
  // The depth and mud weight stay in feet and ppg; only the constant changes with the chosen
  // system, which moves the answer from 5200 to about 5196.58 psi.
  EXPECT_DOUBLE_EQ(PressureGradient::current() * 10 * 10000, 5196.579765877132);
  // The same figure the crew's bar sheet gives: kg/l x 0.0981 x m, then bar to psi.
  const double bar = (10 / 8.34540445201933) * 0.0981 * 3048;
  // 10 ppg is 1.198264 kg/l and 10000 ft is 3048 m, which gives about 358.29 bar, or 5196.58 psi.
  // The tolerance allows for the different order of multiplications.
  EXPECT_NEAR(PressureGradient::current() * 10 * 10000, bar * 14.503773773020923, 1e-9);
}

}  // namespace
