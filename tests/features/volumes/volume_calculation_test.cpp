#include "features/volumes/calculations/volume_calculation.h"
#include "features/volumes/calculations/volume_texts.h"
#include "features/volumes/controllers/volume_controller.h"
#include "core/l10n/app_strings.h"
#include "fakes/data_layer_env.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

WellSectionModel section(const char* type, const char* od, const char* id, const char* top, const char* md,
                         const char* remark = "") {
  WellSectionModel s;
  s.type = type;
  s.od = od;
  s.id = id;
  s.startPointMd = top;
  s.md = md;
  s.remark = remark;
  return s;
}

StringComponentModel component(const char* type, const char* od, const char* id, const char* length) {
  StringComponentModel c;
  c.type = type;
  c.od = od;
  c.id = id;
  c.length = length;
  return c;
}

MudPumpModel pump(const char* output, const char* spm) {
  MudPumpModel p;
  p.output = output;
  p.spm = spm;
  return p;
}

struct Example {
  QList<WellSectionModel> sections{section("Casing", "13.375", "12.415", "0", "5000"),
                                   section("Open Hole", "12.25", "", "5000", "8000")};
  QList<StringComponentModel> string{component("Drill Collar", "8", "2.8125", "600"),
                                     component("Drill Pipe", "5", "4.276", "7400")};
  QList<ExtraVolumeModel> extras{ExtraVolumeModel{"Lines", "20", ""}};
  QList<MudPumpModel> pumps{pump("0.1", "60")};
};

TEST(VolumeCalculation, WorkedExampleMatchesHandFigures) {
  Example ex;
  EXPECT_EQ(volumecalc::countedLengths(ex.sections), (QList<double>{5000, 3000}));
  auto r = volumecalc::calculate(ex.sections, ex.string, ex.extras, ex.pumps, {0});
  ASSERT_TRUE(r);
  EXPECT_NEAR(r->insideStringVolume, 136.049, 5e-4);
  ASSERT_EQ(r->annulusBreakdown.size(), 3);
  const double expectedLen[] = {600, 2400, 5000};
  const double expectedCap[] = {0.0836045, 0.1214907, 0.1254442};
  const double expectedVol[] = {50.163, 291.578, 627.221};
  for (int i = 0; i < 3; ++i) {
    EXPECT_DOUBLE_EQ(r->annulusBreakdown[i].segmentLength, expectedLen[i]) << i;
    EXPECT_NEAR(r->annulusBreakdown[i].annularCapacity, expectedCap[i], 5e-8) << i;
    EXPECT_NEAR(r->annulusBreakdown[i].segmentVolume, expectedVol[i], 5e-4) << i;
  }
  EXPECT_EQ(r->annulusBreakdown[0].wellLabel, "Open Hole (OD: 12.25\")");
  EXPECT_EQ(r->annulusBreakdown[2].wellLabel, "Casing (OD: 13.375\" ID: 12.415\")");
  EXPECT_EQ(r->annulusBreakdown[1].componentLabel, "Drill Pipe (OD: 5.000\")");
  EXPECT_NEAR(r->annulusVolume, 968.961, 5e-4);
  EXPECT_NEAR(r->openHoleAnnulusVolume, 341.740, 5e-4);
  EXPECT_NEAR(r->systemVolume, 1125.010, 5e-4);
  EXPECT_NEAR(volumecalc::totalEmptyHoleVol(ex.sections), 1185.981, 5e-4);
  EXPECT_EQ(r->toBitStrokes, 1361);
  EXPECT_EQ(r->bottomsUpStrokes, 9690);
  EXPECT_EQ(r->circulationStrokes, 11251);
  EXPECT_EQ(r->openHoleStrokes, 3418);
  EXPECT_EQ(r->toBitMinutes, 23);
  EXPECT_EQ(r->bottomsUpMinutes, 162);
  EXPECT_EQ(r->circulationMinutes, 188);
  EXPECT_EQ(r->openHoleMinutes, 57);
  EXPECT_DOUBLE_EQ(r->selectedPumpOutput, 0.1);
}

