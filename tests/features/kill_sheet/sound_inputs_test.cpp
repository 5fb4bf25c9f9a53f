// The three kill sheets side by side: a mud weight or SIDPP that cannot stand for one gives
// no kill figures and is listed as missing, on every sheet alike; no typed text gives a
// figure that is not finite.
#include "features/kill_sheet/calculations/advanced_calculations.h"
#include "features/kill_sheet/calculations/lite_annulus.h"
#include "features/kill_sheet/calculations/lite_calculations.h"
#include "features/kill_sheet/calculations/surface_calculations.h"
#include "features/kill_sheet/advanced/advanced_surface_sheet_controller.h"
#include "kill_records.h"
#include "kill_test_env.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

// What every sheet shows of a kick.
struct KickFigures {
  double kmw = 0, icp = 0, fcp = 0, maasp = 0, maaspAfterKill = 0;
  QStringList missing;
};

// The same well on each sheet: well TVD 10,000 ft, shoe TVD 5,000 ft, leak-off 1,000 psi
// with 10 ppg in the hole (maximum allowable 13.8 ppg), SCR 600 psi at 30 spm.
KickFigures surface(const char* mw, const char* sidpp) {
  KillSheetData d;
  d.currentMudWeight = mw;
  d.sidpp = sidpp;
  d.totalTvd = "10000";
  d.shoeTvd = "5000";
  d.lotPressure = "1000";
  d.lotMudWeight = "10";
  KillSheetMudPumpModel p;
  p.output = "0.1";
  p.scrReadings = std::make_shared<const QList<KillSheetScrReading>>(QList<KillSheetScrReading>{{"30", "600"}});
  p.selectedScrIndex = 0;
  d.mudPumps = {p};
  SurfaceCalculations k(d);
  return {k.killMudWeight(), k.icp(), k.fcp(), k.maasp(), k.maaspAfterKill(), k.missingInputs()};
}

AdvancedMudPump advancedPump(const QString& output, const QString& spm, const QString& pressure) {
  AdvancedMudPump p;
  p.output = output;
  p.scrReadings = {AdvancedScrReading{spm, pressure}};
  p.selectedScrIndex = 0;
  return p;
}

KickFigures advanced(const char* mw, const char* sidpp) {
  AdvancedSheetState s;
  s.currentMudWeight = mw;
  s.sidpp = sidpp;
  s.wellTvdInput = "10000";
  s.shoeTvdInput = "5000";
  s.lotPressure = "1000";
  s.shoeTestMw = "10";
  s.mudPumps = {advancedPump("0.1", "30", "600")};
  s.selectedPumpIndices = {0};
  AdvancedCalculations k(s);
  return {
      k.killMudWeight(), k.initialCirculatingPressure(), k.finalCirculatingPressure(), k.maasp(), k.maaspAfterKill(),
      k.validateInputs()};
}

KickFigures lite(const char* mw, const char* sidpp) {
  LiteSheetState s;
  s.currentMudWeight = mw;
  s.sidpp = sidpp;
  s.holes = {LiteHoleSection{"Open Hole", "8.5", "10000", "10000"}};
  LiteCasingSection c;
  c.shoeTvd = "5000";
  s.casings = {c};
  s.lotPressure = "1000";
  s.shoeTestMw = "10";
  s.mudPumps = {LiteMudPump{"0.1", "30", "600"}};
  LiteCalculations k(s);
  return {
      k.killMudWeight(), k.initialCirculatingPressure(), k.finalCirculatingPressure(), k.maasp(), k.maaspAfterKill(),
      k.validateInputs()};
}

struct Sheet {
  const char* name;
  std::function<KickFigures(const char*, const char*)> kick;
  double fcp;  // the classic sheet does not round its circulating pressures
};

const Sheet kSheets[] = {
    {"surface", surface, 600 * 11.4 / 10.38},
    {"advanced", advanced, 659},
    {"lite", lite, 659},
};

