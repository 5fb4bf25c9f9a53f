/*
 * Reads a tool size typed in millimetres or inches and finds the nearest sizes in fixed lists.
 * parseSize is the common entrance: the general lookup takes its value on in millimetres, the
 * hammer wrench lookups in inches, each with its own range. Text that cannot be read or lies out
 * of range gives an empty optional, never a nearest guess. The lists are built on first use and
 * then stay unchanged, so pointers into them remain valid.
 */
#include "features/conversions/models/tool_equivalence.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace measurementsystem {
QString label(MeasurementSystem s) {
  return s == MeasurementSystem::metric ? QStringLiteral("Metric") : QStringLiteral("Imperial");
}
QString suffix(MeasurementSystem s) {
  return s == MeasurementSystem::metric ? QStringLiteral("mm") : QStringLiteral("in");
}
}  // namespace measurementsystem

namespace handtoolkind {
// This list is written by hand: a new kind has to be added here and to both switches below, which
// return an empty string for a kind they lack.
std::vector<HandToolKind> all() {
  return {HandToolKind::combinationSpanner, HandToolKind::openEndSpanner, HandToolKind::ringSpanner,
          HandToolKind::ratchetingSpanner,  HandToolKind::sixPointSocket, HandToolKind::twelvePointSocket,
          HandToolKind::crowfootWrench,     HandToolKind::hammerWrench};
}
QString title(HandToolKind k) {
  switch (k) {
    case HandToolKind::combinationSpanner: return QStringLiteral("Combination spanner");
    case HandToolKind::openEndSpanner: return QStringLiteral("Open-end spanner");
    case HandToolKind::ringSpanner: return QStringLiteral("Ring spanner");
    case HandToolKind::ratchetingSpanner: return QStringLiteral("Ratcheting spanner");
    case HandToolKind::sixPointSocket: return QStringLiteral("6-point socket");
    case HandToolKind::twelvePointSocket: return QStringLiteral("12-point socket");
    case HandToolKind::crowfootWrench: return QStringLiteral("Crowfoot wrench");
    case HandToolKind::hammerWrench: return QStringLiteral("Hammer / slugging wrench");
  }
  return {};
}
QString description(HandToolKind k) {
  switch (k) {
    case HandToolKind::combinationSpanner: return QStringLiteral("Open jaw and ring end in one tool");
    case HandToolKind::openEndSpanner: return QStringLiteral("Fast access around pipework and fittings");
    case HandToolKind::ringSpanner: return QStringLiteral("Full contact around a hex fastener");
    case HandToolKind::ratchetingSpanner: return QStringLiteral("Repeated turns in restricted spaces");
    case HandToolKind::sixPointSocket: return QStringLiteral("Strong flank contact for high torque");
    case HandToolKind::twelvePointSocket: return QStringLiteral("More engagement positions in tight spaces");
    case HandToolKind::crowfootWrench: return QStringLiteral("Open access with a ratchet or torque wrench");
    case HandToolKind::hammerWrench: return QStringLiteral("Heavy striking wrench for large fasteners");
  }
  return {};
}
}  // namespace handtoolkind

