/*
 * Turns the fixed English names of unit categories, units and hand tools into texts in the user's
 * language. Categories and units are looked up by their English name in hash tables that pair it
 * with a function for the text, while tools are chosen by a switch over HandToolKind. Both ways
 * end in an English or built-in text when no translation applies, so a caller gets a text in
 * either case. The tables are built on first use and hold functions instead of finished texts, so
 * one table serves whichever AppLocalizations object is passed in.
 */
#include "features/conversions/models/unit_names.h"

#include "features/conversions/models/tool_equivalence.h"
#include "features/conversions/models/unit_category.h"
#include "l10n/converter_tools_texts.h"
#include "l10n/converter_units_texts.h"

#include <QHash>

namespace {

using Text = l10n::Text;

// Looks up the exact English text, including case, spaces and signs such as ², and calls the
// function found with l. A name without an entry is returned unchanged, so a missing translation
// shows up as English on the screen and not as an error.
QString shown(const AppLocalizations& l, const QHash<QString, Text>& texts, const QString& english) {
  const auto it = texts.constFind(english);
  // The stored value is a function, and calling it here, at each request, is what lets the
  // language change while the static tables stay as they are.
  return it == texts.constEnd() ? english : (it.value())(l);
}

}  // namespace

// Covers the sixteen names that build() in unit_category.cpp gives its categories. The keys repeat
// those names letter by letter, so a category renamed there must be renamed here as well, or it
// quietly loses its translation.
QString shownCategoryName(const AppLocalizations& l, const UnitCategory& category) {
  static const QHash<QString, Text> texts{
      {QStringLiteral("Depth / Length"), l10n::text<&ConverterUnitsTexts::cvCatDepthLength>},
      {QStringLiteral("Pressure"), l10n::text<&ConverterUnitsTexts::cvCatPressure>},
      {QStringLiteral("Mud Weight (Density)"), l10n::text<&ConverterUnitsTexts::cvCatMudWeight>},
      {QStringLiteral("Circulation Rate"), l10n::text<&ConverterUnitsTexts::cvCatCirculationRate>},
      {QStringLiteral("Volumes"), l10n::text<&ConverterUnitsTexts::cvCatVolumes>},
      {QStringLiteral("Weight / Hookload / Force"), l10n::text<&ConverterUnitsTexts::cvCatWeightForce>},
      {QStringLiteral("Yield Point"), l10n::text<&ConverterUnitsTexts::cvCatYieldPoint>},
      {QStringLiteral("Torque"), l10n::text<&ConverterUnitsTexts::cvCatTorque>},
      {QStringLiteral("Gas Flow Rate"), l10n::text<&ConverterUnitsTexts::cvCatGasFlowRate>},
      {QStringLiteral("Rate of Penetration (ROP)"), l10n::text<&ConverterUnitsTexts::cvCatRop>},
      {QStringLiteral("Tubular Weight"), l10n::text<&ConverterUnitsTexts::cvCatTubularWeight>},
      {QStringLiteral("Tubular Capacity"), l10n::text<&ConverterUnitsTexts::cvCatTubularCapacity>},
      {QStringLiteral("Chemical Additives"), l10n::text<&ConverterUnitsTexts::cvCatChemicalAdditives>},
      {QStringLiteral("Temperature"), l10n::text<&ConverterUnitsTexts::cvCatTemperature>},
      {QStringLiteral("Dogleg Severity"), l10n::text<&ConverterUnitsTexts::cvCatDoglegSeverity>},
      {QStringLiteral("Cement Yield"), l10n::text<&ConverterUnitsTexts::cvCatCementYield>},
  };
  // The name serves as both key and fallback. The result is for display only: findUnitConversion
  // compares with the English names and symbols in the unit table, not with translated ones.
  return shown(l, texts, category.name);
}