TEST(SoundInputs, ASoundKickGivesTheTextbookFigures) {
  for (const Sheet& sheet : kSheets) {
    const KickFigures k = sheet.kick("10.38", "500");
    EXPECT_DOUBLE_EQ(k.kmw, 11.4) << sheet.name;  // 10.38 + 500 / 520 = 11.34, up to 11.4
    EXPECT_DOUBLE_EQ(k.icp, 1100) << sheet.name;
    EXPECT_NEAR(k.fcp, sheet.fcp, 1e-9) << sheet.name;
    EXPECT_DOUBLE_EQ(k.maasp, 889) << sheet.name;  // (13.8 - 10.38) x 0.052 x 5000 = 889.2
    EXPECT_DOUBLE_EQ(k.maaspAfterKill, 624) << sheet.name;
    EXPECT_FALSE(k.missing.contains("Current Mud Weight")) << sheet.name;
    EXPECT_FALSE(k.missing.contains("SIDPP")) << sheet.name;
  }
}

TEST(SoundInputs, AMudWeightOfNothingGivesNoKillFigures) {
  // Zero, negative, or below one 0.1 ppg step: no kill mud weight from the SIDPP alone, no
  // MAASP of an empty hole. The ICP does not read the mud weight and stays.
  for (const char* mw : {"-0", "0", "1e-400", "0.0000001", "0.04", "-12.5", "1e400", "", "x"}) {
    for (const Sheet& sheet : kSheets) {
      const KickFigures k = sheet.kick(mw, "500");
      EXPECT_EQ(k.kmw, 0) << sheet.name << " " << mw;
      EXPECT_EQ(k.fcp, 0) << sheet.name << " " << mw;
      EXPECT_EQ(k.maasp, 0) << sheet.name << " " << mw;
      EXPECT_EQ(k.maaspAfterKill, 0) << sheet.name << " " << mw;
      EXPECT_EQ(k.icp, 1100) << sheet.name << " " << mw;
      EXPECT_TRUE(k.missing.contains("Current Mud Weight")) << sheet.name << " " << mw;
    }
  }
  // One step is a mud weight.
  for (const Sheet& sheet : kSheets) EXPECT_FALSE(sheet.kick("0.1", "500").missing.contains("Current Mud Weight"));
}

TEST(SoundInputs, AnUnreadableSidppIsListedAndGivesNoKillFigures) {
  for (const char* sidpp : {"", "x", "1e400", "5 ft"}) {
    for (const Sheet& sheet : kSheets) {
      const KickFigures k = sheet.kick("10.38", sidpp);
      EXPECT_EQ(k.kmw, 0) << sheet.name << " " << sidpp;
      EXPECT_EQ(k.icp, 0) << sheet.name << " " << sidpp;
      EXPECT_EQ(k.fcp, 0) << sheet.name << " " << sidpp;
      EXPECT_DOUBLE_EQ(k.maasp, 889) << sheet.name << " " << sidpp;  // needs no kick
      EXPECT_TRUE(k.missing.contains("SIDPP")) << sheet.name << " " << sidpp;
    }
  }
}

// Every figure of a sheet whose every text is one of two junk texts.
using JunkFigures = std::function<QList<double>(const char* a, const char* b)>;

using killrecords::section;

QList<double> surfaceJunk(const char* a, const char* b) {
  KillSheetData d;
  d.currentMudWeight = a;
  d.sidpp = b;
  d.totalTvd = a;
  d.shoeTvd = b;
  d.lotPressure = a;
  d.lotMudWeight = b;
  d.wellSections = {section("Casing", a, b, a), section("Open Hole", b, a, b)};
  d.wellSections[0].length = a;
  d.wellSections[1].length = b;
  KillSheetStringComponentModel c;
  c.od = a;
  c.id = b;
  c.length = a;
  d.stringComponents = {c};
  KillSheetMudPumpModel p;
  p.output = a;
  p.scrReadings = std::make_shared<const QList<KillSheetScrReading>>(QList<KillSheetScrReading>{{b, a}});
  p.selectedScrIndex = 0;
  d.mudPumps = {p};
  QList<double> out;
  for (int interval : {0, 1, 100}) {
    SurfaceCalculations k(d, interval);
    out << k.killMudWeight() << k.icp() << k.fcp() << k.maasp() << k.maaspAfterKill() << k.annularVolume()
        << k.totalTime() << k.pressureDropPerStroke();
    for (const auto& r : k.stepDownSchedule()) out << r.pressure << r.strokes;
    for (const auto& r : k.detailedBreakdown()) out << r.volume << r.time;
  }
  return out;
}

