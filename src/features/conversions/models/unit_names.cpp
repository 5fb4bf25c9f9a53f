#include "features/conversions/models/unit_names.h"

#include "features/conversions/models/tool_equivalence.h"
#include "features/conversions/models/unit_category.h"
#include "l10n/app_localizations.h"

#include <QHash>

namespace {

using Text = QString (AppLocalizations::*)() const;

QString shown(const AppLocalizations& l, const QHash<QString, Text>& texts, const QString& english) {
  const auto it = texts.constFind(english);
  return it == texts.constEnd() ? english : (l.*(it.value()))();
}

}  // namespace

QString shownCategoryName(const AppLocalizations& l, const UnitCategory& category) {
  static const QHash<QString, Text> texts{
      {QStringLiteral("Depth / Length"), &AppLocalizations::cvCatDepthLength},
      {QStringLiteral("Pressure"), &AppLocalizations::cvCatPressure},
      {QStringLiteral("Mud Weight (Density)"), &AppLocalizations::cvCatMudWeight},
      {QStringLiteral("Circulation Rate"), &AppLocalizations::cvCatCirculationRate},
      {QStringLiteral("Volumes"), &AppLocalizations::cvCatVolumes},
      {QStringLiteral("Weight / Hookload / Force"), &AppLocalizations::cvCatWeightForce},
      {QStringLiteral("Yield Point"), &AppLocalizations::cvCatYieldPoint},
      {QStringLiteral("Torque"), &AppLocalizations::cvCatTorque},
      {QStringLiteral("Gas Flow Rate"), &AppLocalizations::cvCatGasFlowRate},
      {QStringLiteral("Rate of Penetration (ROP)"), &AppLocalizations::cvCatRop},
      {QStringLiteral("Tubular Weight"), &AppLocalizations::cvCatTubularWeight},
      {QStringLiteral("Tubular Capacity"), &AppLocalizations::cvCatTubularCapacity},
      {QStringLiteral("Chemical Additives"), &AppLocalizations::cvCatChemicalAdditives},
      {QStringLiteral("Temperature"), &AppLocalizations::cvCatTemperature},
      {QStringLiteral("Dogleg Severity"), &AppLocalizations::cvCatDoglegSeverity},
      {QStringLiteral("Cement Yield"), &AppLocalizations::cvCatCementYield},
  };
  return shown(l, texts, category.name);
}

