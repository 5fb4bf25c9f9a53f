/*
 * Converts between the text a user types or reads and the text kept in base units, and rounds
 * figures for display. Typed text goes through toStored, where a unit mark in the text outranks
 * the unit in force; readStored turns kept text into a number, and toShown brings it back into the
 * user's unit. UnitFormat decides decimals and builds digits, while UnitRound rounds a value in
 * the shown unit and returns it in the base unit. UnitTextController holds one field's shown text
 * and converts it on demand. The unit in force is asked from UnitsController at each call, so
 * results must be built again after a change of units.
 */
#include "core/units/unit_text.h"

#include "core/units/units_controller.h"
#include "core/utils/number_parser.h"
#include "core/utils/size_text.h"

#include <QRegularExpression>
#include <cmath>

namespace {

// True for "-0" and "-0.00", false for "-0.01", where a digit other than zero follows.
bool isNegativeZero(const QString& t) {
  if (!t.startsWith(QLatin1String("-0"))) return false;
  for (int i = 2; i < t.size(); ++i)
    if (t[i] != QLatin1Char('0') && !(i == 2 && t[i] == QLatin1Char('.'))) return false;
  return t.size() == 2 || t[2] == QLatin1Char('.');
}

// A negative count of decimals is taken as 0.
QString plainFixed(double x, int d) { return QString::number(x, 'f', std::max(0, d)); }

// Splits "1524 m" into "1524" and "m". The mark may not begin with a point, comma, slash or
// hyphen, so these are not mistaken for a unit when they trail a number.
const QRegularExpression& markPattern() {
  static const QRegularExpression re(QStringLiteral("^\\s*(.*?\\d)\\s*([^\\d\\s.,/-][^\\d]*)$"),
                                     QRegularExpression::DotMatchesEverythingOption);
  return re;
}

// Matches the last pair of brackets, and only when nothing but spaces follows it.
const QRegularExpression& bracketPattern() {
  static const QRegularExpression re(QStringLiteral("\\(([^()]*)\\)\\s*$"));
  return re;
}

// Also accepts a depth reference after the unit, as in "(ft TVD)", and captures it apart with its
// leading space so that it can be put back.
const QRegularExpression& anyBracketPattern() {
  static const QRegularExpression re(QStringLiteral("\\((\\S+)( MD| TVD)?\\)\\s*$"));
  return re;
}

// The trailing mark of a typed text and the number text before it, or none.
std::optional<std::pair<QString, QString>> splitMark(const QString& typed) {
  QString text = NumberParser::normalizeDigits(typed);
  // The fraction signs are digits to the number reader ("4½ in" is 4 1/2 inches), so they
  // belong to the number, never to the mark.
  text.replace(QChar(0x00BD), QLatin1String(" 1/2"));
  text.replace(QChar(0x00BC), QLatin1String(" 1/4"));
  text.replace(QChar(0x00BE), QLatin1String(" 3/4"));
  // A mark holds no digit, so a text that ends in a digit has none (most entries).
  if (text.isEmpty() || (text.back() >= QLatin1Char('0') && text.back() <= QLatin1Char('9'))) return std::nullopt;
  const auto m = markPattern().match(text);
  if (!m.hasMatch()) return std::nullopt;
  return std::make_pair(m.captured(1), m.captured(2).trimmed());
}

}  // namespace

// ---------------------------------------------------------------------------- UnitFormat

QString UnitFormat::fixed(int d, double x) {
  // NaN and infinity come out as the words that cut() gives.
  if (!std::isfinite(x)) return UnitFormat::cut(0, x);
  // The nudge away from zero makes halves round outwards although their binary form may lie just
  // below: 2.675 to 2 decimals gives 2.68, not 2.67.
  QString t = plainFixed(x + (x < 0 ? -1e-9 : 1e-9), d);
  // A small negative such as -0.001 to 2 decimals would otherwise read "-0.00".
  if (isNegativeZero(t)) t.remove(0, 1);
  return t;
}

// "12.500" becomes "12.5" and "3.000" becomes "3". Text without a point is returned early, or
// "100" would lose its zeros.
QString UnitFormat::trimZeros(const QString& text) {
  if (!text.contains(QLatin1Char('.'))) return text;
  int end = text.size();
  while (end > 0 && text[end - 1] == QLatin1Char('0')) --end;
  if (end == text.size()) return text;
  if (end > 0 && text[end - 1] == QLatin1Char('.')) --end;
  return text.left(end);
}