QList<double> advancedJunk(const char* a, const char* b) {
  AutoSaved<AdvancedSurfaceSheetController> c;
  AdvancedCasingSection casing;
  casing.shoeSize = a;
  casing.typeId(b);
  casing.shoeMd = a;
  casing.shoeTvd = a;
  casing.topMd = b;
  c.addCasing(casing);
  AdvancedHoleSection hole;
  hole.holeSize = b;
  hole.wellMd = a;
  hole.wellTvd = a;
  c.addHole(hole);
  AdvancedDrillStringSection pipe;
  pipe.od = a;
  pipe.typeId(b);
  pipe.length = a;
  c.addDrillString(pipe);
  c.addMudPump(advancedPump(a, b, a));
  c.setCurrentMudWeight(a);
  c.setSidpp(b);
  c.setWellTvdInput(b);
  c.setLotPressure(a);
  c.setShoeTestMw(b);
  c.setFormationFractureGradientInput(b);
  const auto k = c.calc();
  QList<double> out{
      k.killMudWeight(),   k.initialCirculatingPressure(), k.finalCirculatingPressure(), k.maasp(),
      k.maaspAfterKill(),  k.maxAllowableMudWeight(),      k.totalDrillStringStrokes(),  k.totalAnnularVolume(),
      k.totalSystemTime(), k.pressureDropPer100Strokes(),  k.totalEmptyHoleVolume(),     k.totalAnnularStringWeight()};
  for (const auto& r : k.getStepDownSchedule100()) out << r.pressure << r.strokes;
  return out;
}

QList<double> liteJunk(const char* a, const char* b) {
  LiteSheetState s;
  s.currentMudWeight = a;
  s.sidpp = b;
  s.lotPressure = a;
  s.shoeTestMw = b;
  s.formationFractureGradientInput = b;
  LiteCasingSection c;
  c.shoeTvd = a;
  c.shoeMd = b;
  c.id = QString(a);
  s.casings = {c};
  s.holes = {LiteHoleSection{"Open Hole", a, b, a}};
  LiteDrillStringSection d;
  d.length = a;
  d.id = QString(b);
  d.od = a;
  s.drillStrings = {d};
  s.mudPumps = {LiteMudPump{a, b, a}};
  s.annulars = liteannulus::generate(s);
  LiteCalculations k(s);
  QList<double> out{k.killMudWeight(),
                    k.initialCirculatingPressure(),
                    k.finalCirculatingPressure(),
                    k.maasp(),
                    k.maaspAfterKill(),
                    k.totalDrillStringStrokes(),
                    k.totalSurfaceToSurfaceTime(),
                    k.pressureDropPer100Strokes(),
                    k.calculatedFracturePressure()};
  for (const auto& r : k.getStepDownSchedule100()) out << r.pressure << r.strokes;
  return out;
}

TEST(SoundInputs, AnyTextGivesFiniteFiguresOnEverySheet) {
  const char* junk[] = {"", "x", "nan", "inf", "-inf", "1e308", "-1e308", "0", "-5", "1e-320",
                        // forms of the full number grammar and unit marks
                        "1e400", "1/0", "13 3/8", "12,5", "5 in", "1e308 m"};
  const std::pair<const char*, JunkFigures> sheets[] = {
      {"surface", surfaceJunk}, {"advanced", advancedJunk}, {"lite", liteJunk}};
  for (const auto& [name, figures] : sheets)
    for (const char* a : junk)
      for (const char* b : junk)
        for (double v : figures(a, b)) ASSERT_TRUE(std::isfinite(v)) << name << ": " << a << " / " << b;
}

}  // namespace