namespace {

// Fixed-point of the exact double, halves away from zero, then trailing zeros dropped.
QString trimNumber(double value, int decimals) {
  QString t = QString::number(value, 'f', decimals);
  // Zeros are dropped only behind a decimal point: "25.400" becomes "25.4" and "50.000" becomes
  // "50", but a "200" made with no decimals must not shrink to "2".
  if (t.contains(QLatin1Char('.'))) {
    while (t.endsWith(QLatin1Char('0'))) t.chop(1);
    if (t.endsWith(QLatin1Char('.'))) t.chop(1);
  }
  return t;
}

int gcdInt(int a, int b) {
  a = std::abs(a);
  b = std::abs(b);
  // Euclid's method: for 6 and 16 the pair runs (16, 6), (6, 4), (4, 2), (2, 0), which gives 2.
  while (b != 0) {
    const int t = a % b;
    a = b;
    b = t;
  }
  return a;
}

struct ImperialSize {
  double inches;
  QString label;
  // Splits a count of sixteenths into a whole part and a reduced fraction. For 22 the whole is 1
  // and the rest 6, reduced by 2 to "3/8", so the label is "1 3/8" and the size 1.375. Below 16
  // the whole is left out, and with no rest the fraction is.
  static ImperialSize fromSixteenths(int n) {
    const int whole = n / 16;
    const int r = n % 16;
    if (r == 0) return {n / 16.0, QString::number(whole)};
    const int g = gcdInt(r, 16);
    const QString frac = QStringLiteral("%1/%2").arg(r / g).arg(16 / g);
    return {n / 16.0, whole != 0 ? QString::number(whole) + QLatin1Char(' ') + frac : frac};
  }
};

const std::vector<ImperialSize>& imperialSizes() {
  static const std::vector<ImperialSize> sizes = [] {
    std::vector<ImperialSize> v;
    const auto run = [&v](int from, int to, int step) {
      for (int n = from; n <= to; n += step) v.push_back(ImperialSize::fromSixteenths(n));
    };
    // The runs count in sixteenths of an inch: 1/4 to 1 1/2 by 1/16, 1 5/8 to 2 by 1/8, 2 1/4 to 3
    // by 1/4, 3 1/8 to 5 by 1/8, and 5 1/4 to 8 by 1/4. They do not overlap, so the list is
    // ascending and free of duplicates.
    run(4, 24, 1);
    run(26, 32, 2);
    run(36, 48, 4);
    run(50, 80, 2);
    run(84, 128, 4);
    return v;
  }();
  return sizes;
}

const std::vector<double>& metricSizes() {
  static const std::vector<double> sizes = [] {
    std::vector<double> v;
    for (int mm = 6; mm <= 36; ++mm) v.push_back(mm);
    v.insert(v.end(), {38, 41, 46});
    for (int mm = 50; mm <= 200; mm += 5) v.push_back(mm);
    return v;
  }();
  return sizes;
}

std::optional<double> decimalNumber(const QString& text) {
  const QString t = text.trimmed();
  if (t.isEmpty()) return std::nullopt;
  bool ok = false;
  const double v = t.toDouble(&ok);
  if (!ok) return std::nullopt;
  return v;
}

std::optional<double> parseFraction(const QString& text) {
  const QStringList parts = text.split(QLatin1Char('/'));
  // Exactly one slash is allowed: "3/4" gives 0.75, while "1/2/3" gives nothing, as does a zero
  // below the slash.
  if (parts.size() != 2) return std::nullopt;
  const auto num = decimalNumber(parts[0]);
  const auto den = decimalNumber(parts[1]);
  if (!num || !den || *den == 0) return std::nullopt;
  return *num / *den;
}

// Whether the lower-cased, trimmed text ends in a unit word of the other system.
bool endsInOtherSystem(const QString& t, MeasurementSystem system) {
  static const QRegularExpression inchEnd(QStringLiteral("(\\d|\\s)(in|inch|inches|\")$|\"$"));
  static const QRegularExpression mmEnd(QStringLiteral("(\\d|\\s)(mm|millimeters|millimetres)$"));
  return system == MeasurementSystem::metric ? inchEnd.match(t).hasMatch() : mmEnd.match(t).hasMatch();
}

template <typename Value>
const HammerWrenchSize* nearestRow(double inches, Value value) {
  // Only a strictly smaller distance replaces the best row, so on a tie the earlier, smaller size
  // wins. The result is never null, because the table has rows. `value` picks the column to
  // compare.
  const HammerWrenchSize* best = nullptr;
  for (const HammerWrenchSize& row : HammerWrenchCalculator::table())
    if (!best || std::fabs(value(row) - inches) < std::fabs(value(*best) - inches)) best = &row;
  return best;
}

// The typed size in inches when it lies within [lo, hi] inches, both ends included; the
// bounds are compared in the unit typed, so 12.7 mm counts as the 1/2 in end.
std::optional<double> inchesWithin(const QString& text, MeasurementSystem system, double lo, double hi) {
  const auto v = ToolEquivalenceCalculator::parseSize(text, system);
  if (!v) return std::nullopt;
  if (system == MeasurementSystem::metric) {
    if (*v < lo * 25.4 || *v > hi * 25.4) return std::nullopt;
    return *v / 25.4;
  }
  if (*v < lo || *v > hi) return std::nullopt;
  return *v;
}

}  // namespace

QString ToolSizeEquivalence::exactConversion() const {
  // Shows the size in the system that was not typed: 19 mm becomes "0.748 in".
  if (system == MeasurementSystem::metric) return trimNumber(millimeters / 25.4, 4) + QStringLiteral(" in");
  return trimNumber(millimeters, 3) + QStringLiteral(" mm");
}