TEST(VolumeCalculation, AComponentWithoutALengthIsLeftOutAndNamed) {
  for (const char* length : {"x", "", "1e400", "600 psi"}) {
    Example ex;
    ex.string[0].length = length;
    auto r = volumecalc::calculate(ex.sections, ex.string, ex.extras, ex.pumps, {0});
    ASSERT_TRUE(r) << length;
    EXPECT_NEAR(r->insideStringVolume, 131.439, 5e-4) << length;  // the drill pipe alone
    EXPECT_EQ(r->toBitStrokes, 1315) << length;
    ASSERT_EQ(r->annulusBreakdown.size(), 2) << length;  // the pipe hangs 600 ft off bottom
    EXPECT_DOUBLE_EQ(r->annulusBreakdown[0].segmentLength, 2400) << length;
    const QList<InvalidInput> named{{InvalidInput::Field::stringLength, 0, "Drill Collar (OD: 8.000\")"}};
    EXPECT_EQ(r->invalidInputs, named) << length;
    EXPECT_EQ(invalidInputText(AppStrings::english(), r->invalidInputs[0]),
              "Drill Collar (OD: 8.000\"): the length is missing or not a number, so it is left out of the volumes and "
              "strokes.");
  }
  Example ex;
  EXPECT_TRUE(volumecalc::calculate(ex.sections, ex.string, ex.extras, ex.pumps, {0})->invalidInputs.isEmpty());
  // A length of 0 is no length either: the component is left out and named as one whose
  // length reads as a number the length cannot be.
  ex.string[1].length = "0";
  ASSERT_EQ(volumecalc::invalidInputs(ex.string).size(), 1);
  EXPECT_TRUE(volumecalc::invalidInputs(ex.string)[0].readsAsNumber);
  DataLayerEnv env;
  AutoSaved<VolumeController> c;
  for (const auto& comp : ex.string) c.addStringComponent(comp);
  StringComponentModel typed = ex.string[1];
  typed.length = "74OO";  // before any calculation, as the crew types
  c.updateStringComponent(1, typed);
  ASSERT_EQ(c.invalidInputs().size(), 1);
  EXPECT_EQ(c.invalidInputs()[0].index, 1);
}

TEST(VolumeCalculation, CountedLengthsCutOuterStrings) {
  struct Case {
    const char* name;
    QList<WellSectionModel> sections;
    QList<double> lengths;
  };
  const Case cases[] = {
      {"inner casing from surface hides the outer one",
       {section("Casing", "20", "19", "", "1000"), section("Casing", "13.375", "12.415", "", "5000")},
       {0, 5000}},
      {"liner cuts the casing at its top",
       {section("Casing", "9.625", "8.681", "0", "10000"), section("Casing Liner", "7", "6.184", "9500", "14000")},
       {9500, 4500}},
      {"open hole with empty top is never cut and never cuts",
       {section("Casing", "9.625", "8.681", "0", "5000"), section("Open Hole", "8.5", "", "", "8000")},
       {5000, 8000}},
      {"a section without a depth keeps its typed length",
       {[] {
         auto s = section("Open Hole", "8.5", "", "", "");
         s.length = "300";
         return s;
       }()},
       {300}},
  };
  for (const auto& c : cases) EXPECT_EQ(volumecalc::countedLengths(c.sections), c.lengths) << c.name;
}

TEST(VolumeCalculation, BitOffBottomAndStringLength) {
  Example ex;
  ex.string[1].length = "6400";  // 7000 ft of string: bit 1000 ft off bottom
  auto r = volumecalc::calculate(ex.sections, ex.string, ex.extras, ex.pumps, {0});
  ASSERT_TRUE(r);
  double listed = 0;
  for (const auto& s : r->annulusBreakdown) listed += s.segmentLength;
  EXPECT_DOUBLE_EQ(listed, 7000);
  EXPECT_NEAR(r->annulusVolume, 968.961 - 1000 * 0.1214907, 1e-3);

  ex.string[1].length = "7400.1";  // 0.1 ft too long: still calculated with the bit on bottom
  EXPECT_TRUE(volumecalc::canCalculate(ex.sections, ex.string));
  ex.string[1].length = "7400.2";
  EXPECT_FALSE(volumecalc::canCalculate(ex.sections, ex.string));
  EXPECT_FALSE(volumecalc::calculate(ex.sections, ex.string, ex.extras, ex.pumps, {0}));
  EXPECT_FALSE(volumecalc::canCalculate({}, ex.string));
  EXPECT_FALSE(volumecalc::canCalculate(ex.sections, {}));
}

