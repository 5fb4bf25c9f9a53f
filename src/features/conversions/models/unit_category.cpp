/*
 * Builds the converter's table of unit categories once, finds a conversion from two typed unit
 * names, and reads and writes lengths as fractional inches. Each unit carries a pair of functions
 * to and from the base unit of its category, so two units of one category convert through that
 * base and need no factor of their own. build() fills the table on the first call of
 * allUnitCategories(), and findUnitConversion() hands out pointers into it. The fractional length
 * units plug the fractional_inches functions in as their formatter and parser.
 */
#include "features/conversions/models/unit_category.h"

#include "core/units/unit_table.h"

#include <QStringList>
#include <cmath>
#include <cstdlib>

namespace {

// The result is used as a multiplier to the base unit, so an id fits a category only if the unit
// table counts it in that same base.
double f(const char* id) { return UnitTable::byId(QString::fromLatin1(id)).factor; }

// The literals hold signs such as ³, ² and °, which take two bytes in UTF-8. Read as Latin-1 they
// would become two characters each and normalizeUnitText would no longer recognise them.
QString s8(const char* t) { return QString::fromUtf8(t); }

// Euclid's algorithm on absolute values, used to reduce fractions: gcd(12, 16) is 4, so 12/16 is
// written 3/4. It gives 0 only when both arguments are 0, and the formatters call it with a
// non-zero numerator, so they can divide by it.
long long gcd(long long a, long long b) {
  a = std::llabs(a);
  b = std::llabs(b);
  while (b != 0) {
    const long long t = a % b;
    a = b;
    b = t;
  }
  return a;
}

// Plain decimal, as a person types it: optional sign, digits, point, exponent.
std::optional<double> decimal(const QString& text) {
  const QString t = text.trimmed();
  if (t.isEmpty()) return std::nullopt;
  bool ok = false;
  const double v = t.toDouble(&ok);
  if (!ok || !std::isfinite(v)) return std::nullopt;
  return v;
}

// Rejects "3.5", an empty text and numbers outside the long long range, so a fraction's two halves
// must both be whole numbers.
std::optional<long long> integer(const QString& text) {
  bool ok = false;
  const long long v = text.trimmed().toLongLong(&ok);
  if (!ok) return std::nullopt;
  return v;
}

// Whole part and sixteenths/thirty-seconds of |x|; values too large to count in whole
// numbers are written as plain numbers.
bool countable(double x) { return std::isfinite(x) && std::fabs(x) < 1e15; }

// The value of such a unit is a total number of inches, also when it is shown in feet and inches:
// "3ft 5-3/16in" is 41.1875. The feet flag changes only the text form. The denominator sets the
// rounding on output and does not limit input, so 1/64 can be typed into a 1/16 unit.
Unit fractionalUnit(const char* name, const char* symbol, int denominator, bool feet, const char* example) {
  Unit u = Unit::multiplier(s8(name), s8(symbol), 0.0254);
  if (feet) {
    u.formatter = [denominator](double v) { return fractional_inches::formatFeetInches(denominator, v); };
    u.parser = [](const QString& t) { return fractional_inches::parseFeetInches(t); };
  } else {
    u.formatter = [denominator](double v) { return fractional_inches::formatInches(denominator, v); };
    u.parser = [](const QString& t) { return fractional_inches::parseInches(t); };
  }
  u.example = s8(example);
  return u;
}

// Temperature scales differ by an offset as well as a factor, so Unit::multiplier cannot express
// them. The two functions must be inverses of each other, with Fahrenheit as the base.
Unit temperature(const char* name, const char* symbol, std::function<double(double)> to,
                 std::function<double(double)> from) {
  Unit u;
  u.name = s8(name);
  u.symbol = s8(symbol);
  u.toBase = std::move(to);
  u.fromBase = std::move(from);
  return u;
}

// The names given here are also the lookup keys in shownCategoryName and shownUnitName. Renaming
// one here alone makes it fall back to its English text there. A new category must list its base
// unit first, and its position decides which category findUnitConversion prefers when several fit.
std::vector<UnitCategory> build() {
  const auto m = [](const char* name, const char* symbol, double mult) {
    return Unit::multiplier(s8(name), s8(symbol), mult);
  };
  std::vector<UnitCategory> c;
  c.push_back({s8("Depth / Length"),
               {m("meters", "m", 1), m("feet", "ft", 0.3048), m("inches", "in", 0.0254),
                fractionalUnit("inches (1/16)", "1/16\"", 16, false, "12 3/16"),
                fractionalUnit("inches (1/32)", "1/32\"", 32, false, "12 3/32"),
                fractionalUnit("ft + in (1/16)", "ft-in 1/16", 16, true, "3ft 5-3/16in"),
                fractionalUnit("ft + in (1/32)", "ft-in 1/32", 32, true, "3ft 5-3/32in"), m("centimeters", "cm", 0.01),
                m("millimeters", "mm", 0.001), m("kilometers", "km", 1000), m("miles", "mi", 1609.344)}});
  c.push_back({s8("Pressure"),
               {m("psi", "psi", 1), m("bar", "bar", f("bar")), m("kilopascals", "kPa", f("kpa")),
                m("megapascals", "MPa", f("mpa")), m("atmospheres", "atm", 14.69594877551345),
                m("kilograms/cm²", "kg/cm²", f("kg_cm2")), m("pascals", "Pa", 0.00014503773773020924)}});
  c.push_back(
      {s8("Mud Weight (Density)"),
       {m("pounds/gallon", "ppg", 1), m("specific gravity", "SG", f("sg")), m("kilograms/m³", "kg/m³", f("kg_m3")),
        m("pounds/cubic foot", "pcf", f("pcf")), m("grams/cm³", "g/cm³", f("g_cm3"))}});
  c.push_back({s8("Circulation Rate"),
               {m("gallons/minute", "gpm", 1), m("liters/minute", "L/min", f("l_min")),
                m("cubic meters/minute", "m³/min", f("m3_min")), m("liters/second", "L/s", f("l_s")),
                m("barrels/minute", "bpm", f("bbl_min"))}});
  c.push_back({s8("Volumes"),
               {m("barrels", "bbl", 1), m("cubic meters", "m³", f("m3")), m("liters", "L", f("l")),
                m("gallons", "gal", 0.023809523809523808), m("cubic feet", "ft³", 0.1781076066790353)}});
  c.push_back({s8("Weight / Hookload / Force"),
               {m("pounds", "lbs", 1), m("kips (1000 lbs)", "kips", f("klb")), m("Tonnes", "t", f("t")),
                m("decanewtons", "daN", f("dan")), m("kilonewtons", "kN", f("kn")), m("kilograms", "kg", f("kg"))}});
  // "Pascals" with a capital is a different translation key from "pascals" under Pressure, so the
  // two can be shown with different texts.
  c.push_back({s8("Yield Point"),
               {m("lbs/100 ft²", "lb/100ft²", 1), m("kgf/m²", "kgf/m²", 20.481614362252174),
                m("Pascals", "Pa", 2.0885434233150133)}});
  c.push_back({s8("Torque"),
               {m("foot-pounds", "ft-lbs", 1), m("Newton-meters", "N·m", f("n_m")),
                m("kilonewton-meters", "kN·m", f("kn_m")), m("decanewton-meters", "daN·m", f("dan_m"))}});
  c.push_back({s8("Gas Flow Rate"),
               {m("mmscfd", "mmscfd", 1), m("cubic meters/day", "m³/d", 0.000035314666721488586),
                m("thousands of m³/day", "e³m³/d", 0.03531466672148858), m("scfd", "scfd", 0.000001)}});
  // The hour is the same on both sides, so the plain length factor for the metre serves for the
  // rate too.
  c.push_back({s8("Rate of Penetration (ROP)"), {m("feet/hour", "ft/hr", 1), m("meters/hour", "m/hr", f("m"))}});
  c.push_back({s8("Tubular Weight"), {m("pounds/foot", "lbs/ft", 1), m("kilograms/meter", "kg/m", f("kg_m"))}});
  c.push_back({s8("Tubular Capacity"),
               {m("barrels/foot", "bbl/ft", 1), m("liters/meter", "L/m", f("l_m")),
                m("gallons/foot", "gal/ft", 0.023809523809523808)}});
  c.push_back(
      {s8("Chemical Additives"), {m("pounds/barrel", "ppb", 1), m("kilograms/m³", "kg/m³", 0.35050698698481186)}});
  // 100 °C becomes 100 * 9 / 5 + 32 = 212 in the base, and from there (212 - 32) * 5 / 9 + 273.15
  // = 373.15 K. The arithmetic starts from a double, so 9 / 5 is never cut to an integer.
  c.push_back(
      {s8("Temperature"),
       {temperature(
            "Fahrenheit", "°F", [](double x) { return x; }, [](double x) { return x; }),
        temperature(
            "Celsius", "°C", [](double x) { return x * 9 / 5 + 32; }, [](double x) { return (x - 32) * 5 / 9; }),
        temperature(
            "Kelvin", "K", [](double x) { return (x - 273.15) * 9 / 5 + 32; },
            [](double x) { return (x - 32) * 5 / 9 + 273.15; })}});
  c.push_back({s8("Dogleg Severity"),
               {m("degrees / 100 ft", "°/100ft", 1), m("degrees / 30 m", "°/30m", 1.016),
                m("degrees / 10 m", "°/10m", 3.048)}});
  c.push_back({s8("Cement Yield"),
               {m("cubic feet / sack", "ft³/sk", 1), m("liters / sack", "L/sk", 0.035314666721488586),
                m("cubic meters / tonne", "m³/tonne", 1.5057355571522528)}});
  return c;
}

// Brings typed text and table names to one form: "kg/m³" and "KG/m3" both give "kg/m3", and "°F"
// gives "f". Both sides of a comparison must pass through it. As case is lost, units of one
// category must not differ by case alone.
QString normalizeUnitText(const QString& text) {
  QString out;
  for (QChar ch : text.toLower()) {
    if (ch == QChar(0x00B3)) out += QLatin1Char('3');
    else if (ch == QChar(0x00B2)) out += QLatin1Char('2');
    else if (ch == QChar(0x00B0) || ch.isSpace() || ch == QLatin1Char('_') || ch == QLatin1Char('.')) continue;
    else out += ch;
  }
  return out;
}

// Expects t to be normalized already.
bool unitMatches(const Unit& u, const QString& t) {
  if (t.isEmpty()) return false;
  const QString symbol = normalizeUnitText(u.symbol);
  const QString name = normalizeUnitText(u.name);
  if (t == symbol || t == name) return true;
  // Accepts the singular of a plural name, such as "meter" for "meters".
  if (t + QLatin1Char('s') == name) return true;
  // Accepts a plural made from a symbol, such as "bbls" for "bbl".
  return t.endsWith(QLatin1Char('s')) && t.chopped(1) == symbol;
}

}  // namespace