// Without a rule, the decimals follow the size of the unit so that precision stays about the same:
// a load shown to 0 decimals in lb gets 0 + log10(1000) = 3 in klb. For small units the sum can
// fall below zero, hence the clamp.
int UnitFormat::decimalsFor(const AppUnit& unit, int n) {
  int d;
  if (unit.isBase()) d = n;
  else if (unit.hasRule()) d = unit.applyRule(n);
  else d = static_cast<int>(std::round(n + std::log10(unit.factor)));
  return std::max(0, d);
}

QString UnitFormat::show(const AppUnit& unit, int n, double base) {
  return fixed(decimalsFor(unit, n), unit.fromBase(base));
}

QString UnitFormat::showCut(const AppUnit& unit, double base) { return cut(decimalsFor(unit, 2), unit.fromBase(base)); }

// Drops the digits past d instead of rounding them, towards zero for either sign.
QString UnitFormat::cut(int d, double x) {
  if (std::isnan(x)) return QStringLiteral("NaN");
  if (std::isinf(x)) return x > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
  // From 2^52 on a double holds no fraction, so there is nothing to cut; scaling it by
  // 10^d could overflow to infinity.
  if (std::fabs(x) >= 4503599627370496.0) return plainFixed(x, d);
  const double p = UnitRound::pow10(d);
  // The small addition saves values that fall just short of a whole step: 0.29 × 100 is
  // 28.999999999999996 in a double and would be cut to 0.28.
  const double f = std::floor(std::fabs(x) * p + 0.000001);
  QString t = plainFixed(f / p, d);
  // The sign is added only when a digit is left, so -0.001 cut to 2 decimals reads "0.00".
  if (x < 0 && f > 0) t.prepend(QLatin1Char('-'));
  return t;
}

// Text for an edit field: 6 decimals as a rule, more below 1 so that small capacities keep their
// figures. For 0.0019 the logarithm rounds down to -3, giving 7 + 3 = 10 decimals. A non-finite
// value gives an empty text.
QString UnitFormat::fieldText(double x) {
  if (!std::isfinite(x)) return {};
  int d = 6;
  const double a = std::fabs(x);
  if (a > 0 && a < 1) d = std::clamp(7 - static_cast<int>(std::floor(std::log10(a))), 6, 10);
  return trimZeros(fixed(d, x));
}

// Keeps up to 10 decimals so that little is lost when the value is converted back for display.
QString UnitFormat::storedText(double x) {
  if (!std::isfinite(x)) return {};
  QString t = trimZeros(plainFixed(x, 10));
  if (t == QLatin1String("-0")) t = QStringLiteral("0");
  return t;
}

// ---------------------------------------------------------------------------- UnitText

AppUnit UnitText::unit(UnitKind kind) { return UnitsController::instance().unitFor(kind); }

QString UnitText::symbol(UnitKind kind) { return unit(kind).symbol; }

QString UnitText::label(const QString& label, UnitKind kind) {
  return label + QStringLiteral(" (") + symbol(kind) + QLatin1Char(')');
}

// Recognises the unit symbols that callers write for base units. Case matters, and temperature has
// no entry, so its labels pass through the functions below unchanged.
std::optional<UnitKind> UnitText::kindOfApi(const QString& symbol) {
  const QString s = symbol.trimmed();
  if (s == QLatin1String("ft")) return UnitKind::length;
  if (s == QLatin1String("in")) return UnitKind::size;
  if (s == QLatin1String("psi")) return UnitKind::pressure;
  if (s == QLatin1String("ppg")) return UnitKind::mudWeight;
  if (s == QLatin1String("psi/ft")) return UnitKind::gradient;
  if (s == QLatin1String("bbl") || s == QLatin1String("bbls")) return UnitKind::volume;
  if (s == QLatin1String("bbl/ft")) return UnitKind::capacity;
  if (s == QLatin1String("bbl/stk")) return UnitKind::pumpOutput;
  if (s == QLatin1String("gpm")) return UnitKind::flowRate;
  if (s == QLatin1String("lb/ft") || s == QLatin1String("lbs/ft")) return UnitKind::pipeWeight;
  if (s == QLatin1String("lb") || s == QLatin1String("lbs")) return UnitKind::load;
  if (s == QLatin1String("ft-lbs") || s == QLatin1String("ft-lb")) return UnitKind::torque;
  return std::nullopt;
}