// The name alone is the key, without the category. "kilograms/m³" therefore has one text for both
// Mud Weight and Chemical Additives, and units that need different texts must have different
// names, as "pascals" and "Pascals" do.
QString shownUnitName(const AppLocalizations& l, const Unit& unit) {
  // Six unit names have no entry and are shown as they stand in the unit table: "psi", "bar",
  // "lbs/100 ft²", "kgf/m²", "mmscfd" and "scfd". The spaces in keys such as "degrees / 30 m"
  // count, since no normalizing takes place before the lookup.
  static const QHash<QString, Text> texts{
      {QStringLiteral("meters"), l10n::text<&ConverterUnitsTexts::cvUnitMeters>},
      {QStringLiteral("feet"), l10n::text<&ConverterUnitsTexts::cvUnitFeet>},
      {QStringLiteral("inches"), l10n::text<&ConverterUnitsTexts::cvUnitInches>},
      {QStringLiteral("inches (1/16)"), l10n::text<&ConverterUnitsTexts::cvUnitInches16>},
      {QStringLiteral("inches (1/32)"), l10n::text<&ConverterUnitsTexts::cvUnitInches32>},
      {QStringLiteral("ft + in (1/16)"), l10n::text<&ConverterUnitsTexts::cvUnitFeetInches16>},
      {QStringLiteral("ft + in (1/32)"), l10n::text<&ConverterUnitsTexts::cvUnitFeetInches32>},
      {QStringLiteral("centimeters"), l10n::text<&ConverterUnitsTexts::cvUnitCentimeters>},
      {QStringLiteral("millimeters"), l10n::text<&ConverterUnitsTexts::cvUnitMillimeters>},
      {QStringLiteral("kilometers"), l10n::text<&ConverterUnitsTexts::cvUnitKilometers>},
      {QStringLiteral("miles"), l10n::text<&ConverterUnitsTexts::cvUnitMiles>},
      {QStringLiteral("kilopascals"), l10n::text<&ConverterUnitsTexts::cvUnitKilopascals>},
      {QStringLiteral("megapascals"), l10n::text<&ConverterUnitsTexts::cvUnitMegapascals>},
      {QStringLiteral("atmospheres"), l10n::text<&ConverterUnitsTexts::cvUnitAtmospheres>},
      {QStringLiteral("kilograms/cm²"), l10n::text<&ConverterUnitsTexts::cvUnitKgCm2>},
      {QStringLiteral("pascals"), l10n::text<&ConverterUnitsTexts::cvUnitPascals>},
      {QStringLiteral("pounds/gallon"), l10n::text<&ConverterUnitsTexts::cvUnitPoundsGallon>},
      {QStringLiteral("specific gravity"), l10n::text<&ConverterUnitsTexts::cvUnitSpecificGravity>},
      {QStringLiteral("kilograms/m³"), l10n::text<&ConverterUnitsTexts::cvUnitKgM3>},
      {QStringLiteral("pounds/cubic foot"), l10n::text<&ConverterUnitsTexts::cvUnitPoundsCubicFoot>},
      {QStringLiteral("grams/cm³"), l10n::text<&ConverterUnitsTexts::cvUnitGramsCm3>},
      {QStringLiteral("gallons/minute"), l10n::text<&ConverterUnitsTexts::cvUnitGallonsMinute>},
      {QStringLiteral("liters/minute"), l10n::text<&ConverterUnitsTexts::cvUnitLitersMinute>},
      {QStringLiteral("cubic meters/minute"), l10n::text<&ConverterUnitsTexts::cvUnitCubicMetersMinute>},
      {QStringLiteral("liters/second"), l10n::text<&ConverterUnitsTexts::cvUnitLitersSecond>},
      {QStringLiteral("barrels/minute"), l10n::text<&ConverterUnitsTexts::cvUnitBarrelsMinute>},
      {QStringLiteral("barrels"), l10n::text<&ConverterUnitsTexts::cvUnitBarrels>},
      {QStringLiteral("cubic meters"), l10n::text<&ConverterUnitsTexts::cvUnitCubicMeters>},
      {QStringLiteral("liters"), l10n::text<&ConverterUnitsTexts::cvUnitLiters>},
      {QStringLiteral("gallons"), l10n::text<&ConverterUnitsTexts::cvUnitGallons>},
      {QStringLiteral("cubic feet"), l10n::text<&ConverterUnitsTexts::cvUnitCubicFeet>},
      {QStringLiteral("pounds"), l10n::text<&ConverterUnitsTexts::cvUnitPounds>},
      {QStringLiteral("kips (1000 lbs)"), l10n::text<&ConverterUnitsTexts::cvUnitKips>},
      {QStringLiteral("Tonnes"), l10n::text<&ConverterUnitsTexts::cvUnitTonnes>},
      {QStringLiteral("decanewtons"), l10n::text<&ConverterUnitsTexts::cvUnitDecanewtons>},
      {QStringLiteral("kilonewtons"), l10n::text<&ConverterUnitsTexts::cvUnitKilonewtons>},
      {QStringLiteral("kilograms"), l10n::text<&ConverterUnitsTexts::cvUnitKilograms>},
      {QStringLiteral("Pascals"), l10n::text<&ConverterUnitsTexts::cvUnitPascalsCapital>},
      {QStringLiteral("foot-pounds"), l10n::text<&ConverterUnitsTexts::cvUnitFootPounds>},
      {QStringLiteral("Newton-meters"), l10n::text<&ConverterUnitsTexts::cvUnitNewtonMeters>},
      {QStringLiteral("kilonewton-meters"), l10n::text<&ConverterUnitsTexts::cvUnitKilonewtonMeters>},
      {QStringLiteral("decanewton-meters"), l10n::text<&ConverterUnitsTexts::cvUnitDecanewtonMeters>},
      {QStringLiteral("cubic meters/day"), l10n::text<&ConverterUnitsTexts::cvUnitCubicMetersDay>},
      {QStringLiteral("thousands of m³/day"), l10n::text<&ConverterUnitsTexts::cvUnitThousandCubicMetersDay>},
      {QStringLiteral("feet/hour"), l10n::text<&ConverterUnitsTexts::cvUnitFeetHour>},
      {QStringLiteral("meters/hour"), l10n::text<&ConverterUnitsTexts::cvUnitMetersHour>},
      {QStringLiteral("pounds/foot"), l10n::text<&ConverterUnitsTexts::cvUnitPoundsFoot>},
      {QStringLiteral("kilograms/meter"), l10n::text<&ConverterUnitsTexts::cvUnitKilogramsMeter>},
      {QStringLiteral("barrels/foot"), l10n::text<&ConverterUnitsTexts::cvUnitBarrelsFoot>},
      {QStringLiteral("liters/meter"), l10n::text<&ConverterUnitsTexts::cvUnitLitersMeter>},
      {QStringLiteral("gallons/foot"), l10n::text<&ConverterUnitsTexts::cvUnitGallonsFoot>},
      {QStringLiteral("pounds/barrel"), l10n::text<&ConverterUnitsTexts::cvUnitPoundsBarrel>},
      {QStringLiteral("Fahrenheit"), l10n::text<&ConverterUnitsTexts::cvUnitFahrenheit>},
      {QStringLiteral("Celsius"), l10n::text<&ConverterUnitsTexts::cvUnitCelsius>},
      {QStringLiteral("Kelvin"), l10n::text<&ConverterUnitsTexts::cvUnitKelvin>},
      {QStringLiteral("degrees / 100 ft"), l10n::text<&ConverterUnitsTexts::cvUnitDegrees100ft>},
      {QStringLiteral("degrees / 30 m"), l10n::text<&ConverterUnitsTexts::cvUnitDegrees30m>},
      {QStringLiteral("degrees / 10 m"), l10n::text<&ConverterUnitsTexts::cvUnitDegrees10m>},
      {QStringLiteral("cubic feet / sack"), l10n::text<&ConverterUnitsTexts::cvUnitCubicFeetSack>},
      {QStringLiteral("liters / sack"), l10n::text<&ConverterUnitsTexts::cvUnitLitersSack>},
      {QStringLiteral("cubic meters / tonne"), l10n::text<&ConverterUnitsTexts::cvUnitCubicMetersTonne>},
  };
  // Only the name is translated. The unit's symbol and example are not touched here, and a caller
  // that shows them reads them from the Unit itself.
  return shown(l, texts, unit.name);
}