// The lambdas hold the multiplier by value because they outlive this call. It must not be zero,
// since fromBase divides by it. Formatter, parser and example stay empty for the caller to fill
// in.
Unit Unit::multiplier(const QString& name, const QString& symbol, double multiplier) {
  Unit u;
  u.name = name;
  u.symbol = symbol;
  u.toBase = [multiplier](double x) { return x * multiplier; };
  u.fromBase = [multiplier](double x) { return x / multiplier; };
  return u;
}

// The static vector is never changed after it is built, which keeps the pointers in a
// UnitConversionMatch valid while the program runs.
const std::vector<UnitCategory>& allUnitCategories() {
  static const std::vector<UnitCategory> categories = build();
  return categories;
}

// Both units must be found in the same category, which settles symbols that occur twice. "kg/m³"
// with "ppb" skips Mud Weight, which has no ppb, and gives Chemical Additives. "ft" with "psi"
// gives none.
std::optional<UnitConversionMatch> findUnitConversion(const QString& from, const QString& to) {
  const QString a = normalizeUnitText(from);
  const QString b = normalizeUnitText(to);
  if (a.isEmpty() || b.isEmpty()) return std::nullopt;
  for (const UnitCategory& c : allUnitCategories()) {
    // Reset for each category, so that units of two different quantities are never paired.
    const Unit* fu = nullptr;
    const Unit* tu = nullptr;
    for (const Unit& u : c.units) {
      if (!fu && unitMatches(u, a)) fu = &u;
      if (!tu && unitMatches(u, b)) tu = &u;
    }
    if (fu && tu) return UnitConversionMatch{&c, fu, tu};
  }
  return std::nullopt;
}