// In base units the caller's own spelling is kept, such as "bbls" in place of the table's "bbl".
QString UnitText::apiSymbol(const QString& symbol) {
  const auto kind = kindOfApi(symbol);
  if (!kind) return symbol;
  const AppUnit u = unit(*kind);
  return u.isBase() ? symbol : u.symbol;
}

std::optional<QString> UnitText::apiUnitOf(const QString& label) {
  const auto m = bracketPattern().match(label);
  if (!m.hasMatch()) return std::nullopt;
  const QString inner = m.captured(1).trimmed();
  if (!kindOfApi(inner)) return std::nullopt;
  return inner;
}

// With metres in force, "Depth (ft)" becomes "Depth (m)". The label is left alone when its bracket
// names a unit of another kind or no known unit.
QString UnitText::relabel(const QString& label, UnitKind kind) {
  const auto m = bracketPattern().match(label);
  if (!m.hasMatch()) return label;
  const auto k = kindOfApi(m.captured(1));
  if (!k || *k != kind) return label;
  const AppUnit u = unit(kind);
  if (u.isBase()) return label;
  return label.left(m.capturedStart(0)) + QLatin1Char('(') + u.symbol + QLatin1Char(')');
}

// Takes the kind from the bracket itself and keeps the depth reference: "Depth (ft TVD)" becomes
// "Depth (m TVD)".
QString UnitText::relabelAny(const QString& label) {
  const auto m = anyBracketPattern().match(label);
  if (!m.hasMatch()) return label;
  const auto k = kindOfApi(m.captured(1));
  if (!k) return label;
  const AppUnit u = unit(*k);
  if (u.isBase()) return label;
  return label.left(m.capturedStart(0)) + QLatin1Char('(') + u.symbol + m.captured(2) + QLatin1Char(')');
}

QString UnitText::figure(const QString& number, const QString& symbol) {
  if (symbol.isEmpty()) return SizeText::figure(number);
  return SizeText::figure(number + QLatin1Char(' ') + symbol);
}

QString UnitText::named(const QString& name, const QString& figures) {
  if (figures.isEmpty()) return name;
  return SizeText::named(name, QLatin1Char('(') + figures + QLatin1Char(')'));
}

// The value must be in the base unit that the symbol names. An unknown symbol is printed as given,
// with the value unconverted.
QString UnitText::api(const QString& symbol, int n, double value) {
  if (const auto kind = kindOfApi(symbol)) {
    const AppUnit u = unit(*kind);
    if (!u.isBase()) return figure(UnitFormat::show(u, n, value), u.symbol);
  }
  return figure(plainFixed(value, n), symbol);
}

QString UnitText::value(UnitKind kind, int n, double base) {
  const AppUnit u = unit(kind);
  return u.isBase() ? plainFixed(base, n) : UnitFormat::show(u, n, base);
}

// Volumes round to their decimals, halves away from zero, as every shown figure does: a
// cut 201.739 bbl read 201.73 on one sheet and 201.74 worked by hand.
QString UnitText::volume(double barrels) {
  const AppUnit u = unit(UnitKind::volume);
  if (!std::isfinite(barrels)) return figure(UnitFormat::cut(2, barrels), u.symbol);
  if (u.isBase()) return figure(UnitFormat::fixed(2, barrels), QStringLiteral("bbl"));
  return figure(UnitFormat::show(u, 2, barrels), u.symbol);
}

// The caller's own formatter is used only in feet and may be empty; other units get up to 2
// decimals.
QString UnitText::apiNumber(const std::function<QString(double)>& feetText, double feet) {
  const AppUnit u = unit(UnitKind::length);
  if (u.isBase()) return feetText ? feetText(feet) : plainFixed(feet, 2);
  return UnitFormat::trimZeros(UnitFormat::fixed(2, u.fromBase(feet)));
}

