// Entries no crew could mean, on each kill-sheet engine: a length, depth, diameter or pump
// output that does not read, is not above 0 or is past the double range is named, enters
// no figure, leaves the figures that need it not computed, and leaves every other figure
// as the hand calculation gives it. The well: 11.2 ppg, SIDPP 420 psi, 4.276 in ID drill
// pipe x 11,800 ft over 2.8125 in collars x 700 ft, 0.1175 bbl/stk, 600 psi SCR; 9 5/8 in
// casing (8.681 in ID) to 6,000 ft, 8.5 in hole to 12,500 ft, leak-off 1,200 psi at 10 ppg.
#include "features/kill_sheet/calculations/advanced_annulus.h"
#include "features/kill_sheet/calculations/advanced_calculations.h"
#include "features/kill_sheet/calculations/lite_annulus.h"
#include "features/kill_sheet/calculations/lite_calculations.h"
#include "features/kill_sheet/calculations/surface_calculations.h"
#include "features/kill_sheet/controllers/kill_sheet_controller.h"
#include "features/sections/pump_dialogs.h"
#include "features/kill_sheet/widgets/kill_sheet_input_dialogs.h"
#include "kill_test_env.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

using Field = KillInputIssue::Field;

const char* const kBad[] = {"abc", "", "   ", "-12.5", "-0", "0", "1e400", "NaN", "1/0"};

// By hand.
double pipeCapacity(double id) { return id * id / 1029.4; }
const double kStringVolume = pipeCapacity(4.276) * 11800 + pipeCapacity(2.8125) * 700;  // 214.97 bbl
const double kPipeVolume = pipeCapacity(4.276) * 11800;
const double kCollarVolume = pipeCapacity(2.8125) * 700;
double killMudWeight() { return std::ceil((11.2 + 420 / (0.052 * 12500)) * 10 - 1e-9) / 10; }  // 11.9 ppg
const double kIcp = 420 + 600;
// 10 + 1,200 / (0.052 x 6,000) = 13.846, down to 13.8 ppg; MAASP (13.8 - 11.2) x 0.052 x 6,000.
double maxMudWeight() { return std::floor((10 + 1200 / (0.052 * 6000)) * 10 + 1e-9) / 10; }
double maasp() { return std::floor((maxMudWeight() - 11.2) * 0.052 * 6000 + 1e-9); }

// What each engine shows of the well.
struct Figures {
  double kmw = 0, icp = 0, stringVolume = 0, strokesToBit = 0, annulus = 0, maxMw = 0, maasp = 0;
  size_t scheduleRows = 0;
  KillGaps gaps;
  QList<KillInputIssue> invalid;
  QStringList missing;
};

// The figures of the advanced and the lite sheet, whose calculations answer alike.
template <class Calculations>
Figures figuresOf(const Calculations& k) {
  return {k.killMudWeight(),
          k.initialCirculatingPressure(),
          k.totalDrillStringVolume(),
          k.totalDrillStringStrokes(),
          k.totalAnnularVolume(),
          k.maxAllowableMudWeight(),
          k.maasp(),
          size_t(k.getStepDownSchedule100().size()),
          k.gaps(),
          k.invalidInputs(),
          k.missingInputs()};
}

// The five entries the table spoils.
enum class Entry { pipeLength, collarLength, shoeTvd, holeSize, pumpOutput };
const char* name(Entry e) {
  switch (e) {
    case Entry::pipeLength: return "drill-pipe length";
    case Entry::collarLength: return "collar length";
    case Entry::shoeTvd: return "shoe TVD";
    case Entry::holeSize: return "hole diameter";
    case Entry::pumpOutput: return "pump output";
  }
  return "";
}

// ---- the advanced sheet