QString HammerWrenchSize::boltMetricLabel() const { return trimNumber(boltDiameter * 25.4, 1) + QStringLiteral(" mm"); }

QString HammerWrenchSize::acrossFlatsMetricLabel() const {
  return trimNumber(acrossFlats * 25.4, 1) + QStringLiteral(" mm");
}

bool HammerWrenchResult::isExact() const {
  // Compares with the dimension that was entered, not the other one of the row. For a 5/8 in bolt,
  // 15.88 mm is about 0.0002 in off and counts as exact; 15.9 mm is about 0.001 in off and does
  // not.
  const double target = inputKind == HammerWrenchInputKind::boltDiameter ? size.boltDiameter : size.acrossFlats;
  return std::fabs(enteredInches - target) < 0.0005;
}

std::optional<double> ToolEquivalenceCalculator::parseSize(const QString& text, MeasurementSystem system) {
  QString t = text.trimmed().toLower();
  // This has to come before the unit words are removed, since the loop below strips those of both
  // systems and "12 in" would then be read as 12 mm.
  if (endsInOtherSystem(t, system)) return std::nullopt;
  // Longer words go first: removing "in" before "inches" would leave "ches" behind, and the number
  // could not be read.
  for (const char* word : {"millimeters", "millimetres", "inches", "inch", "mm", "in", "\""})
    t.remove(QString::fromLatin1(word));
  t = t.trimmed();
  if (t.isEmpty()) return std::nullopt;
  std::optional<double> v;
  if (system == MeasurementSystem::metric) {
    // A decimal comma is accepted, so "12,7" reads as 12.7.
    v = decimalNumber(QString(t).replace(QLatin1Char(','), QLatin1Char('.')));
  } else {
    // Turns the hyphenated form into the spaced one, so "1-1/2" becomes "1 1/2" and reads as 1.5.
    // The hammer wrench table writes its labels this way, so they can be read back.
    static const QRegularExpression mixed(QStringLiteral("^(\\d+)\\s*-\\s*(\\d+\\s*/\\s*\\d+)$"));
    const auto m = mixed.match(t);
    if (m.hasMatch()) t = m.captured(1) + QLatin1Char(' ') + m.captured(2);
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList pieces = t.split(blanks, Qt::SkipEmptyParts);
    // Two pieces must be a whole number and a fraction, and one piece is a fraction or a decimal.
    // Any other count leaves `v` empty.
    if (pieces.size() == 2) {
      const auto whole = decimalNumber(pieces[0]);
      const auto frac = parseFraction(pieces[1]);
      if (whole && frac) v = *whole + *frac;
    } else if (pieces.size() == 1) {
      v = pieces[0].contains(QLatin1Char('/'))
              ? parseFraction(pieces[0])
              : decimalNumber(QString(pieces[0]).replace(QLatin1Char(','), QLatin1Char('.')));
    }
  }
  if (!v || !std::isfinite(*v) || *v <= 0) return std::nullopt;
  return v;
}

std::optional<ToolSizeEquivalence> ToolEquivalenceCalculator::calculate(const QString& text, MeasurementSystem system) {
  const auto v = parseSize(text, system);
  if (!v) return std::nullopt;
  const double mm = system == MeasurementSystem::metric ? *v : *v * 25.4;
  // The range is checked in millimetres for both systems, with both ends allowed: 0.2 in is 5.08
  // mm and is refused.
  if (mm < 6 || mm > 200) return std::nullopt;
  // Both lists are searched whichever system was typed. For 19 mm the matches are 19 mm, off by 0,
  // and 3/4 in, off by 0.05 mm. On a tie the smaller size stays: 37 mm gives 36, not 38.
  double bestMetric = metricSizes().front();
  for (double s : metricSizes())
    if (std::fabs(s - mm) < std::fabs(bestMetric - mm)) bestMetric = s;
  const ImperialSize* bestImperial = &imperialSizes().front();
  for (const ImperialSize& s : imperialSizes())
    if (std::fabs(s.inches * 25.4 - mm) < std::fabs(bestImperial->inches * 25.4 - mm)) bestImperial = &s;
  return ToolSizeEquivalence{
      mm,
      system,
      {QString::number(bestMetric, 'f', 0) + QStringLiteral(" mm"), std::fabs(bestMetric - mm)},
      {bestImperial->label + QStringLiteral(" in"), std::fabs(bestImperial->inches * 25.4 - mm)}};
}