// Keeps the inch name and adds the user's unit: 9.625 in gives 244.5 mm in brackets. Written as a
// negated test, the check also turns away NaN.
QString UnitText::sizeName(const QString& name, std::optional<double> inches) {
  const AppUnit u = unit(UnitKind::size);
  if (u.isBase() || !inches || !(*inches > 0)) return SizeText::figure(name);
  return SizeText::figure(name + QStringLiteral(" (") + UnitFormat::show(u, 3, *inches) + QLatin1Char(' ') + u.symbol +
                          QLatin1Char(')'));
}

// Returns the symbol first and the value text second. Text that cannot be read is passed on as it
// stands, under the user's symbol.
std::pair<QString, QString> UnitText::report(const QString& storedText, const QString& symbol) {
  const auto kind = kindOfApi(symbol);
  if (!kind) return {symbol, storedText};
  const AppUnit u = unit(*kind);
  if (u.isBase()) return {symbol, storedText};
  const auto v = readStored(storedText, *kind);
  if (!v) return {u.symbol, storedText};
  // The symbol is empty because sizeName already writes the unit into the text.
  if (*kind == UnitKind::size) return {QString(), sizeName(SizeText::inches(*v), *v)};
  const QString trimmed = storedText.trimmed();
  const int dot = trimmed.indexOf(QLatin1Char('.'));
  // The decimals of the stored text set the precision: "5000.00" ft has 2 and gives "1524.00" m.
  // From 7 decimals on, fieldText chooses the length instead.
  const int d = dot < 0 ? 0 : static_cast<int>(trimmed.size() - dot - 1);
  if (d < 7) return {u.symbol, UnitFormat::show(u, d, *v)};
  return {u.symbol, UnitFormat::fieldText(u.fromBase(*v))};
}

QString UnitText::reportFigure(double base, UnitKind kind, int decimals) {
  if (!std::isfinite(base)) return QString();
  const AppUnit u = unit(kind);
  if (kind == UnitKind::size) return sizeName(SizeText::inches(base), base);
  if (u.isBase()) return UnitFormat::fixed(decimals, base);
  return UnitFormat::show(u, decimals, base);
}

QString UnitText::reportText(const QString& storedText, const QString& symbol) {
  const auto [unitText, valueText] = report(storedText, symbol);
  return figure(valueText, unitText);
}

// Swaps the first "value symbol" found in the message, such as "5000 ft", for the converted
// figure. valueText must be spelled exactly as in the message, or the message comes back
// unchanged.
QString UnitText::inMessage(const QString& message, const QString& valueText, const QString& symbol) {
  const auto kind = kindOfApi(symbol);
  if (!kind || unit(*kind).isBase()) return message;
  const QString needle = valueText + QLatin1Char(' ') + symbol;
  const int at = message.indexOf(needle);
  if (at < 0) return message;
  QString out = message;
  out.replace(at, needle.size(), reportText(valueText, symbol));
  return out;
}

// The reverse of toStored for display. Text that cannot be read is returned as it is, so the user
// sees the entry that needs correcting.
QString UnitText::toShown(const QString& storedText, UnitKind kind) {
  const AppUnit u = unit(kind);
  if (u.isBase()) return storedText;
  const auto v = readStored(storedText, kind);
  if (!v) return storedText;
  return UnitFormat::fieldText(u.fromBase(*v));
}

// The number is still in the unit of its mark; callers apply toBase themselves.
std::optional<std::pair<AppUnit, double>> UnitText::readMarked(const QString& typed, UnitKind kind) {
  const auto parts = splitMark(typed);
  if (!parts) return std::nullopt;
  const auto u = UnitTable::fromMark(parts->second, kind);
  if (!u) return std::nullopt;
  const auto v = NumberParser::parse(parts->first);
  if (!v) return std::nullopt;
  return std::make_pair(*u, *v);
}

// Only a mark that names a unit of another kind counts. An unknown mark, or one without a unit
// such as "spm", does not.
bool UnitText::hasForeignMark(const QString& text, UnitKind kind) {
  const auto parts = splitMark(text);
  if (!parts) return false;
  const auto u = UnitTable::fromMark(parts->second);
  return u && u->kind != kind;
}