Figures advanced(Entry spoilt, const QString& text) {
  AdvancedSheetState s;
  s.currentMudWeight = "11.2";
  s.sidpp = "420";
  s.wellTvdInput = "12500";
  s.shoeTvdInput = "6000";
  s.lotPressure = "1200";
  s.shoeTestMw = "10";
  AdvancedCasingSection casing;
  casing.shoeSize = "9.625";
  casing.typeId("8.681");
  casing.shoeMd = "6000";  // no shoe TVD of its own: the typed one has no stand-in
  s.casings = {casing};
  AdvancedHoleSection hole;
  hole.holeSize = "8.5";
  hole.wellMd = hole.wellTvd = "12500";
  s.holes = {hole};
  AdvancedDrillStringSection pipe, collar;
  pipe.itemType = "Drill Pipe";
  pipe.od = "5";
  pipe.typeId("4.276");
  pipe.length = "11800";
  collar.itemType = "Drill Collar";
  collar.od = "6.5";
  collar.typeId("2.8125");
  collar.length = "700";
  s.drillStrings = {pipe, collar};  // top first
  AdvancedMudPump p;
  p.name = "MP 1";
  p.output = "0.1175";
  p.scrReadings = {AdvancedScrReading{"30", "600"}};
  p.selectedScrIndex = 0;
  s.mudPumps = {p};
  s.selectedPumpIndices = {0};
  switch (spoilt) {
    case Entry::pipeLength: s.drillStrings[0].length = text; break;
    case Entry::collarLength: s.drillStrings[1].length = text; break;
    case Entry::shoeTvd: s.shoeTvdInput = text; break;
    case Entry::holeSize: s.holes[0].holeSize = text; break;
    case Entry::pumpOutput: s.mudPumps[0].output = text; break;
  }
  s.annulars = advancedannulus::generate(s);
  const AdvancedCalculations k(s);
  return figuresOf(k);
}

// ---- the lite sheet

Figures lite(Entry spoilt, const QString& text) {
  LiteSheetState s;
  s.currentMudWeight = "11.2";
  s.sidpp = "420";
  s.sicp = "600";
  s.lotPressure = "1200";
  s.shoeTestMw = "10";
  LiteCasingSection casing;
  casing.shoeSize = "9.625";
  casing.typeId("8.681");
  casing.shoeMd = casing.shoeTvd = "6000";
  s.casings = {casing};
  s.holes = {LiteHoleSection{"Open Hole", "8.5", "12500", "12500"}};
  LiteDrillStringSection pipe, collar;
  pipe.itemType = "Drill Pipe";
  pipe.od = "5";
  pipe.typeId("4.276");
  pipe.length = "11800";
  collar.itemType = "Drill Collar";
  collar.od = "6.5";
  collar.typeId("2.8125");
  collar.length = "700";
  s.drillStrings = {pipe, collar};  // surface first
  s.mudPumps = {LiteMudPump{"0.1175", "30", "600"}};
  switch (spoilt) {
    case Entry::pipeLength: s.drillStrings[0].length = text; break;
    case Entry::collarLength: s.drillStrings[1].length = text; break;
    case Entry::shoeTvd: s.casings[0].shoeTvd = text; break;
    case Entry::holeSize: s.holes[0].holeSize = text; break;
    case Entry::pumpOutput: s.mudPumps[0].output = text; break;
  }
  s.annulars = liteannulus::generate(s);
  for (auto& a : s.annulars) a.capacity = QStringLiteral("0.04");  // as the crew types them
  const LiteCalculations k(s);
  return figuresOf(k);
}

// ---- the classic surface sheet