TEST(VolumeCalculation, PumpsInUseDecideTheCounts) {
  Example ex;
  ex.pumps = {pump("0", "60")};
  auto r = volumecalc::calculate(ex.sections, ex.string, ex.extras, ex.pumps, {0});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->pumpOutputs[0].toBitStrokes, 0);
  EXPECT_FALSE(r->toBitStrokes);
  EXPECT_FALSE(r->toBitMinutes);

  ex.pumps = {pump("0.1", "0")};
  r = volumecalc::calculate(ex.sections, ex.string, ex.extras, ex.pumps, {0});
  EXPECT_EQ(r->toBitStrokes, 1361);
  EXPECT_FALSE(r->toBitMinutes);

  ex.pumps = {pump("0.1", "60"), pump("0.1", "60")};
  ex.pumps[1].name = "";
  r = volumecalc::calculate(ex.sections, ex.string, ex.extras, ex.pumps, {});
  ASSERT_EQ(r->pumpOutputs.size(), 2);
  EXPECT_EQ(r->pumpOutputs[1].pumpName, "Pump 2");
  EXPECT_EQ(r->pumpOutputs[1].circulationStrokes, 11251);
  EXPECT_FALSE(r->circulationStrokes);
  EXPECT_FALSE(r->openHoleMinutes);
}

// The figures the pump heading and the breakdown show come from the engine.
TEST(VolumeCalculation, PumpHeadingAndBreakdownFigures) {
  QList<MudPumpModel> pumps{pump("0.1", "30"), pump("0.05", "40"), pump("oops", "20")};
  EXPECT_DOUBLE_EQ(volumecalc::combinedOutput(pumps, {0, 1}), 0.15);
  EXPECT_DOUBLE_EQ(volumecalc::combinedOutput(pumps, {0, 7, -1}), 0.1);  // positions outside the list add nothing
  EXPECT_DOUBLE_EQ(volumecalc::combinedOutput(pumps, {}), 0);
  EXPECT_DOUBLE_EQ(volumecalc::combinedRate(pumps, {0, 1}), 0.1 * 30 + 0.05 * 40);
  EXPECT_DOUBLE_EQ(volumecalc::combinedRate(pumps, {2}), 0);  // an output that does not read pumps nothing

  auto dp = component("Drill Pipe", "5", "4.276", "1000");
  dp.adjustedWeight = 21.9;
  auto hw = component("HWDP", "5", "3", "500");
  hw.adjustedWeight = 49.3;
  auto f = volumecalc::figuresOf(dp);
  EXPECT_DOUBLE_EQ(f.length, 1000);
  EXPECT_NEAR(f.volume, 1000 * 4.276 * 4.276 / 1029.4, 1e-9);
  ASSERT_TRUE(f.weight);
  EXPECT_DOUBLE_EQ(*f.weight, 21900);
  EXPECT_NEAR(*volumecalc::stringWeight({dp, hw}), 21900 + 24650, 1e-9);

  auto unweighed = component("Drill Collar", "6.5", "2.8125", "300");
  auto noLength = component("Drill Collar", "6.5", "2.8125", "");
  noLength.adjustedWeight = 91.0;
  EXPECT_FALSE(volumecalc::figuresOf(unweighed).weight);
  EXPECT_FALSE(volumecalc::figuresOf(noLength).weight);     // a weight a foot over no length weighs nothing
  EXPECT_FALSE(volumecalc::stringWeight({dp, unweighed}));  // a total only when every component has one
  EXPECT_FALSE(volumecalc::stringWeight({dp, noLength}));
  EXPECT_FALSE(volumecalc::stringWeight({}));
}