QString shownUnitName(const AppLocalizations& l, const Unit& unit) {
  static const QHash<QString, Text> texts{
      {QStringLiteral("meters"), &AppLocalizations::cvUnitMeters},
      {QStringLiteral("feet"), &AppLocalizations::cvUnitFeet},
      {QStringLiteral("inches"), &AppLocalizations::cvUnitInches},
      {QStringLiteral("inches (1/16)"), &AppLocalizations::cvUnitInches16},
      {QStringLiteral("inches (1/32)"), &AppLocalizations::cvUnitInches32},
      {QStringLiteral("ft + in (1/16)"), &AppLocalizations::cvUnitFeetInches16},
      {QStringLiteral("ft + in (1/32)"), &AppLocalizations::cvUnitFeetInches32},
      {QStringLiteral("centimeters"), &AppLocalizations::cvUnitCentimeters},
      {QStringLiteral("millimeters"), &AppLocalizations::cvUnitMillimeters},
      {QStringLiteral("kilometers"), &AppLocalizations::cvUnitKilometers},
      {QStringLiteral("miles"), &AppLocalizations::cvUnitMiles},
      {QStringLiteral("kilopascals"), &AppLocalizations::cvUnitKilopascals},
      {QStringLiteral("megapascals"), &AppLocalizations::cvUnitMegapascals},
      {QStringLiteral("atmospheres"), &AppLocalizations::cvUnitAtmospheres},
      {QStringLiteral("kilograms/cm²"), &AppLocalizations::cvUnitKgCm2},
      {QStringLiteral("pascals"), &AppLocalizations::cvUnitPascals},
      {QStringLiteral("pounds/gallon"), &AppLocalizations::cvUnitPoundsGallon},
      {QStringLiteral("specific gravity"), &AppLocalizations::cvUnitSpecificGravity},
      {QStringLiteral("kilograms/m³"), &AppLocalizations::cvUnitKgM3},
      {QStringLiteral("pounds/cubic foot"), &AppLocalizations::cvUnitPoundsCubicFoot},
      {QStringLiteral("grams/cm³"), &AppLocalizations::cvUnitGramsCm3},
      {QStringLiteral("gallons/minute"), &AppLocalizations::cvUnitGallonsMinute},
      {QStringLiteral("liters/minute"), &AppLocalizations::cvUnitLitersMinute},
      {QStringLiteral("cubic meters/minute"), &AppLocalizations::cvUnitCubicMetersMinute},
      {QStringLiteral("liters/second"), &AppLocalizations::cvUnitLitersSecond},
      {QStringLiteral("barrels/minute"), &AppLocalizations::cvUnitBarrelsMinute},
      {QStringLiteral("barrels"), &AppLocalizations::cvUnitBarrels},
      {QStringLiteral("cubic meters"), &AppLocalizations::cvUnitCubicMeters},
      {QStringLiteral("liters"), &AppLocalizations::cvUnitLiters},
      {QStringLiteral("gallons"), &AppLocalizations::cvUnitGallons},
      {QStringLiteral("cubic feet"), &AppLocalizations::cvUnitCubicFeet},
      {QStringLiteral("pounds"), &AppLocalizations::cvUnitPounds},
      {QStringLiteral("kips (1000 lbs)"), &AppLocalizations::cvUnitKips},
      {QStringLiteral("Tonnes"), &AppLocalizations::cvUnitTonnes},
      {QStringLiteral("decanewtons"), &AppLocalizations::cvUnitDecanewtons},
      {QStringLiteral("kilonewtons"), &AppLocalizations::cvUnitKilonewtons},
      {QStringLiteral("kilograms"), &AppLocalizations::cvUnitKilograms},
      {QStringLiteral("Pascals"), &AppLocalizations::cvUnitPascalsCapital},
      {QStringLiteral("foot-pounds"), &AppLocalizations::cvUnitFootPounds},
      {QStringLiteral("Newton-meters"), &AppLocalizations::cvUnitNewtonMeters},
      {QStringLiteral("kilonewton-meters"), &AppLocalizations::cvUnitKilonewtonMeters},
      {QStringLiteral("decanewton-meters"), &AppLocalizations::cvUnitDecanewtonMeters},
      {QStringLiteral("cubic meters/day"), &AppLocalizations::cvUnitCubicMetersDay},
      {QStringLiteral("thousands of m³/day"), &AppLocalizations::cvUnitThousandCubicMetersDay},
      {QStringLiteral("feet/hour"), &AppLocalizations::cvUnitFeetHour},
      {QStringLiteral("meters/hour"), &AppLocalizations::cvUnitMetersHour},
      {QStringLiteral("pounds/foot"), &AppLocalizations::cvUnitPoundsFoot},
      {QStringLiteral("kilograms/meter"), &AppLocalizations::cvUnitKilogramsMeter},
      {QStringLiteral("barrels/foot"), &AppLocalizations::cvUnitBarrelsFoot},
      {QStringLiteral("liters/meter"), &AppLocalizations::cvUnitLitersMeter},
      {QStringLiteral("gallons/foot"), &AppLocalizations::cvUnitGallonsFoot},
      {QStringLiteral("pounds/barrel"), &AppLocalizations::cvUnitPoundsBarrel},
      {QStringLiteral("Fahrenheit"), &AppLocalizations::cvUnitFahrenheit},
      {QStringLiteral("Celsius"), &AppLocalizations::cvUnitCelsius},
      {QStringLiteral("Kelvin"), &AppLocalizations::cvUnitKelvin},
      {QStringLiteral("degrees / 100 ft"), &AppLocalizations::cvUnitDegrees100ft},
      {QStringLiteral("degrees / 30 m"), &AppLocalizations::cvUnitDegrees30m},
      {QStringLiteral("degrees / 10 m"), &AppLocalizations::cvUnitDegrees10m},
      {QStringLiteral("cubic feet / sack"), &AppLocalizations::cvUnitCubicFeetSack},
      {QStringLiteral("liters / sack"), &AppLocalizations::cvUnitLitersSack},
      {QStringLiteral("cubic meters / tonne"), &AppLocalizations::cvUnitCubicMetersTonne},
  };
  return shown(l, texts, unit.name);
}

QString shownToolTitle(const AppLocalizations& l, HandToolKind kind) {
  switch (kind) {
    case HandToolKind::combinationSpanner: return converterToolsTexts(l).cvtToolCombination();
    case HandToolKind::openEndSpanner: return converterToolsTexts(l).cvtToolOpenEnd();
    case HandToolKind::ringSpanner: return converterToolsTexts(l).cvtToolRing();
    case HandToolKind::ratchetingSpanner: return converterToolsTexts(l).cvtToolRatcheting();
    case HandToolKind::sixPointSocket: return converterToolsTexts(l).cvtToolSixPoint();
    case HandToolKind::twelvePointSocket: return converterToolsTexts(l).cvtToolTwelvePoint();
    case HandToolKind::crowfootWrench: return converterToolsTexts(l).cvtToolCrowfoot();
    case HandToolKind::hammerWrench: return converterToolsTexts(l).cvtHammerWrench();
  }
  return handtoolkind::title(kind);
}

QString shownToolDescription(const AppLocalizations& l, HandToolKind kind) {
  switch (kind) {
    case HandToolKind::combinationSpanner: return converterToolsTexts(l).cvtDescCombination();
    case HandToolKind::openEndSpanner: return converterToolsTexts(l).cvtDescOpenEnd();
    case HandToolKind::ringSpanner: return converterToolsTexts(l).cvtDescRing();
    case HandToolKind::ratchetingSpanner: return converterToolsTexts(l).cvtDescRatcheting();
    case HandToolKind::sixPointSocket: return converterToolsTexts(l).cvtDescSixPoint();
    case HandToolKind::twelvePointSocket: return converterToolsTexts(l).cvtDescTwelvePoint();
    case HandToolKind::crowfootWrench: return converterToolsTexts(l).cvtDescCrowfoot();
    case HandToolKind::hammerWrench: return converterToolsTexts(l).cvtDescHammer();
  }
  return handtoolkind::description(kind);
}