Figures surface(Entry spoilt, const QString& text) {
  KillSheetData d;
  d.currentMudWeight = "11.2";
  d.sidpp = "420";
  d.totalTvd = d.totalMd = "12500";
  d.shoeTvd = d.shoeMd = "6000";
  d.lotPressure = "1200";
  d.lotMudWeight = "10";
  KillSheetWellSectionModel casing, hole;
  casing.type = "Casing";
  casing.od = "9.625";
  casing.id = "8.681";
  casing.md = casing.tvd = casing.length = "6000";
  hole.type = "Open Hole";
  hole.od = "8.5";
  hole.md = hole.tvd = "12500";
  hole.length = "6500";
  d.wellSections = {casing, hole};
  KillSheetStringComponentModel pipe, collar;
  pipe.type = "Drill Pipe";
  pipe.od = "5";
  pipe.id = "4.276";
  pipe.length = "11800";
  collar.type = "Drill Collar";
  collar.od = "6.5";
  collar.id = "2.8125";
  collar.length = "700";
  d.stringComponents = {pipe, collar};  // surface first
  KillSheetMudPumpModel p;
  p.output = "0.1175";
  p.scrReadings = std::make_shared<const QList<KillSheetScrReading>>(QList<KillSheetScrReading>{{"30", "600"}});
  p.selectedScrIndex = 0;
  d.mudPumps = {p};
  switch (spoilt) {
    case Entry::pipeLength: d.stringComponents[0].length = text; break;
    case Entry::collarLength: d.stringComponents[1].length = text; break;
    case Entry::shoeTvd: d.shoeTvd = text; break;
    case Entry::holeSize: d.wellSections[1].od = text; break;
    case Entry::pumpOutput: d.mudPumps[0].output = text; break;
  }
  const SurfaceCalculations k(d);
  return {k.killMudWeight(), k.icp(), k.stringVolume(), double(k.strokesSurfaceToBit()), k.annularVolume(),
          // the classic sheet shows its maximum mud weight rounded down to 0.1
          k.maxAllowableMudWeight() > 0 ? std::floor(k.maxAllowableMudWeight() * 10 + 1e-9) / 10 : 0.0, k.maasp(),
          size_t(k.stepDownSchedule().size()), k.gaps(), k.invalidInputs(), k.missingInputs()};
}

// The field an engine names for the spoilt entry, and whether a blank one is missing rather
// than invalid (a typed depth of the sheet itself).
struct Naming {
  Field field;
  bool blankIsMissing;
};

struct Engine {
  const char* name;
  std::function<Figures(Entry, const QString&)> figures;
  std::function<Naming(Entry)> naming;
};

Naming advancedNaming(Entry e) {
  switch (e) {
    case Entry::pipeLength:
    case Entry::collarLength: return {Field::componentLength, false};
    case Entry::shoeTvd: return {Field::shoeTvd, true};
    case Entry::holeSize: return {Field::holeSize, false};
    case Entry::pumpOutput: return {Field::pumpOutput, false};
  }
  return {};
}
Naming liteNaming(Entry e) {
  if (e == Entry::shoeTvd) return {Field::casingShoeTvd, false};  // the shoe is a casing's
  return advancedNaming(e);
}
Naming surfaceNaming(Entry e) {
  if (e == Entry::holeSize) return {Field::sectionDiameter, false};
  return advancedNaming(e);
}

const Engine kEngines[] = {
    {"advanced", advanced, advancedNaming}, {"lite", lite, liteNaming}, {"surface", surface, surfaceNaming}};

TEST(InvalidEntries, TheWellAsTypedGivesTheHandFigures) {
  for (const Engine& e : kEngines) {
    const Figures f = e.figures(Entry::pipeLength, "11800");
    EXPECT_TRUE(f.invalid.isEmpty()) << e.name << ": " << killinputs::english(f.invalid).join("; ").toStdString();
    EXPECT_NEAR(f.stringVolume, kStringVolume, 1e-6) << e.name;
    EXPECT_NEAR(f.stringVolume, 214.97, 0.005) << e.name;
    EXPECT_DOUBLE_EQ(f.strokesToBit, 1830) << e.name;  // 214.97 / 0.1175 = 1829.5
    EXPECT_DOUBLE_EQ(f.kmw, killMudWeight()) << e.name;
    EXPECT_DOUBLE_EQ(f.icp, kIcp) << e.name;
    EXPECT_DOUBLE_EQ(f.maxMw, maxMudWeight()) << e.name;
    EXPECT_DOUBLE_EQ(f.maasp, maasp()) << e.name;
    EXPECT_GT(f.annulus, 0) << e.name;
    EXPECT_GE(f.scheduleRows, 11u) << e.name;
  }
}