TEST(VolumeCalculation, OpenHoleIsTheSectionTypeNotARemark) {
  Example ex;
  ex.sections[0].remark = "Open Hole below window";  // a remark must not turn casing into open hole
  auto r = volumecalc::calculate(ex.sections, ex.string, ex.extras, ex.pumps, {0});
  ASSERT_TRUE(r);
  EXPECT_NEAR(r->openHoleAnnulusVolume, 341.740, 5e-4);
  EXPECT_EQ(r->annulusBreakdown[2].wellLabel, "Casing (OD: 13.375\" ID: 12.415\") [Open Hole below window]");
}

TEST(VolumeCalculation, WidePipeAndEmptyHoleGiveZeroVolumeButListedSegments) {
  QList<WellSectionModel> sections{section("Open Hole", "", "", "", "1000")};
  QList<StringComponentModel> string{component("Drill Pipe", "5", "4.276", "1000")};
  auto r = volumecalc::calculate(sections, string, {}, {}, {});
  ASSERT_TRUE(r);
  ASSERT_EQ(r->annulusBreakdown.size(), 1);
  EXPECT_EQ(r->annulusBreakdown[0].segmentVolume, 0);
  EXPECT_EQ(r->annulusBreakdown[0].wellLabel, "Open Hole (OD: \")");

  sections[0].od = "4";  // pipe wider than the hole
  r = volumecalc::calculate(sections, string, {}, {}, {});
  EXPECT_EQ(r->annulusBreakdown[0].annularCapacity, 0);
  EXPECT_EQ(r->annulusVolume, 0);
}

TEST(VolumeCalculation, AnyTextNeverGivesNanOrInfinity) {
  const char* junk[] = {"", "abc", "nan", "inf", "-inf", "1e308", "-1e308", "1e-320", "  ", "--5",
                        // forms of the full number grammar and unit marks
                        "1e400", "1/0", "13 3/8", "12,5", "5 in", "1e308 m"};
  for (const char* a : junk) {
    for (const char* b : junk) {
      QList<WellSectionModel> sections{section("Casing", a, b, a, b), section("Open Hole", b, a, b, "1e308")};
      QList<StringComponentModel> string{component("Drill Pipe", a, b, a)};
      QList<MudPumpModel> pumps{pump(a, b)};
      QList<ExtraVolumeModel> extras{ExtraVolumeModel{"x", b, ""}};
      EXPECT_TRUE(std::isfinite(volumecalc::totalEmptyHoleVol(sections)));
      EXPECT_TRUE(std::isfinite(volumecalc::totalWellDepth(sections)));
      auto r = volumecalc::calculate(sections, string, extras, pumps, {0});
      if (!r) continue;
      for (double v : {r->insideStringVolume, r->annulusVolume, r->systemVolume, r->openHoleAnnulusVolume,
                       r->extraVolumeTotal, r->selectedPumpOutput})
        EXPECT_TRUE(std::isfinite(v)) << a << " / " << b;
      for (const auto& s : r->annulusBreakdown)
        EXPECT_TRUE(std::isfinite(s.segmentVolume) && std::isfinite(s.segmentLength)) << a << " / " << b;
    }
  }
}

TEST(VolumeController, CalculateStoresAndNotifiesOnlyWhenPossible) {
  DataLayerEnv env;
  AutoSaved<VolumeController> c;
  Example ex;
  c.calculate();
  EXPECT_FALSE(c.results());
  for (const auto& s : ex.sections) c.addWellSection(s);
  for (const auto& comp : ex.string) c.addStringComponent(comp);
  for (const auto& p : ex.pumps) c.addMudPump(p);
  ASSERT_EQ(c.selectedPumpIndices(), QSet<int>{0});
  int notes = 0;
  QObject::connect(&c, &ChangeNotifier::changed, [&] { ++notes; });
  c.calculate();
  EXPECT_EQ(notes, 1);
  ASSERT_TRUE(c.results());
  EXPECT_EQ(c.results()->toBitStrokes, 1361);
  StringComponentModel tooLong = ex.string[1];
  tooLong.length = "90000";
  c.updateStringComponent(1, tooLong);  // an edit drops the result; too long cannot calculate
  EXPECT_FALSE(c.results());
  notes = 0;
  c.calculate();
  EXPECT_EQ(notes, 0);
  EXPECT_FALSE(c.results());
}

}  // namespace
