/*
 * Turns stored tally numbers into display text and typed text back into stored numbers. Display
 * multiplies by a factor chosen from the app's current units and then rounds; parsing divides by
 * the same factor, so the two directions must change together. From the settings it holds, it uses
 * the decimals and the fraction choice, while units come from UnitsController on each call. A
 * missing value shows as empty text, and unusable text parses to none.
 */
#include "features/tallies/models/tally_format.h"

#include "core/units/unit_text.h"
#include "core/units/units_controller.h"
#include "core/utils/number_parser.h"
#include "core/utils/size_text.h"

#include <algorithm>
#include <cmath>

bool TallyFormat::metres() { return UnitsController::instance().unitFor(UnitKind::length).id == QLatin1String("m"); }
bool TallyFormat::millimetres() {
  return UnitsController::instance().unitFor(UnitKind::size).id == QLatin1String("mm");
}
// This one choice governs both weight per length and total weight, so kg/m also switches totals to
// kg.
bool TallyFormat::kgPerM() {
  return UnitsController::instance().unitFor(UnitKind::pipeWeight).id == QLatin1String("kg_m");
}
// Starts from default settings because withAppUnits overwrites the mud unit anyway; the mud unit
// in settings_ plays no part.
MudUnit TallyFormat::mudChoice() {
  // The same choice the settings take from the app's units.
  TallySettings s;
  return s.withAppUnits().mudUnit;
}

QString TallyFormat::fixed(double value, int decimals) { return UnitFormat::fixed(std::max(0, decimals), value); }

QString TallyFormat::grouped(double value) {
  if (!std::isfinite(value)) return UnitFormat::cut(0, value);
  // Rounding the absolute value keeps the sign out of the digits while the commas go in.
  const double r = std::round(std::fabs(value));  // halves away from zero
  QString digits = QString::number(r, 'f', 0);
  // Works from the right, so an insertion never shifts the positions still to come: 1234567.5
  // rounds to 1234568, gets a comma at 4, then at 1, and becomes 1,234,568.
  for (int i = digits.size() - 3; i > 0; i -= 3) digits.insert(i, QLatin1Char(','));
  // The test on r keeps -0.4 from showing as "-0".
  if (value < 0 && r != 0) digits.prepend(QLatin1Char('-'));
  return digits;
}

QString TallyFormat::length(std::optional<double> ft, std::optional<int> decimals) const {
  if (!ft) return {};
  // A count passed by the caller wins over the settings; either is held to 0 to 4, so 7 gives four
  // decimals.
  const int d = std::clamp(decimals.value_or(settings_.decimals), 0, 4);
  return fixed(metres() ? *ft * kFtToM : *ft, d);
}

QString TallyFormat::lengthWithUnit(std::optional<double> ft, std::optional<int> decimals) const {
  if (!ft) return {};
  return length(ft, decimals) + QLatin1Char(' ') + lengthUnit();
}

QString TallyFormat::size(std::optional<double> inches) const {
  if (!inches) return {};
  // Millimetres come first, so the fraction choice has an effect in inches alone: 4.5 in shows as
  // 114.3 in millimetres.
  if (millimetres()) return fixed(*inches * kInToMm, 1);
  // A size that SizeText cannot give as a fraction falls through to the decimal form.
  if (settings_.fractions)
    if (auto f = SizeText::fraction(*inches)) return *f;
  return UnitFormat::trimZeros(QString::number(*inches, 'f', 3));
}

QString TallyFormat::weightPerFt(std::optional<double> v) const {
  if (!v) return {};
  return fixed(kgPerM() ? *v * kLbFtToKgM : *v, 2);
}

QString TallyFormat::weight(std::optional<double> lb) const {
  if (!lb) return {};
  return grouped(kgPerM() ? *lb * kLbToKg : *lb);
}

QString TallyFormat::volume(std::optional<double> bbl) const {
  if (!bbl) return {};
  const AppUnit unit = UnitsController::instance().unitFor(UnitKind::volume);
  // Volume has no factor here: the unit object converts from barrels itself.
  return fixed(unit.fromBase(*bbl), UnitFormat::decimalsFor(unit, 2));
}

// Each unit has its own number of decimals: 10 ppg shows as 10.00, 74.8 pcf, 1.198 SG or 1198
// kg/m³.
QString TallyFormat::mud(std::optional<double> ppg) const {
  if (!ppg) return {};
  switch (mudChoice()) {
    case MudUnit::ppg: return fixed(*ppg, 2);
    case MudUnit::pcf: return fixed(*ppg * kPpgToPcf, 1);
    case MudUnit::sg: return fixed(*ppg * kPpgToSg, 3);
    case MudUnit::kgPerM3: return fixed(*ppg * kPpgToKgM3, 0);
  }
  return {};
}

QString TallyFormat::lengthUnit() const { return metres() ? QStringLiteral("m") : QStringLiteral("ft"); }
QString TallyFormat::sizeUnit() const { return millimetres() ? QStringLiteral("mm") : QStringLiteral("in"); }
QString TallyFormat::weightPerFtUnit() const { return kgPerM() ? QStringLiteral("kg/m") : QStringLiteral("lb/ft"); }
QString TallyFormat::weightUnit() const { return kgPerM() ? QStringLiteral("kg") : QStringLiteral("lb"); }
QString TallyFormat::volumeUnit() const { return UnitsController::instance().unitFor(UnitKind::volume).symbol; }
QString TallyFormat::mudUnit() const {
  switch (mudChoice()) {
    case MudUnit::ppg: return QStringLiteral("ppg");
    case MudUnit::pcf: return QStringLiteral("pcf");
    case MudUnit::sg: return QStringLiteral("SG");
    case MudUnit::kgPerM3: return QStringLiteral("kg/m\u00B3");
  }
  return {};
}

std::optional<double> TallyFormat::parseNumber(const QString& text, bool compact) {
  const auto v = NumberParser::parse(text, compact);
  // "1e999" reads as infinity; no typed field may put that into a tally.
  if (!v || !std::isfinite(*v)) return std::nullopt;
  return v;
}

namespace {
// Undoes a display factor. The second finite check is needed because dividing by a factor below 1
// can overflow: 1e308 typed in metres would pass parseNumber and become infinite in feet.
std::optional<double> over(std::optional<double> v, double factor) {
  if (!v) return std::nullopt;
  const double r = *v / factor;
  if (!std::isfinite(r)) return std::nullopt;
  return r;
}
}  // namespace

// With metres shown, 9.6012 is divided by 0.3048 and stored as 31.5 ft; with feet the factor is 1.
std::optional<double> TallyFormat::parseLength(const QString& text, bool compact) const {
  return over(parseNumber(text, compact), metres() ? kFtToM : 1.0);
}
std::optional<double> TallyFormat::parseSize(const QString& text) const {
  return over(parseNumber(text), millimetres() ? kInToMm : 1.0);
}
std::optional<double> TallyFormat::parseWeightPerFt(const QString& text) const {
  return over(parseNumber(text), kgPerM() ? kLbFtToKgM : 1.0);
}
// The factors must pair with those in mud(), or a value would change when it is shown and typed
// back.
std::optional<double> TallyFormat::parseMud(const QString& text) const {
  double f = 1.0;
  switch (mudChoice()) {
    case MudUnit::ppg: break;
    case MudUnit::pcf: f = kPpgToPcf; break;
    case MudUnit::sg: f = kPpgToSg; break;
    case MudUnit::kgPerM3: f = kPpgToKgM3; break;
  }
  return over(parseNumber(text), f);
}