TEST(InvalidEntries, EachIsNamedAndEntersNoFigure) {
  for (const Engine& e : kEngines) {
    for (Entry entry : {Entry::pipeLength, Entry::collarLength, Entry::shoeTvd, Entry::holeSize, Entry::pumpOutput}) {
      for (const char* bad : kBad) {
        const QString text = QString::fromLatin1(bad);
        const Figures f = e.figures(entry, text);
        const std::string where = std::string(e.name) + ", " + name(entry) + " \"" + bad + "\"";
        const Naming n = e.naming(entry);
        // Named: as missing when a sheet's own depth is left blank, else as no usable value.
        if (n.blankIsMissing && text.trimmed().isEmpty()) {
          EXPECT_TRUE(f.missing.contains("Limit/Shoe Depth (Shoe TVD)")) << where;
        } else {
          bool named = false;
          for (const KillInputIssue& i : f.invalid) named |= i.field == n.field;
          EXPECT_TRUE(named) << where << ": " << killinputs::english(f.invalid).join("; ").toStdString();
        }
        switch (entry) {
          case Entry::pipeLength:
          case Entry::collarLength:
            // Neither the string, its strokes, its schedule nor the annulus it hangs in.
            EXPECT_TRUE(f.gaps.string && f.gaps.annulus) << where;
            EXPECT_EQ(f.stringVolume, 0) << where;
            EXPECT_EQ(f.strokesToBit, 0) << where;
            EXPECT_EQ(f.annulus, 0) << where;
            EXPECT_LE(f.scheduleRows, 1u) << where;
            EXPECT_DOUBLE_EQ(f.kmw, killMudWeight()) << where;
            EXPECT_DOUBLE_EQ(f.maasp, maasp()) << where;
            break;
          case Entry::shoeTvd:
            EXPECT_EQ(f.maxMw, 0) << where;
            EXPECT_EQ(f.maasp, 0) << where;
            EXPECT_NEAR(f.stringVolume, kStringVolume, 1e-6) << where;
            EXPECT_DOUBLE_EQ(f.strokesToBit, 1830) << where;
            EXPECT_DOUBLE_EQ(f.kmw, killMudWeight()) << where;
            break;
          case Entry::holeSize:
            EXPECT_TRUE(f.gaps.annulus) << where;
            EXPECT_EQ(f.annulus, 0) << where;
            EXPECT_NEAR(f.stringVolume, kStringVolume, 1e-6) << where;
            EXPECT_DOUBLE_EQ(f.strokesToBit, 1830) << where;
            EXPECT_DOUBLE_EQ(f.maasp, maasp()) << where;
            break;
          case Entry::pumpOutput:
            EXPECT_TRUE(f.gaps.strokes && f.gaps.times) << where;
            EXPECT_EQ(f.strokesToBit, 0) << where;
            EXPECT_LE(f.scheduleRows, 1u) << where;
            EXPECT_NEAR(f.stringVolume, kStringVolume, 1e-6) << where;
            EXPECT_GT(f.annulus, 0) << where;
            break;
        }
        // Independent of every one of the five.
        EXPECT_DOUBLE_EQ(f.icp, kIcp) << where;
      }
    }
  }
}

// Part of the string missing its length is named once per component, with its place and
// type, in English for the assistant and the missing list alike.
TEST(InvalidEntries, TheLineNamesTheComponentAndWhy) {
  const Figures f = advanced(Entry::collarLength, "-12.5");
  ASSERT_EQ(f.invalid.size(), 1);
  EXPECT_EQ(killinputs::english(f.invalid[0]), QString::fromUtf8("Drill Collar #2 \u2014 Length: must be above 0"));
  EXPECT_EQ(killinputs::english(advanced(Entry::pipeLength, "abc").invalid[0]),
            QString::fromUtf8("Drill Pipe #1 \u2014 Length: not a number"));
  EXPECT_EQ(killinputs::english(advanced(Entry::pumpOutput, "1e400").invalid[0]),
            QString::fromUtf8("MP 1 \u2014 Pump output: beyond what this value can be"));
  EXPECT_EQ(killinputs::english(surface(Entry::shoeTvd, "-12.5").invalid[0]), "Shoe TVD: must be above 0");
}