namespace fractional_inches {

QString formatInches(int denominator, double x) {
  // Converting a double to long long is undefined when it does not fit, so this check must come
  // before the casts.
  if (!countable(x)) return QString::number(x);
  const bool negative = x < 0;
  const QString sign = negative ? QStringLiteral("-") : QString();
  const double a = std::fabs(x);
  long long whole = static_cast<long long>(std::trunc(a));
  long long n = static_cast<long long>(std::round((a - static_cast<double>(whole)) * denominator));
  // Rounding can fill the last fraction: 12.99 in sixteenths gives n = 16, which is written as 13
  // and not as "12 16/16".
  if (n >= denominator) return sign + QString::number(whole + 1);
  if (n == 0) return sign + QString::number(whole);
  const long long g = gcd(n, denominator);
  const QString frac = QStringLiteral("%1/%2").arg(n / g).arg(denominator / g);
  return whole != 0 ? sign + QString::number(whole) + QLatin1Char(' ') + frac : sign + frac;
}

// Splits the absolute value into feet, whole inches and a fraction and puts the sign in front
// once. 41.1875 in sixteenths gives 3, 5 and 3/16, written "3ft 5-3/16in".
QString formatFeetInches(int denominator, double x) {
  if (!countable(x)) return QString::number(x);
  const QString sign = x < 0 ? QStringLiteral("-") : QString();
  const double a = std::fabs(x);
  long long feet = static_cast<long long>(std::trunc(a / 12));
  const double inches = a - static_cast<double>(feet) * 12;
  long long whole = static_cast<long long>(std::trunc(inches));
  long long n = static_cast<long long>(std::round((inches - static_cast<double>(whole)) * denominator));
  // The carry runs from fraction to inches and then to feet, in this order. 11.99 in sixteenths
  // rounds to 16/16, becomes 12 inches and ends as "1ft".
  if (n >= denominator) {
    whole += 1;
    n = 0;
  }
  if (whole == 12) {
    feet += 1;
    whole = 0;
  }
  if (whole == 0 && n == 0) return sign + QString::number(feet) + QStringLiteral("ft");
  if (n == 0)
    return sign + QString::number(feet) + QStringLiteral("ft ") + QString::number(whole) + QStringLiteral("in");
  const long long g = gcd(n, denominator);
  return sign + QString::number(feet) + QStringLiteral("ft ") + QString::number(whole) + QLatin1Char('-') +
         QString::number(n / g) + QLatin1Char('/') + QString::number(denominator / g) + QStringLiteral("in");
}

// Reads a plain decimal, a fraction or a whole part followed by a fraction: "12 3/16" gives 12 +
// 0.1875 = 12.1875.
std::optional<double> parseInches(const QString& text) {
  const QString t = text.trimmed();
  if (t.isEmpty()) return std::nullopt;
  if (!t.contains(QLatin1Char('/'))) return decimal(t);
  double whole = 0;
  bool negative = false;
  QString fraction = t;
  if (t.contains(QLatin1Char(' '))) {
    QStringList pieces = t.split(QLatin1Char(' '));
    const auto w = decimal(pieces.front());
    if (!w) return std::nullopt;
    whole = *w;
    // The sign is taken from the text because a whole part of "-0" does not compare as less than
    // zero. "-0 1/2" thus gives -0.5, and "-1 1/2" gives -1.5.
    negative = pieces.front().trimmed().startsWith(QLatin1Char('-'));
    pieces.removeFirst();
    fraction = pieces.join(QLatin1Char(' '));
  }
  const QStringList parts = fraction.split(QLatin1Char('/'));
  if (parts.size() != 2) return std::nullopt;
  const auto num = integer(parts[0]);
  const auto den = integer(parts[1]);
  if (!num || !den || *den == 0) return std::nullopt;
  const double frac = static_cast<double>(*num) / static_cast<double>(*den);
  return negative ? whole - frac : whole + frac;
}

// A number without "ft" is taken as inches, not feet. With it, "3ft 5-3/16in" gives 3 * 12 +
// 5.1875 = 41.1875.
std::optional<double> parseFeetInches(const QString& text) {
  const QString t = text.trimmed();
  if (t.isEmpty()) return std::nullopt;
  const QString lower = t.toLower();
  if (!lower.contains(QLatin1String("ft"))) return decimal(t);
  const QStringList pieces = lower.split(QStringLiteral("ft"));
  if (pieces.size() != 2) return std::nullopt;
  const auto feet = decimal(pieces[0]);
  if (!feet) return std::nullopt;
  const bool negative = pieces[0].trimmed().startsWith(QLatin1Char('-'));
  QString rest = pieces[1];
  rest.remove(QStringLiteral("in"));
  rest = rest.trimmed();
  if (rest.isEmpty()) return *feet * 12;
  // parseInches expects a space between whole part and fraction, so the first hyphen of "5-3/16"
  // is turned into one.
  if (rest.contains(QLatin1Char('-')) && rest.contains(QLatin1Char('/')))
    rest[rest.indexOf(QLatin1Char('-'))] = QLatin1Char(' ');
  const auto inches = parseInches(rest);
  if (!inches) return std::nullopt;
  return negative ? *feet * 12 - *inches : *feet * 12 + *inches;
}

}  // namespace fractional_inches