std::vector<ToolSizeChoice> ToolEquivalenceCalculator::selectableSizes(MeasurementSystem system) {
  std::vector<ToolSizeChoice> out;
  if (system == MeasurementSystem::imperial) {
    // Keyed by whole sixteenths, the map sorts the sizes and merges those found in both lists
    // without comparing doubles.
    std::map<long long, QString> labels;
    for (const ImperialSize& s : imperialSizes()) labels[std::llround(s.inches * 16)] = s.label;
    // Runs second so that the table's label wins for a shared size: key 17 changes from "1 1/16"
    // to "1-1/16".
    for (const HammerWrenchSize& row : HammerWrenchCalculator::table())
      labels[std::llround(row.acrossFlats * 16)] = row.acrossFlatsLabel;
    for (const auto& [key, label] : labels)
      out.push_back({label, label + QStringLiteral(" in"), static_cast<double>(key) / 16 * 25.4});
  } else {
    // The set puts the converted table sizes in order among the metric ones, so 22.225 falls
    // between 22 and 23.
    std::set<double> sizes(metricSizes().begin(), metricSizes().end());
    for (const HammerWrenchSize& row : HammerWrenchCalculator::table()) sizes.insert(row.acrossFlats * 25.4);
    for (double x : sizes) {
      // Only the label is rounded to three decimals; the choice carries the unrounded size.
      const QString value = trimNumber(x, 3);
      out.push_back({value, value + QStringLiteral(" mm"), x});
    }
  }
  return out;
}

// Rows hold bolt diameter and then size across flats, in inches. Both columns must stay ascending,
// because the lookups take their range from the first and last rows.
const std::vector<HammerWrenchSize>& HammerWrenchCalculator::table() {
  static const std::vector<HammerWrenchSize> rows = {
      {"1/2", 0.5, "7/8", 0.875},         {"5/8", 0.625, "1-1/16", 1.0625},   {"3/4", 0.75, "1-1/4", 1.25},
      {"7/8", 0.875, "1-7/16", 1.4375},   {"1", 1.0, "1-5/8", 1.625},         {"1-1/8", 1.125, "1-13/16", 1.8125},
      {"1-1/4", 1.25, "2", 2.0},          {"1-3/8", 1.375, "2-3/16", 2.1875}, {"1-1/2", 1.5, "2-3/8", 2.375},
      {"1-5/8", 1.625, "2-9/16", 2.5625}, {"1-3/4", 1.75, "2-3/4", 2.75},     {"1-7/8", 1.875, "2-15/16", 2.9375},
      {"2", 2.0, "3-1/8", 3.125},         {"2-1/4", 2.25, "3-1/2", 3.5},      {"2-1/2", 2.5, "3-7/8", 3.875},
      {"2-3/4", 2.75, "4-1/4", 4.25},     {"3", 3.0, "4-5/8", 4.625},         {"3-1/4", 3.25, "5", 5.0},
      {"3-1/2", 3.5, "5-3/8", 5.375},     {"3-3/4", 3.75, "5-3/4", 5.75},     {"4", 4.0, "6-1/8", 6.125},
  };
  return rows;
}

std::optional<HammerWrenchResult> HammerWrenchCalculator::calculate(const QString& text, MeasurementSystem system) {
  const auto inches = inchesWithin(text, system, table().front().boltDiameter, table().back().boltDiameter);
  if (!inches) return std::nullopt;
  // The nearest row is returned along with the size as typed. For 1.2 in the 1-1/4 row is 0.05
  // away and the 1-1/8 row 0.075, so the first is chosen, and isExact can still tell that it was
  // not an exact hit.
  const auto* row = nearestRow(*inches, [](const HammerWrenchSize& r) { return r.boltDiameter; });
  return HammerWrenchResult{*row, *inches, HammerWrenchInputKind::boltDiameter};
}

std::optional<HammerWrenchResult> HammerWrenchCalculator::fromAcrossFlats(const QString& text,
                                                                          MeasurementSystem system) {
  // The same lookup over the other column, here from 7/8 to 6-1/8 in. 50 mm is about 1.969 in,
  // nearest to 2, and so leads to the 1-1/4 in bolt.
  const auto inches = inchesWithin(text, system, table().front().acrossFlats, table().back().acrossFlats);
  if (!inches) return std::nullopt;
  const auto* row = nearestRow(*inches, [](const HammerWrenchSize& r) { return r.acrossFlats; });
  return HammerWrenchResult{*row, *inches, HammerWrenchInputKind::acrossFlats};
}