// A typed shoe TVD that is no depth gives way to the casing shoe on the advanced sheet, and
// the sheet says so; the figures are those of the casing shoe.
TEST(InvalidEntries, TheAdvancedShoeFallsBackToTheCasingAndSaysSo) {
  AdvancedSheetState s;
  s.currentMudWeight = "11.2";
  s.lotPressure = "1200";
  s.shoeTestMw = "10";
  AdvancedCasingSection casing;
  casing.shoeSize = "9.625";
  casing.typeId("8.681");
  casing.shoeMd = casing.shoeTvd = "6000";
  s.casings = {casing};
  for (const char* bad : {"-12.5", "0", "abc"}) {
    s.shoeTvdInput = bad;
    const AdvancedCalculations k(s);
    EXPECT_DOUBLE_EQ(k.shoeTvd(), 6000) << bad;
    EXPECT_DOUBLE_EQ(k.maasp(), maasp()) << bad;
    EXPECT_FALSE(k.gaps().shoe) << bad;
    ASSERT_EQ(k.invalidInputs().size(), 1) << bad;
    EXPECT_EQ(k.invalidInputs()[0].standIn, 6000.0) << bad;
    EXPECT_TRUE(killinputs::english(k.invalidInputs()[0]).endsWith("6000 ft from the well geometry is used instead"))
        << killinputs::english(k.invalidInputs()[0]).toStdString();
  }
  // A blank shoe TVD takes the casing shoe as it always did, and names nothing.
  s.shoeTvdInput = "";
  EXPECT_TRUE(AdvancedCalculations(s).invalidInputs().isEmpty());
  EXPECT_DOUBLE_EQ(AdvancedCalculations(s).shoeTvd(), 6000);
}

// A SIDPP past a field's 64 characters, or beyond what a pressure can be, is no SIDPP: the
// kill mud weight is not computed from it (a 64-digit SIDPP gave a 30-digit kill mud weight).
TEST(InvalidEntries, AnImpossibleSidppGivesNoKillMudWeight) {
  AdvancedSheetState s;
  s.currentMudWeight = "11.2";
  s.wellTvdInput = "12500";
  for (const QString& sidpp : {QString(64, QLatin1Char('9')), QString(65, QLatin1Char('1')), QStringLiteral("1e7")}) {
    s.sidpp = sidpp;
    EXPECT_EQ(AdvancedCalculations(s).killMudWeight(), 0) << sidpp.size();
    EXPECT_TRUE(AdvancedCalculations(s).validateInputs().contains("SIDPP")) << sidpp.size();
  }
}

// The advanced per-100-stroke schedule follows the exact slope from ICP to FCP: ICP 710 to
// FCP 493 over 960 strokes (217 psi / 960 strokes = 22.6 psi per 100 strokes), rounded.
TEST(InvalidEntries, TheAdvancedStepDownFollowsTheExactSlope) {
  AdvancedSheetState s;
  s.currentMudWeight = "10.1";
  s.sidpp = "240";
  s.wellTvdInput = "9600";
  AdvancedDrillStringSection d;
  d.od = "5";
  d.length = "9600";
  d.setCustomCapacity(0.01);  // 96 bbl
  s.drillStrings = {d};
  AdvancedMudPump p;
  p.output = "0.1";
  p.scrReadings = {AdvancedScrReading{"30", "470"}};
  p.selectedScrIndex = 0;
  s.mudPumps = {p};
  s.selectedPumpIndices = {0};
  const AdvancedCalculations k(s);
  ASSERT_DOUBLE_EQ(k.initialCirculatingPressure(), 710);
  ASSERT_DOUBLE_EQ(k.finalCirculatingPressure(), 493);
  ASSERT_DOUBLE_EQ(k.totalDrillStringStrokes(), 960);
  const StepSchedule rows = k.getStepDownSchedule100();
  ASSERT_EQ(rows.size(), 11);
  const double slope = (710.0 - 493.0) / 960.0;
  const double want[] = {710, 687, 665, 642, 620, 597, 574, 552, 529, 507, 493};
  for (int i = 0; i < rows.size(); ++i) {
    const double strokes = i < 10 ? 100.0 * i : 960.0;
    EXPECT_DOUBLE_EQ(rows[i].strokes, strokes) << i;
    EXPECT_DOUBLE_EQ(rows[i].pressure, want[i]) << i;
    EXPECT_NEAR(rows[i].pressure, 710 - slope * strokes, 0.5) << i;
  }
  EXPECT_DOUBLE_EQ(k.pressureDropPer100Strokes(), 23);  // 22.6, rounded, not cut to 22
  EXPECT_DOUBLE_EQ(k.pressureDropPerStep(), 22);        // 21.7
}