// With metres in force, "1524" and "1524 m" both become "5000", while "5000 ft" stays "5000". The
// marked reading must come first, since a plain number is taken to be in the user's unit.
QString UnitText::toStored(const QString& typed, UnitKind kind) {
  // A value that has no finite form in the stored unit keeps what the user typed, so
  // the field shows it as unreadable. Typed with its mark, the text says so itself.
  if (const auto marked = readMarked(typed, kind)) {
    const double base = marked->first.toBase(marked->second);
    return std::isfinite(base) ? UnitFormat::storedText(base) : typed;
  }
  // A mark of another kind is kept as typed, like any entry that is not a number; it is
  // never read as a number in the user's unit.
  if (hasForeignMark(typed, kind)) return typed;
  const AppUnit u = unit(kind);
  // In base units the entry is kept letter for letter, so a fraction such as "9 5/8" survives.
  if (u.isBase()) return typed;
  if (const auto v = NumberParser::parse(typed)) {
    const double base = u.toBase(*v);
    if (std::isfinite(base)) return UnitFormat::storedText(base);
    // Without its mark the text would read back as a number in the stored unit.
    return typed.trimmed() + QLatin1Char(' ') + u.symbol;
  }
  return typed;
}

// A number without a mark is read in the base unit, not in the user's unit; typed text must
// therefore pass through toStored first.
std::optional<double> UnitText::readStored(const QString& storedText, UnitKind kind) {
  if (const auto marked = readMarked(storedText, kind)) {
    const double base = marked->first.toBase(marked->second);
    if (!std::isfinite(base)) return std::nullopt;
    return base;
  }
  if (hasForeignMark(storedText, kind)) return std::nullopt;
  return NumberParser::parse(storedText);
}

// ---------------------------------------------------------------------------- UnitRound

double UnitRound::pow10(int d) {
  // A count of 0 or less gives 1.
  double p = 1;
  for (int i = 0; i < d; ++i) p *= 10;
  return p;
}

// Pulls a value that misses a whole number by a floating-point trace onto it, so that ceil and
// floor do not jump a full step: 83.00000000001 becomes 83, where ceil would have made 84. The
// tolerance grows with the value above 1.
double UnitRound::snap(double x) {
  const double r = std::round(x);
  const double t = std::fabs(x) >= 1 ? 0.000000001 * std::fabs(x) : 0.000000001;
  return std::fabs(x - r) <= t ? r : x;
}

// Rounds in the unit the user sees, so the shown figure is the rounded one. With kg/l in force,
// 10.03 ppg rounded up with n = 1 is 1.2019 kg/l, goes to 1.21 at 2 decimals and returns as about
// 10.098 ppg.
double UnitRound::round(UnitKind kind, int n, bool up, double base) {
  const AppUnit u = UnitsController::instance().unitFor(kind);
  const bool isBase = u.isBase();
  const int d = isBase ? n : UnitFormat::decimalsFor(u, n);
  const double p = pow10(d);
  const double x = isBase ? base : u.fromBase(base);
  const double s = snap(x * p);
  const double r = up ? std::ceil(s) : std::floor(s);
  const double out = r / p;
  return isBase ? out : u.toBase(out);
}

double UnitRound::ceil(double ppg) { return round(UnitKind::mudWeight, 1, true, ppg); }

double UnitRound::floor(UnitKind kind, int n, double base) { return round(kind, n, false, base); }

// ---------------------------------------------------------------------------- UnitTextController

UnitTextController::UnitTextController(UnitKind kind, std::optional<QString> storedText, QObject* parent)
    : QObject(parent), kind_(kind), text_(storedText ? UnitText::toShown(*storedText, kind) : QString()) {}

// Unchanged text raises no signal, so a listener that writes the same text back does not start a
// loop.
void UnitTextController::setText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  emit textChanged(text_);
}

// Converts at the time of the call: a number without a mark is read in the unit in force now,
// which may differ from the one in force when the text was set.
QString UnitTextController::stored() const { return UnitText::toStored(text_, kind_); }

void UnitTextController::setStored(const QString& storedText) { setText(UnitText::toShown(storedText, kind_)); }

// Checks the text by the same path it takes when saved. An empty field is not an error, while "5
// in" in a depth field is.
bool UnitTextController::isUnreadable() const {
  if (text_.trimmed().isEmpty()) return false;
  return !UnitText::readStored(stored(), kind_).has_value();
}