// Tools are identified by their enum value, so unlike units they do not depend on the spelling of
// an English name. Changing the title in handtoolkind::title does not affect the translated titles
// given here.
QString shownToolTitle(const AppLocalizations& l, HandToolKind kind) {
  // There is no default branch, so a compiler that checks switches over enums can point out a new
  // HandToolKind that has no case yet. Adding a default would silence that.
  switch (kind) {
    case HandToolKind::combinationSpanner: return converterToolsTexts(l).cvtToolCombination();
    case HandToolKind::openEndSpanner: return converterToolsTexts(l).cvtToolOpenEnd();
    case HandToolKind::ringSpanner: return converterToolsTexts(l).cvtToolRing();
    case HandToolKind::ratchetingSpanner: return converterToolsTexts(l).cvtToolRatcheting();
    case HandToolKind::sixPointSocket: return converterToolsTexts(l).cvtToolSixPoint();
    case HandToolKind::twelvePointSocket: return converterToolsTexts(l).cvtToolTwelvePoint();
    case HandToolKind::crowfootWrench: return converterToolsTexts(l).cvtToolCrowfoot();
    // The hammer wrench takes its title from cvtHammerWrench, a text named outside the cvtTool
    // pattern of the other kinds, so a search for that prefix misses it.
    case HandToolKind::hammerWrench: return converterToolsTexts(l).cvtHammerWrench();
  }
  // The cases above cover the eight enumerators, so this is reached only by a value outside them,
  // such as one cast from an integer. It also gives the function a return value on that path.
  return handtoolkind::title(kind);
}

// Pairs with shownToolTitle: a new tool kind needs a case in both functions, or its title and
// description can come from different sources and appear in different languages.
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
  // The same last resort as for titles, this time with the built-in description. A new kind
  // without a case above would also end here.
  return handtoolkind::description(kind);
}