// The classic sheet entered as its hint says, from the bit up (as on the other sheets): 600 ft
// of 6 1/4 in collars, then 5,400 ft of 4 1/2 in drill pipe on top, in 9 5/8 in casing
// (8.921 in ID) to 3,500 ft and 8 1/2 in hole to 6,000 ft. The collars are at the bit, so the
// casing holds drill pipe only.
TEST(InvalidEntries, TheClassicStringIsBuiltFromTheBitUp) {
  AutoSaved<KillSheetController> c;
  c.updateWellData("W", "", "6000", "6000", "3500", "3500", "11.2");
  KillSheetWellSectionModel casing, hole;
  casing.type = "Casing";
  casing.od = "9.625";
  casing.id = "8.921";
  casing.md = casing.tvd = "3500";
  hole.type = "Open Hole";
  hole.od = "8.5";
  hole.md = hole.tvd = "6000";
  c.addWellSection(casing);
  c.addWellSection(hole);
  KillSheetStringComponentModel pipe, collar;
  pipe.type = "Drill Pipe";
  pipe.od = "4.5";
  pipe.id = "3.826";
  pipe.length = "5400";
  collar.type = "Drill Collar";
  collar.od = "6.25";
  collar.id = "2.25";
  collar.length = "600";
  c.addStringComponent(collar);
  c.addStringComponent(pipe);
  ASSERT_EQ(c.stringComponents()[0].type, "Drill Pipe");  // at the surface
  const SurfaceCalculations k = c.calc();
  const double casingAnnulus = (8.921 * 8.921 - 4.5 * 4.5) / 1029.4 * 3500;
  const double openHole = (8.5 * 8.5 - 4.5 * 4.5) / 1029.4 * 1900 + (8.5 * 8.5 - 6.25 * 6.25) / 1029.4 * 600;
  EXPECT_NEAR(k.annularVolumeCasing(), casingAnnulus, 1e-9);
  EXPECT_NEAR(k.annularVolumeCasing(), 201.73, 0.01);
  EXPECT_NEAR(k.annularVolumeOpenHole(), openHole, 1e-9);
  EXPECT_NEAR(k.annularVolumeOpenHole(), 115.32, 0.005);
  EXPECT_NEAR(k.annularVolume(), casingAnnulus + openHole, 1e-9);
  EXPECT_NEAR(k.stringVolume(), pipeCapacity(3.826) * 5400 + pipeCapacity(2.25) * 600, 1e-9);
}

// A pump is never more than full: an efficiency above 100 % (or not above 0) gives no
// output, where 150 % gave 0.1848 bbl/stk and was saved. Empty counts as 100 %.
TEST(InvalidEntries, AnEfficiencyAbove100PercentGivesNoOutput) {
  for (const char* e : {"150", "100.5", "0", "-5"}) {
    EXPECT_FALSE(AdvancedInputDialogs::efficiencyInRange(e)) << e;
    EXPECT_FALSE(AdvancedInputDialogs::calculateOutput(6.5, 12, e)) << e;
    EXPECT_FALSE(KillSheetInputDialogs::calculateOutput("6.5", "12", e)) << e;
  }
  for (const char* e : {"100", "97", ""}) EXPECT_TRUE(AdvancedInputDialogs::efficiencyInRange(e)) << e;
  EXPECT_EQ(KillSheetInputDialogs::calculateOutput("6.5", "12", "100"), QString("0.1232"));
}

}  // namespace
