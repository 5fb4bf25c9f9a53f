// Written by tools/formulas/generate_formulas.py from tools/formulas/drilling_formulas.md;
// edit those, not this file.
#include "features/formulas/models/drilling_formula.h"

namespace {
struct Row {
  const char* source;
  const char* title;
  const char* expression;
  const char* description;
  const char* example;
};

const Row kRows[] = {
    // 1
    {"kill sheet formula.pdf",
     "Hydrostatic Pressure (psi)",
     "Mud Density (ppg) x 0.052 x TVD (ft)",
     "Calculates the hydrostatic pressure at a specific true vertical depth.",
     "No example provided in the source text."},
    // 2
    {"kill sheet formula.pdf",
     "Pressure Gradient (psi/ft)",
     "Mud Density (ppg) x 0.052",
     "Calculates the pressure gradient per foot of fluid.",
     "No example provided in the source text."},
    // 3
    {"kill sheet formula.pdf",
     "Drilling Mud Density (ppg)",
     "Pressure (psi) ÷ TVD (ft) ÷ 0.052",
     "Calculates the required mud density for a given pressure and depth.",
     "No example provided in the source text."},
    // 4
    {"kill sheet formula.pdf",
     "Formation Pore Pressure (psi)",
     "Hydrostatic Pressure in Drill String (psi) + SIDPP (psi)",
     "Determines the formation pressure using shut-in drill pipe pressure.",
     "No example provided in the source text."},
    // 5
    {"kill sheet formula.pdf",
     "Pump Output (bbl/min)",
     "Pump Displacement (bbl/stroke) x Pump Rate (SPM)",
     "Calculates the fluid volume pumped per minute.",
     "No example provided in the source text."},
    // 6
    {"kill sheet formula.pdf",
     "Annular Velocity (ft/min)",
     "Pump Output (bbl/min) ÷ Annular Capacity (bbl/ft)",
     "Calculates the velocity of the fluid moving up the annulus.",
     "No example provided in the source text."},
    // 7
    {"kill sheet formula.pdf",
     "Equivalent Circulating Density (ppg)",
     "[Annular Pressure Loss (psi) ÷ (TVD (ft) x 0.052)] + Mud Density (ppg)",
     "Calculates the effective mud density while circulating.",
     "No example provided in the source text."},
    // 8
    {"kill sheet formula.pdf",
     "Mud Density with Trip Margin Included (ppg)",
     "[Safety Margin (psi) ÷ (TVD (ft) x 0.052)] + Mud Density (ppg)",
     "Calculates the mud density required to include a safety trip margin.",
     "No example provided in the source text."},
    // 9
    {"kill sheet formula.pdf",
     "New Pump Pressure with New Pump Rate (approximate) (psi)",
     "Old Pump Pressure (psi) x (New Pump Rate (SPM) / Old Pump Rate (SPM))^2",
     "Estimates the new pump pressure when the pump rate is changed.",
     "No example provided in the source text."},
    // 10
    {"kill sheet formula.pdf",
     "New Pump Pressure with New Mud Density (approximate) (psi)",
     "Old Pump Pressure (psi) x (New Mud Density (ppg) / Old Mud Density (ppg))",
     "Estimates the new pump pressure when fluid density is changed.",
     "No example provided in the source text."},
    // 11
    {"kill sheet formula.pdf",
     "Maximum Allowable Mud Density (ppg)",
     "[Surface LOT Pressure (psi) ÷ (Shoe TVD (ft) x 0.052)] + LOT Mud Density (ppg)",
     "Determines the maximum allowable mud density based on a leak-off test.",
     "No example provided in the source text."},
    // 12
    {"kill sheet formula.pdf",
     "MAASP (psi)",
     "[Maximum Allowable Mud Density (ppg) - Current Mud Density (ppg)] x 0.052 x Shoe TVD (ft)",
     "Calculates the Maximum Allowable Annular Surface Pressure.",
     "No example provided in the source text."},
    // 13
    {"kill sheet formula.pdf",
     "Kill Mud Density (ppg)",
     "[SIDPP (psi) ÷ (TVD (ft) x 0.052)] + Original Mud Density (ppg)",
     "Calculates the mud weight required to kill the well.",
     "No example provided in the source text."},
    // 14
    {"kill sheet formula.pdf",
     "Initial Circulating Pressure (psi)",
     "Kill Rate Circulating Pressure (psi) + SIDPP (psi)",
     "Calculates the pressure required to start circulating the kill fluid.",
     "No example provided in the source text."},
    // 15
    {"kill sheet formula.pdf",
     "Final Circulating Pressure (psi)",
     "(Kill Mud Density (ppg) x Kill Rate Circulating Pressure (psi)) ÷ Original Mud Density (ppg)",
     "Calculates the circulating pressure once the kill fluid reaches the bit.",
     "No example provided in the source text."},
    // 16
    {"kill sheet formula.pdf",
     "Baryte Required to Increase Drilling Mud Density (lb/bbl)",
     "[Kill Mud Density (ppg) - Original Mud Density (ppg)] x 1500 ÷ (35.8 - Kill Mud Density (ppg))",
     "Calculates the pounds per barrel of baryte needed to weight up the mud.",
     "No example provided in the source text."},
    // 17
    {"kill sheet formula.pdf",
     "Gas Migration Rate (ft/hr)",
     "Rate of Increase in Surface Pressure (psi/hr) ÷ (Drilling Mud Density (ppg) x 0.052)",
     "Calculates the rate at which gas is migrating up the wellbore.",
     "No example provided in the source text."},
    // 18
    {"kill sheet formula.pdf",
     "Gas Laws (Boyle's Law)",
     "P1 x V1 = P2 x V2",
     "Used to calculate pressure and volume changes of gas.",
     "No example provided in the source text."},
    // 19
    {"kill sheet formula.pdf",
     "Pressure Drop Per Foot Tripping Dry Pipe (psi/ft)",
     "(Drilling Mud Density (ppg) x 0.052 x Metal Displacement (bbl/ft)) ÷ (Riser or Casing Capacity (bbl/ft) - Metal Displacement (bbl/ft))",
     "Calculates the hydrostatic pressure drop per foot when pulling dry pipe.",
     "No example provided in the source text."},
    // 20
    {"kill sheet formula.pdf",
     "Pressure Drop Per Foot Tripping Wet Pipe (psi/ft)",
     "(Drilling Mud Density (ppg) x 0.052 x Closed End Displacement (bbl/ft)) ÷ (Riser or Casing Capacity (bbl/ft) - Closed End Displacement (bbl/ft))",
     "Calculates the hydrostatic pressure drop per foot when pulling wet pipe.",
     "No example provided in the source text."},
    // 21
    {"kill sheet formula.pdf",
     "Level Drop Pulling Remaining Collars Out Of Hole Dry (ft)",
     "(Length of Collars (ft) x Metal Displacement (bbl/ft)) ÷ Riser or Casing Capacity (bbl/ft)",
     "Calculates the fluid level drop when pulling collars dry.",
     "No example provided in the source text."},
    // 22
    {"kill sheet formula.pdf",
     "Level Drop Pulling Remaining Collars Out Of Hole Wet (ft)",
     "(Length of Collars (ft) x Closed End Displacement (bbl/ft)) ÷ Riser or Casing Capacity (bbl/ft)",
     "Calculates the fluid level drop when pulling collars wet.",
     "No example provided in the source text."},
    // 23
    {"kill sheet formula.pdf",
     "Length of Tubulars to Pull Dry Before Overbalance is Lost (ft)",
     "(Overbalance (psi) x [Riser or Casing Capacity (bbl/ft) - Metal Displacement (bbl/ft)]) ÷ (Mud Gradient (psi/ft) x Metal Displacement (bbl/ft))",
     "Calculates how much dry pipe can be pulled before losing hydrostatic overbalance.",
     "No example provided in the source text."},
    // 24
    {"kill sheet formula.pdf",
     "Length of Tubulars to Pull Wet Before Overbalance is Lost (ft)",
     "(Overbalance (psi) x [Riser or Casing Capacity (bbl/ft) - Closed End Displacement (bbl/ft)]) ÷ (Mud Gradient (psi/ft) x Closed End Displacement (bbl/ft))",
     "Calculates how much wet pipe can be pulled before losing hydrostatic overbalance.",
     "No example provided in the source text."},
    // 25
    {"kill sheet formula.pdf",
     "Volume to Bleed Off to Restore BHP to Formation Pressure (bbl)",
     "(Increase in Surface Pressure (psi) x Influx Volume (bbl)) ÷ (Formation Pressure (psi) - Increase in Surface Pressure (psi))",
     "Calculates the volume to bleed to maintain proper bottom hole pressure.",
     "No example provided in the source text."},
    // 26
    {"kill sheet formula.pdf",
     "Slug Volume for a Given Length of Dry Pipe (bbl)",
     "(Length of Dry Pipe (ft) x Pipe Capacity (bbl/ft) x Drilling Mud Density (ppg)) ÷ (Slug Density (ppg) - Drilling Mud Density (ppg))",
     "Calculates the slug volume needed to pull a specific length of dry pipe.",
     "No example provided in the source text."},
    // 27
    {"kill sheet formula.pdf",
     "Pit Gain Due to Slug U-Tubing (bbl)",
     "Slug Volume (bbl) x [(Slug Density (ppg) ÷ Drilling Mud Density (ppg)) - 1]",
     "Calculates the expected pit gain after pumping a heavy slug.",
     "No example provided in the source text."},
    // 28
    {"kill sheet formula.pdf",
     "Riser Margin (ppg)",
     "([Air Gap (ft) + Water Depth (ft)] x Mud Density (ppg) - [Water Depth (ft) x Sea Water Density (ppg)]) ÷ (TVD (ft) - Air Gap (ft) - Water Depth (ft))",
     "Calculates the mud weight increase required if the riser is disconnected.",
     "No example provided in the source text."},
    // 29
    {"kill sheet formula.pdf",
     "Hydrostatic Pressure Loss if Casing Float Fails (psi)",
     "(Mud Density (ppg) x 0.052 x Casing Capacity (bbl/ft) x Unfilled Casing Height (ft)) ÷ (Casing Capacity (bbl/ft) + Annular Capacity (bbl/ft))",
     "Calculates pressure loss if the casing float collar fails.",
     "No example provided in the source text."},
    // 30
    {"Well Control Formulas - Field Units.pdf",
     "Force (lbs)",
     "Pressure (psi) x Diameter^2 (in) x 0.7854",
     "Calculates the force exerted by pressure over a circular area.",
     "No example provided in the source text."},
    // 31
    {"Well Control Formulas - Field Units.pdf",
     "Pressure (psi)",
     "Force (lbs) ÷ Diameter^2 (in) ÷ 0.7854",
     "Calculates the pressure from a given force over a circular area.",
     "No example provided in the source text."},
    // 32
    {"Well Control Formulas - Field Units.pdf",
     "Rectangular Tank Volume (bbls)",
     "(Length (ft) x Width (ft) x Height (ft)) ÷ 5.615",
     "Calculates the total fluid volume in a rectangular tank.",
     "No example provided in the source text."},
    // 33
    {"Well Control Formulas - Field Units.pdf",
     "Rectangular Tank Capacity (bbls/ft)",
     "Length (ft) x Width (ft) x 0.178",
     "Calculates the capacity per foot of a rectangular tank.",
     "No example provided in the source text."},
    // 34
    {"Well Control Formulas - Field Units.pdf",
     "Rectangular Tank Capacity (bbls/in)",
     "Length (ft) x Width (ft) x 0.0148",
     "Calculates the capacity per inch of a rectangular tank.",
     "No example provided in the source text."},
    // 35
    {"Well Control Formulas - Field Units.pdf",
     "Vertical Cylindrical Tank Volume (bbls)",
     "Capacity (bbls/ft) x Height (ft)",
     "Calculates the fluid volume in a vertical cylindrical tank.",
     "No example provided in the source text."},
    // 36
    {"Well Control Formulas - Field Units.pdf",
     "Vertical Cylindrical Tank Capacity (bbls/ft)",
     "Tank diameter^2 ÷ 7.148",
     "Calculates the capacity per foot of a cylindrical tank.",
     "No example provided in the source text."},
    // 37
    {"Well Control Formulas - Field Units.pdf",
     "Tubular Capacity (bbls/ft)",
     "ID^2 ÷ 1029.4",
     "Calculates the internal capacity per foot of a tubular.",
     "No example provided in the source text."},
    // 38
    {"Well Control Formulas - Field Units.pdf",
     "Annular Capacity (bbls/ft)",
     "(D^2 - d^2) ÷ 1029.4",
     "Calculates the capacity per foot of the annulus.",
     "No example provided in the source text."},
    // 39
    {"Well Control Formulas - Field Units.pdf",
     "Height of Fluid in a Pipe or Annulus (ft)",
     "Kick Volume (bbls) ÷ Annular Capacity (bbls/ft) or Pipe Capacity (bbls/ft)",
     "Calculates the physical height a fluid volume occupies.",
     "No example provided in the source text."},
    // 40
    {"Well Control Formulas - Field Units.pdf",
     "New MAASP After Kill (psi)",
     "[Maximum Allowable Mud Weight (ppg) - Kill Mud Weight (ppg)] x 0.052 x Shoe TVD (ft)",
     "Calculates the MAASP after the well has been killed with heavier mud.",
     "No example provided in the source text."},
    // 41
    {"Well Control Formulas - Field Units.pdf",
     "Total Mud Returned by Slug (bbls)",
     "(Slug Weight (ppg) ÷ Mud Weight (ppg)) x Slug Volume (bbls)",
     "Calculates the total mud returned to the pits after a slug balances out.",
     "No example provided in the source text."},
    // 42
    {"Well Control Formulas - Field Units.pdf",
     "Level Drop After Pumping a Slug (ft)",
     "[(Slug Weight (ppg) ÷ Mud Weight (ppg)) - 1] x Slug Volume (bbls) ÷ Drill Pipe Capacity (bbls/ft)",
     "Calculates the fluid level drop inside the drill pipe after pumping a slug.",
     "No example provided in the source text."},
    // 43
    {"Well Control Formulas - Field Units.pdf",
     "Casing (or Choke) Pressure After Subsea Start-Up (psi)",
     "Shut In Casing Pressure (psi) - Choke Line Friction Loss (psi)",
     "Determines expected casing pressure after bringing the pumps up to speed on a subsea BOP.",
     "No example provided in the source text."},
    // 44
    {"Well Control Formulas - Field Units.pdf",
     "Volume to Bleed Due to Gas Migration (bbls)",
     "(Working Pressure to Bleed (psi) ÷ Mud Gradient (psi/ft)) x Annular Capacity (bbls/ft)",
     "Calculates the volume to bleed when using the Volumetric Method.",
     "No example provided in the source text."},
    // 45
    {"Well Control Formulas - Field Units.pdf",
     "Usable Fluid Volume Per Bottle",
     "(Precharge Pressure ÷ Minimum Operating Press) - (Precharge Pressure ÷ Maximum Operating pressure) x Bottle Volume",
     "Calculates the usable fluid volume for accumulator sizing.",
     "No example provided in the source text."},
    // 46
    {"Well Control Formulas - Field Units.pdf",
     "Conversion of API Gravity to Specific Gravity (SG)",
     "141.5 ÷ (°API + 131.5)",
     "Converts API gravity to Specific Gravity.",
     "No example provided in the source text."},
    // 47
    {"Well Control Formulas - Field Units.pdf",
     "Conversion of Specific Gravity (SG) to PPG",
     "8.33 x SG",
     "Converts Specific Gravity to pounds per gallon.",
     "No example provided in the source text."},
    // 48
    {"Well Control Formulas - Field Units.pdf",
     "Kill Fluid Weight (Workover) (ppg)",
     "[SITP (psi) ÷ 0.052 ÷ Top Perfs TVD (ft)] + Original Fluid Weight (ppg)",
     "Calculates the kill fluid weight for a well completion or workover.",
     "No example provided in the source text."},
    // 49
    {"Well Control Formulas - Field Units.pdf",
     "Buoyancy Factor (BF)",
     "(65.4 - Fluid weight (ppg)) ÷ 65.4",
     "Calculates the buoyancy factor of tubulars in fluid.",
     "No example provided in the source text."},
    // 50
    {"Well Control Formulas - Field Units.pdf",
     "Pipe Weight Buoyed - Open Ended Pipe (lbs/ft)",
     "Weight in air (lbs/ft) x Buoyancy Factor",
     "Calculates the buoyed weight of open-ended pipe.",
     "No example provided in the source text."},
    // 51
    {"Well Control Formulas - Field Units.pdf",
     "Buoyed Weight of Tubulars (Closed Ended & No Fluid In Pipe) (lbs/ft)",
     "Weight in air (lbs/ft) - [(Pipe OD^2 (in) x Fluid weight (ppg)) ÷ 24.5]",
     "Calculates the buoyed weight of empty, closed-ended tubulars.",
     "No example provided in the source text."},
    // 52
    {"Well Control Formulas - Field Units.pdf",
     "Buoyed Weight of Tubulars (Different Fluid in Pipe and Annulus) (lbs/ft)",
     "Weight in air (lbs/ft) + [(Pipe ID^2 (in) x Fluid weight in Tbg) ÷ 24.5] - [(Pipe OD^2 (in) x Fluid weight in Annulus) ÷ 24.5]",
     "Calculates the buoyed weight when internal and external fluid densities differ.",
     "No example provided in the source text."},
    // 53
    {"Well Control Formulas - Field Units.pdf",
     "Formation Fracture Pressure (psi)",
     "Formation Fracture Gradient (psi/ft) x Top Perforations TVD (ft)",
     "Calculates the fracture pressure at the top perforations.",
     "No example provided in the source text."},
    // 54
    {"Well Control Formulas - Field Units.pdf",
     "Initial Hydrostatic Pressure (psi)",
     "Formation Pressure (psi) - SITP (psi)",
     "Determines the initial hydrostatic pressure using shut-in tubing pressure.",
     "No example provided in the source text."},
    // 55
    {"Well Control Formulas - Field Units.pdf",
     "Initial Average Fluid Density (ppg)",
     "Initial Hydrostatic Pressure (psi) ÷ Top Perforations TVD (ft) ÷ 0.052",
     "Calculates the average density of the fluid currently in the wellbore.",
     "No example provided in the source text."},
    // 56
    {"Well Control Formulas - Field Units.pdf",
     "Max Initial Surface Pressure (psi)",
     "Formation Fracture Pressure (psi) - Initial Hydrostatic Pressure (psi)",
     "Calculates the maximum surface pressure allowed before bullheading.",
     "No example provided in the source text."},
    // 57
    {"Well Control Formulas - Field Units.pdf",
     "Max Final Surface Pressure (psi)",
     "Formation Fracture Pressure (psi) - (Kill Fluid Weight (ppg) x 0.052 x Top Perforations TVD (ft))",
     "Calculates the maximum surface pressure allowed at the end of bullheading operations.",
     "No example provided in the source text."},
    // 58
    {"Well Control Formulas - Field Units.pdf",
     "Volume to Bullhead (bbls)",
     "Surface Lines (bbls) + Surface to EOT (bbls) + EOT to Top Perfs (bbls) + Top Perfs to Bottom Perfs (bbls)",
     "Calculates the total volume required to execute a bullheading operation.",
     "No example provided in the source text."},
    // 59
    {"Well Control Formulas - Field Units.pdf",
     "Bullhead SPM to Exceed Gas Migration",
     "(Gas Migration Rate (ft/hr) ÷ 60) x Tubing Capacity (bbls/ft) ÷ Pump Output (bbls/stroke)",
     "Calculates the minimum pump speed required to push migrating gas downwards during bullheading.",
     "No example provided in the source text."},
    // 60
    {"Well Control Formulas - Field Units.pdf",
     "Fluid Density to Mix (Brines) (ppg)",
     "Fluid Density at Avg. Temp (ppg) + [(Avg. Temp °F - Surface Temp °F) x Weight Loss (ppg/°F)]",
     "Calculates the required surface mixing density to account for temperature expansion downhole.",
     "No example provided in the source text."},
    // 61
    {"1.pdf",
     "Multiple String Annular Capacity (bbl/ft)",
     "(Casing ID² - (OD Pipe 1² + OD Pipe 2²)) ÷ 1029.4",
     "Calculates the annular capacity when multiple strings of pipe are run inside the same casing.",
     "No example provided in the source text."},
    // 62
    {"1.pdf",
     "Vertical Cylindrical Tanks Capacity (bbl/inch)",
     "(Tank Diameter in ft)² ÷ 85.78",
     "Calculates the fluid capacity per inch of height for a vertical cylindrical tank.",
     "No example provided in the source text."},
    // 63
    {"1.pdf",
     "Horizontal Cylindrical Tanks Volume (bbl)",
     "Length (ft) × [(Tank Diameter in inches)² ÷ 1029.4]",
     "Calculates the total volume of a horizontal cylindrical tank.",
     "No example provided in the source text."},
    // 64
    {"1.pdf",
     "Duplex Pumps (Double Acting) Output (bbl/stk)",
     "0.000162 × [2 × (Liner ID)² - (Rod OD)²] × Stroke (in) × Eff%",
     "Calculates the volumetric output per stroke for a double-acting duplex mud pump.",
     "No example provided in the source text."},
    // 65
    {"1.pdf",
     "Pumping / Spotting / Displacing Time (min)",
     "BBL to Pump ÷ (Output (bbl/stk) × SPM)",
     "Calculates the time in minutes required to pump a specific volume of fluid.",
     "No example provided in the source text."},
    // 66
    {"1.pdf",
     "ECD using Yield Point (MW <= 13 ppg)",
     "MW + [(0.1 × YP) ÷ (Hole Diameter - Pipe OD)]",
     "Estimates Equivalent Circulating Density using Yield Point for mud weights 13 ppg or less.",
     "No example provided in the source text."},
    // 67
    {"1.pdf",
     "ECD using Yield Point (MW > 13 ppg)",
     "MW + [0.1 ÷ (Hole Dia - Pipe OD)] × [YP + ((PV × Velocity) ÷ (300 × (Hole Dia - Pipe OD)))]",
     "Estimates Equivalent Circulating Density using Yield Point and Plastic Viscosity for mud weights over 13 ppg.",
     "No example provided in the source text."},
    // 68
    {"1.pdf",
     "Trip Margin (ppg) Using Yield Point",
     "YP ÷ [11.7 × (Hole Diameter - Pipe OD)]",
     "Calculates the required trip margin density based on the yield point of the drilling mud.",
     "No example provided in the source text."},
    // 69
    {"1.pdf",
     "Depth Slug Falls (ft)",
     "Pit Gain from Slug (bbl) ÷ DP Capacity (bbl/ft)",
     "Calculates how far the fluid level drops inside the drill pipe after a heavy slug is pumped and U-tubes.",
     "No example provided in the source text."},
    // 70
    {"1.pdf",
     "Fluid Gradient from Specific Gravity (psi/ft)",
     "0.433 × Specific Gravity (SG)",
     "Calculates the pressure gradient per foot using the fluid's Specific Gravity.",
     "No example provided in the source text."},
    // 71
    {"1.pdf",
     "Expected Pit Gain with a Gas Kick in WBM (bbl)",
     "4 × √[(Formation Pressure × Original Gain × Annular Capacity) ÷ KWM]",
     "Calculates the expected maximum pit gain for a gas kick in a water-based mud system.",
     "No example provided in the source text."},
    // 72
    {"1.pdf",
     "Expected Surface Pressure from a Gas Kick in WBM (psi)",
     "0.20 × √[(Formation Pressure × Original Gain × KWM) ÷ Surface Annular Capacity]",
     "Estimates the maximum surface pressure from a gas kick in a water-based mud system.",
     "No example provided in the source text."},
    // 73
    {"1.pdf",
     "Kick Tolerance (ppg) with Influx",
     "[(MAMW - MW) × (Shoe Depth ÷ Total Depth)] - [(MW - Kick Density) × (Kick Height ÷ Hole Depth)]",
     "Calculates the remaining kick tolerance density when an influx is already present in the wellbore.",
     "No example provided in the source text."},
    // 74
    {"1.pdf",
     "Gas Migration Distance (TVD ft)",
     "Rise in SICP ÷ (MW × 0.052)",
     "Calculates how far gas has migrated up the wellbore based on the rise in shut-in casing pressure.",
     "No example provided in the source text."},
    // 75
    {"1.pdf",
     "Rate of Gas Migration (TVD ft/min)",
     "Distance of Rise (TVD ft) ÷ Time for Rise (min)",
     "Calculates the speed at which a gas kick is migrating up the wellbore.",
     "No example provided in the source text."},
    // 76
    {"1.pdf",
     "Volumetric Method: Initial Pressure Build Increment (ΔIP)",
     "Safety Margin (psi) + Range (psi)",
     "Calculates the initial pressure build increment when beginning the volumetric well control method.",
     "No example provided in the source text."},
    // 77
    {"1.pdf",
     "Volumetric Method: Hydrostatic Pressure Loss per Barrel (ΔHPL)",
     "(Gradient Mud - 0.104) ÷ Annulus Cap at top of hole",
     "Calculates the hydrostatic pressure lost for every barrel of mud bled off from the upper annulus.",
     "No example provided in the source text."},
    // 78
    {"1.pdf",
     "Simplified Equation for Lubrication (P3)",
     "(P1)² ÷ P2",
     "Calculates the pressure to bleed down to (P3) after pumping lubricating fluid, where P1 is original shut-in pressure and P2 is pressure after pumping.",
     "No example provided in the source text."},
    // 79
    {"2.pdf",
     "Snub Force (lb)",
     "[Wellbore Pressure × (Pipe OD)² × 0.7854] + Friction Force",
     "Calculates the upward force exerted on the pipe during snubbing or stripping operations.",
     "No example provided in the source text."},
    // 80
    {"2.pdf",
     "DP Weight Required for Breakover (lb)",
     "Snub Force (lb) - DC Weight (lb)",
     "Calculates the drill pipe weight needed to reach the breakover point between stripping and snubbing.",
     "No example provided in the source text."},
    // 81
    {"2.pdf",
     "Influx Height Gain from Stripping Into (ft)",
     "[Pipe Length Stripped × (DP Cap + DP Displ)] ÷ Annulus Cap",
     "Calculates how much the influx height increases when pipe is physically stripped into the bubble.",
     "No example provided in the source text."},
    // 82
    {"2.pdf",
     "Mud Volume to Bleed to Maintain Constant Bottom Hole Pressure (bbl)",
     "(Csg Pressure Increment × Annulus Cap) ÷ Mud Gradient",
     "Calculates the exact volume of mud to bleed off to offset a casing pressure increase during stripping.",
     "No example provided in the source text."},
    // 83
    {"2.pdf",
     "Accumulator Fluid Volume Required (Vol_reqd)",
     "S.F. × (CloseVol_annular + CloseVol_bops + OpenVol_hcr)",
     "Calculates the total accumulator fluid volume required, factoring in a safety margin (S.F.).",
     "No example provided in the source text."},
    // 84
    {"2.pdf",
     "Hematite Required for Weight-Up (sacks per 100 bbl)",
     "1,680 × [(KWM - OMW) ÷ (40 - KWM)]",
     "Calculates the number of 100-lb sacks of Hematite needed to weight up 100 bbls of mud.",
     "No example provided in the source text."},
    // 85
    {"2.pdf",
     "Pit Volume Increase per 100 bbl due to Weight-Up with Barite (bbl)",
     "100 × [(KWM - OMW) ÷ (35 - KWM)]",
     "Calculates the exact pit volume gained when adding Barite to weight up the mud.",
     "No example provided in the source text."},
    // 86
    {"2.pdf",
     "Final Mud Weight when Mixing Two Densities (ppg)",
     "[(Vol1 × MW1) + (Vol2 × MW2)] ÷ (Vol1 + Vol2)",
     "Calculates the resulting mud weight when mixing two different volumes and densities.",
     "No example provided in the source text."},
    // 87
    {"2.pdf",
     "Initial Mud Volume Required to Build a Final Volume with Barite (bbl)",
     "Final Vol × [(35 - KWM) ÷ (35 - OMW)]",
     "Calculates the starting volume of mud needed to achieve a specific final volume after Barite is added.",
     "No example provided in the source text."},
    // 88
    {"2.pdf",
     "Sacks of (94 lb) Cement Required",
     "(5.615 × Hole Cap × Length × %Excess) ÷ Yield",
     "Calculates the total sacks of cement required for a job, factoring in hole excess.",
     "No example provided in the source text."},
    // 89
    {"2.pdf",
     "Balanced Plug Column Length (ft)",
     "Plug Vol ÷ (Annulus Cap + DP Cap)",
     "Calculates the height of a balanced cement or barite plug in the wellbore.",
     "No example provided in the source text."},
    // 90
    {"2.pdf",
     "Annular Velocity (ft/min) - Alternative Formula",
     "(24.51 × Pump Rate (gpm)) ÷ (Hole OD² - Pipe OD²)",
     "Calculates annular velocity using pump rate in gallons per minute.",
     "No example provided in the source text."},
    // 91
    {"2.pdf",
     "Hydraulic Horsepower (HHP)",
     "(Q (gpm) × Pump Pressure (psi)) ÷ 1,714",
     "Calculates the hydraulic horsepower generated by the mud pumps.",
     "No example provided in the source text."},
    // 92
    {"2.pdf",
     "Estimating Formula for Differential Sticking (Fdiff)",
     "K × ΔP × Area (where Area = L × 12 × (π × d / 3))",
     "Estimates the force in pounds required to pull free from differential sticking, assuming 1/3 of the pipe circumference is buried.",
     "Given 6-1/4\" DC, ΔP = 200 psi, L = 200 ft permeable zone. Contact area circumference is ~6.5 in. Fdiff = 0.2 × 200 psi × 200 ft × 12 in/ft × 6.5 in = 624,000 lbs."},
    // 93
    {"2.pdf",
     "Free Point Estimate (Length of free pipe in 1000s ft)",
     "1.9635 × Stretch (inches) × [(OD² - ID²) ÷ Pull Increment (1000s lbs)]",
     "Estimates the length of free pipe when the string is stuck by measuring stretch over a pull increment.",
     "5\" DP, 19.5 lb/ft. Initial Pull = 5k lbs, Final Pull = 35k lbs (Pull Increment = 30k). Stretch = 12\". Length = 1.9635 × 12 × [(25 - 18.284) ÷ 30] = 5.27 thousand feet."},
    // 94
    {"2.pdf",
     "Estimating Temperature Drop Across a Choke or Orifice (°F)",
     "[(High Pressure - Low Pressure) ÷ 15] × 1°F",
     "Rule of thumb: temperature drops about 1°F for every 1 atmosphere (15 psi) of pressure drop.",
     "Calculate temperature drop if gas pressure is reduced from 1,000 psi to 500 psi. Tdrop = (1000 - 500) ÷ 15 × 1°F = 33°F temperature drop."},
    // 95
    {"2.pdf",
     "Bit Nozzle Pressure Loss (ΔP)",
     "(Density × Q²) ÷ (10858 × Area²)",
     "Calculates the pressure lost strictly across the bit nozzles.",
     "No example provided in the source text."},
    // 96
    {"3.pdf",
     "Estimating Gas Well Flow Rates (mmscfd)",
     "(24 × (PL + 15) × (Dch)²) ÷ 1000",
     "Estimates the approximate flow rate of a gas well through a blowdown line choke in millions of standard cubic feet per day (mmscfd).",
     "Calculate the estimated flowrate of a gas well, given that tubing pressure (PL) is 3,500 psi, and choke size (Dch) is 1/4 inch. Q = (24 × (3,500 + 15) × (0.25)²) ÷ 1,000 = 5.273 mmscfd."},
    // 97
    {"3.pdf",
     "Area of a Circle (in²)",
     "0.7854 × D²",
     "Calculates the cross-sectional area of a circular opening or tubular where D is the diameter in inches. (or π × D² / 4)",
     "No example provided in the source text."},
    // 98
    {"7.pdf",
     "Barrels to Liters",
     "Barrels × 158.987",
     "Converts US oil barrels to liters.",
     "No example provided in the source text."},
    // 99
    {"7.pdf",
     "Barrels to Cubic Meters",
     "Barrels × 0.15898",
     "Converts US oil barrels to cubic meters.",
     "No example provided in the source text."},
    // 100
    {"7.pdf",
     "Gallons to Liters",
     "Gallons × 3.7854",
     "Converts US gallons to liters.",
     "No example provided in the source text."},
    // 101
    {"7.pdf",
     "Gallons to Cubic Meters",
     "Gallons × 0.0037854",
     "Converts US gallons to cubic meters.",
     "No example provided in the source text."},
    // 102
    {"7.pdf",
     "Pump Output: Barrels/Stroke to Liters/Stroke",
     "Barrels/Stroke × 158.987",
     "Converts mud pump output from barrels per stroke to liters per stroke.",
     "No example provided in the source text."},
    // 103
    {"7.pdf",
     "Pump Output: Barrels/Stroke to Cubic Meters/Stroke",
     "Barrels/Stroke × 0.158987",
     "Converts mud pump output from barrels per stroke to cubic meters per stroke.",
     "No example provided in the source text."},
    // 104
    {"7.pdf",
     "Flow Rate: Barrels/Minute to Liters/Minute",
     "Barrels/Minute × 158.987",
     "Converts circulation rate from barrels per minute (bpm) to liters per minute.",
     "No example provided in the source text."},
    // 105
    {"7.pdf",
     "Flow Rate: Barrels/Minute to Cubic Meters/Minute",
     "Barrels/Minute × 0.158987",
     "Converts circulation rate from barrels per minute (bpm) to cubic meters per minute.",
     "No example provided in the source text."},
    // 106
    {"7.pdf",
     "Flow Rate: Gallons/Minute to Liters/Minute",
     "Gallons/Minute × 3.7854",
     "Converts circulation rate from gallons per minute (gpm) to liters per minute.",
     "No example provided in the source text."},
    // 107
    {"7.pdf",
     "Tubular Capacity: bbl/ft to Liters/Meter (L/M)",
     "Capacity (bbl/ft) × 521.612",
     "Converts drill pipe or annular capacity from barrels per foot to liters per meter.",
     "No example provided in the source text."},
    // 108
    {"7.pdf",
     "Force: Pounds (lbs) to Decanewtons (daN)",
     "Pounds × 0.44482",
     "Converts force from pounds to decanewtons, commonly used in rig hookload measurements.",
     "No example provided in the source text."},
    // 109
    {"7.pdf",
     "Mass: Pounds to Kilograms",
     "Pounds × 0.4536",
     "Converts mass from pounds to kilograms.",
     "No example provided in the source text."},
    // 110
    {"7.pdf",
     "Tubular Weight: lbs/ft to Kg/M",
     "Weight (lbs/ft) × 1.4882",
     "Converts tubular linear weight from pounds per foot to kilograms per meter.",
     "No example provided in the source text."},
    // 111
    {"7.pdf",
     "Chemical Density: Pounds per Barrel to Kg/M³",
     "Pounds per Barrel × 2.85307",
     "Converts mud additive concentrations from pounds per barrel (ppb) to kilograms per cubic meter.",
     "No example provided in the source text."},
};
}  // namespace

const std::vector<DrillingFormula>& drillingFormulaTable() {
  static const std::vector<DrillingFormula> table = [] {
    std::vector<DrillingFormula> t;
    t.reserve(std::size(kRows));
    for (const Row& r : kRows)
      t.push_back({QString::fromUtf8(r.source), QString::fromUtf8(r.title), QString::fromUtf8(r.expression),
                   QString::fromUtf8(r.description), QString::fromUtf8(r.example)});
    return t;
  }();
  return table;
}
