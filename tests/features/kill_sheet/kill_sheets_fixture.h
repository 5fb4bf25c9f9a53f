#pragma once

#include "features/kill_sheet/advanced/advanced_surface_sheet_controller.h"
#include "features/kill_sheet/controllers/lite_kill_sheet_controller.h"
#include "features/kill_sheet/controllers/kill_sheet_controller.h"

// Filled kill sheets of the three kinds for the report, workspace and facts tests: a
// 9 5/8 in casing to 6,000 ft, 8 1/2 in hole to 10,000 ft, 600 ft of collars under
// 9,400 ft of 5 in pipe, one pump, SIDPP 520 psi on 10 ppg mud.
namespace killsheets {

// Sections of the advanced sheet as a crew enters them: a casing set at shoeMd (its TVD the
// same), a hole drilled to md (TVD the same) and a string component.
inline AdvancedCasingSection advancedCasing(const char* type, const char* od, const char* id, const char* shoeMd,
                                            const char* top = "") {
  AdvancedCasingSection c;
  c.itemType = type;
  c.shoeSize = od;
  c.typeId(id);
  c.shoeMd = shoeMd;
  c.shoeTvd = shoeMd;
  c.topMd = top;
  return c;
}
inline AdvancedHoleSection advancedHole(const char* size, const char* md) {
  AdvancedHoleSection h;
  h.holeSize = size;
  h.wellMd = md;
  h.wellTvd = md;
  return h;
}
inline AdvancedDrillStringSection advancedComponent(const char* type, const char* od, const char* id,
                                                    const char* length) {
  AdvancedDrillStringSection d;
  d.itemType = type;
  d.od = od;
  d.typeId(id);
  d.length = length;
  return d;
}

inline void fillAdvanced(AdvancedSurfaceSheetController& c, const QString& pumpOutput = QStringLiteral("0.06")) {
  c.setWellName("Well A-7");
  c.setRigName("Rig 12");
  c.setRemarks("Kick on connection");
  c.setCurrentMudWeight("10");
  c.setLotPressure("1500");
  c.setShoeTestMw("10");
  c.setSidpp("520");
  c.setSicp("700");
  c.setPitGain("12");
  c.setShutInTime("06:00");
  AdvancedCasingSection casing;
  casing.shoeSize = "9.625";
  casing.typeId("8.681");
  casing.shoeMd = "6000";
  casing.shoeTvd = "6000";
  c.addCasing(casing);
  AdvancedHoleSection hole;
  hole.holeSize = "8.5";
  hole.wellMd = "10000";
  hole.wellTvd = "10000";
  c.addHole(hole);
  AdvancedDrillStringSection dc;
  dc.itemType = "Drill Collar";
  dc.od = "6.5";
  dc.typeId("2.8125");
  dc.length = "600";
  c.addDrillString(dc);
  AdvancedDrillStringSection dp;
  dp.od = "5";
  dp.typeId("4.276");
  dp.length = "9400";
  c.addDrillString(dp);
  AdvancedMudPump p;
  p.name = "MP 1";
  p.output = pumpOutput;
  p.scrReadings = {AdvancedScrReading{"30", "450"}};
  p.selectedScrIndex = 0;
  c.addMudPump(p);
  c.setWellTvdInput("10000");
  c.setWellMdInput("10000");
  c.setShoeTvdInput("6000");
  c.setShoeMdInput("6000");
}

inline void fillLite(LiteKillSheetController& c) {
  auto& v = c.values();
  v.wellName = "Lite 3";
  v.rigName = "Rig 4";
  v.country = "Norway";
  v.date = "2026-03-01";
  v.currentMudWeight = "10";
  v.sidpp = "520";
  v.sicp = "700";
  v.lotPressure = "1500";
  v.shoeTestMw = "10";
  c.addCasing("Casing");
  c.values().casings[0].shoeSize = "9.625";
  c.values().casings[0].typeId("8.681");
  c.values().casings[0].shoeMd = "6000";
  c.values().casings[0].shoeTvd = "6000";
  c.addHole("Open Hole");
  c.values().holes[0].holeSize = "8.5";
  c.values().holes[0].wellMd = "10000";
  c.values().holes[0].wellTvd = "10000";
  c.addDrillString("Drill Collar");
  c.values().drillStrings[0].od = "6.5";
  c.values().drillStrings[0].typeId("2.8125");
  c.values().drillStrings[0].length = "600";
  c.addDrillString("Drill Pipe");
  c.values().drillStrings[0].od = "5";
  c.values().drillStrings[0].typeId("4.276");
  c.values().drillStrings[0].length = "9400";
  c.addMudPump();
  c.values().mudPumps[0] = LiteMudPump{"0.1", "30", "450"};
  c.calculateAnnularSections();
}

inline KillSheetData classic() {
  KillSheetData d;
  d.wellName = "Classic 9";
  d.date = IsoStamp::parse(QStringLiteral("2026-02-27T08:30:00.000"));
  d.remarks = "Night shift";
  d.sidpp = "520";
  d.sicp = "700";
  d.pitGain = "12";
  d.timeOfShutIn = "06:00";
  d.totalTvd = "10000";
  d.totalMd = "10000";
  d.shoeMd = "6000";
  d.shoeTvd = "6000";
  d.currentMudWeight = "10";
  d.lotPressure = "1500";
  d.lotMudWeight = "10";
  KillSheetWellSectionModel casing;
  casing.type = "Casing";
  casing.od = "9.625";
  casing.id = "8.681";
  casing.md = "6000";
  casing.tvd = "6000";
  casing.length = "6000";
  KillSheetWellSectionModel hole;
  hole.type = "Open Hole";
  hole.od = "8.5";
  hole.md = "10000";
  hole.tvd = "10000";
  hole.length = "4000";
  d.wellSections = {casing, hole};
  KillSheetStringComponentModel dc;
  dc.type = "Drill Collar";
  dc.od = "6.5";
  dc.id = "2.8125";
  dc.length = "600";
  KillSheetStringComponentModel dp;
  dp.od = "5";
  dp.id = "4.276";
  dp.length = "9400";
  d.stringComponents = {dc, dp};
  KillSheetMudPumpModel p;
  p.output = "0.1";
  p.spm = "30";
  p.pressure = "450";
  p.scrReadings = std::make_shared<const QList<KillSheetScrReading>>(QList<KillSheetScrReading>{{"30", "450"}});
  p.selectedScrIndex = 0;
  d.mudPumps = {p};
  return d;
}

}  // namespace killsheets
