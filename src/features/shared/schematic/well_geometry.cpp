#include "features/shared/schematic/well_geometry.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

// No depth or diameter of a real well comes near this; anything larger is a typing slip.
constexpr double kLargestDimension = 1e7;

double sane(double v) { return std::isfinite(v) && std::abs(v) <= kLargestDimension ? v : 0.0; }

double valueOf(const std::optional<QString>& text) { return text ? parseDimension(*text) : 0.0; }

// Three decimals at most, trailing zeros and point dropped: 4.5, 5, 9.625.
QString shortNumber(double v) {
  QString s = QString::number(v, 'f', 3);
  while (s.endsWith(QLatin1Char('0'))) s.chop(1);
  if (s.endsWith(QLatin1Char('.'))) s.chop(1);
  if (s == QLatin1String("-0")) s = QStringLiteral("0");
  return s;
}

// The runs that main-sections detail merges.
enum class Section { drillPipe, heavyWeight, collars, bha, bit };

Section sectionOf(StringKind k) {
  switch (k) {
    case StringKind::drillPipe: return Section::drillPipe;
    case StringKind::heavyWeight: return Section::heavyWeight;
    case StringKind::collar: return Section::collars;
    case StringKind::bit: return Section::bit;
    default: return Section::bha;
  }
}

bool sameSection(const StringGeom& last, const StringGeom& next) {
  const Section a = sectionOf(last.kind), b = sectionOf(next.kind);
  if (a != b) return false;
  switch (a) {
    case Section::bit: return false;  // a bit never joins a run
    case Section::collars:
    case Section::bha: return true;
    default: return std::abs(last.od - next.od) < 0.01;
  }
}

StringGeom mergeSection(const std::vector<StringGeom>& run) {
  if (run.size() == 1) return run.front();
  std::size_t main = 0;
  for (std::size_t i = 1; i < run.size(); ++i)
    if (run[i].bottom - run[i].top > run[main].bottom - run[main].top) main = i;
  const StringGeom& m = run[main];
  const bool sameNames = std::all_of(run.begin(), run.end(), [&](const StringGeom& s) {
    return s.name.compare(run.front().name, Qt::CaseInsensitive) == 0;
  });
  const Section section = sectionOf(m.kind);
  StringGeom out = m;
  if (!sameNames) {
    switch (section) {
      case Section::drillPipe: out.name = QStringLiteral("Drill Pipe"); break;
      case Section::heavyWeight: out.name = QStringLiteral("HWDP"); break;
      case Section::collars: out.name = QStringLiteral("Drill Collars"); break;
      default: out.name = QStringLiteral("BHA"); break;
    }
    if (section == Section::bha) out.kind = StringKind::other;
  }
  out.top = run.front().top;
  out.bottom = run.back().bottom;
  double lo = run.front().od, hi = run.front().od;
  for (const StringGeom& s : run) {
    lo = std::min(lo, s.od);
    hi = std::max(hi, s.od);
  }
  if (hi - lo >= 0.01) out.odText = shortNumber(lo) + QChar(0x2013) + shortNumber(hi);
  return out;
}

}  // namespace

double parseDimension(const QString& input) {
  if (input.isEmpty()) return 0;
  QString t = input;
  t.remove(QLatin1Char(',')).remove(QLatin1Char('"')).remove(QLatin1Char('\''));
  t = t.trimmed();
  static const QRegularExpression mixed(QStringLiteral(R"(^(\d+)\s+(\d+(?:\.\d+)?)\s*/\s*(\d+(?:\.\d+)?)$)"));
  static const QRegularExpression simple(QStringLiteral(R"(^(\d+(?:\.\d+)?)\s*/\s*(\d+(?:\.\d+)?)$)"));
  static const QRegularExpression decimal(QStringLiteral(R"(^[+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?$)"));
  if (const auto m = mixed.match(t); m.hasMatch()) {
    const double whole = m.captured(1).toDouble();
    const double num = m.captured(2).toDouble(), den = m.captured(3).toDouble();
    return sane(den == 0 ? whole : whole + num / den);
  }
  if (const auto m = simple.match(t); m.hasMatch()) {
    const double num = m.captured(1).toDouble(), den = m.captured(2).toDouble();
    return sane(den == 0 ? 0 : num / den);
  }
  if (!decimal.match(t).hasMatch()) return 0;
  bool ok = false;
  const double v = t.toDouble(&ok);
  return ok ? sane(v) : 0;
}

StringKind WellGeometry::classify(const QString& type) {
  const QString t = type.toLower();
  static const QRegularExpression dc(QStringLiteral(R"(\bdc\b)"));
  static const QRegularExpression dp(QStringLiteral(R"(\bdp\b)"));
  auto has = [&](const char* s) { return t.contains(QLatin1String(s)); };
  if (has("hwdp") || has("heavy")) return StringKind::heavyWeight;
  if (has("collar") || dc.match(t).hasMatch()) return StringKind::collar;
  if (has("stab")) return StringKind::stabilizer;
  if (has("jar")) return StringKind::jar;
  if (has("motor") || has("pdm") || has("rss") || has("rotary steer")) return StringKind::motor;
  if (has("mwd") || has("lwd")) return StringKind::mwd;
  if (has("bit") && !has("sub")) return StringKind::bit;
  if (has("xo") || has("cross") || has("sub")) return StringKind::crossover;
  if (has("pipe") || dp.match(t).hasMatch()) return StringKind::drillPipe;
  return StringKind::other;
}

WellGeometry WellGeometry::from(const QList<SchematicCasing>& casingList,
                                const QList<SchematicDrillString>& drillStrings, const QList<SchematicHole>& holeList,
                                DrillStringOrder order) {
  WellGeometry g;

  // Casings by shoe depth. The sort is stable: casings entered with the same shoe keep
  // their entry order, which the liner-top rule below reads.
  std::vector<std::pair<double, const SchematicCasing*>> casings;
  casings.reserve(casingList.size());
  for (const SchematicCasing& c : casingList) casings.emplace_back(parseDimension(c.shoeMd), &c);
  std::stable_sort(casings.begin(), casings.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (std::size_t i = 0; i < casings.size(); ++i) {
    const SchematicCasing& c = *casings[i].second;
    CasingGeom cg;
    cg.shoe = casings[i].first;
    cg.od = parseDimension(c.od);
    if (cg.od <= 0) cg.od = 20;
    const double id = valueOf(c.id);
    if (id > 0 && id < cg.od) cg.id = id;
    if (id > 0) cg.idText = c.id->trimmed();
    cg.isLiner = c.type.toLower().contains(QLatin1String("liner"));
    const double top = valueOf(c.topMd);
    const double previousShoe = i > 0 ? casings[i - 1].first : 0.0;
    if (cg.isLiner) {
      cg.top = (top > 0 && top < cg.shoe) ? top : previousShoe;
    } else {
      cg.top = (i > 0 && top > 0 && top < previousShoe) ? top : 0.0;
    }
    cg.name = c.type.trimmed();
    if (cg.name.isEmpty()) cg.name = QStringLiteral("Casing");
    cg.cementOd = cg.od * 1.25;
    cg.odText = c.od.trimmed();
    g.casings.push_back(std::move(cg));
  }

  // Open hole, below the deepest shoe.
  double runningTop = 0;
  for (const CasingGeom& c : g.casings) runningTop = std::max(runningTop, c.shoe);
  std::vector<std::pair<double, const SchematicHole*>> holes;
  holes.reserve(holeList.size());
  for (const SchematicHole& h : holeList) holes.emplace_back(parseDimension(h.md), &h);
  std::stable_sort(holes.begin(), holes.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [bottom, h] : holes) {
    const double size = parseDimension(h->size);
    if (size <= 0 || bottom <= runningTop) continue;
    g.holes.push_back(HoleGeom{runningTop, bottom, size, h->size.trimmed()});
    runningTop = bottom;
  }

  // The string, stacked from the surface.
  std::vector<const SchematicDrillString*> parts;
  parts.reserve(drillStrings.size());
  for (const SchematicDrillString& s : drillStrings) parts.push_back(&s);
  if (order == DrillStringOrder::bitFirst) std::reverse(parts.begin(), parts.end());
  double depth = 0;
  for (const SchematicDrillString* s : parts) {
    const double length = parseDimension(s->length);
    if (length <= 0) continue;
    StringGeom sg;
    const double enteredOd = parseDimension(s->od);
    sg.od = enteredOd > 0 ? enteredOd : 5;
    const double id = valueOf(s->id);
    if (id > 0 && id < enteredOd) sg.id = id;
    if (id > 0) sg.idText = s->id->trimmed();
    sg.name = s->type.trimmed();
    if (sg.name.isEmpty()) sg.name = QStringLiteral("Component");
    sg.kind = classify(s->type);
    sg.top = depth;
    sg.bottom = depth + length;
    sg.odText = s->od.trimmed();
    depth = sg.bottom;
    g.string.push_back(std::move(sg));
  }

  double deepest = depth;
  for (const CasingGeom& c : g.casings) deepest = std::max(deepest, c.shoe);
  for (const HoleGeom& h : g.holes) deepest = std::max(deepest, h.bottom);
  g.totalDepth = deepest > 0 ? deepest : 10000;

  if (!g.string.empty()) {
    BitGeom bit;
    bit.depth = depth;
    bit.fromComponent = g.string.back().kind == StringKind::bit;
    bit.size = bit.fromComponent ? g.string.back().od : g.holeSizeAt(depth);
    g.bit = bit;
  }
  return g;
}

WellGeometry WellGeometry::withMainStringSections() const {
  WellGeometry out = *this;
  out.string.clear();
  std::vector<StringGeom> run;
  for (const StringGeom& s : string) {
    if (!run.empty() && !sameSection(run.back(), s)) {
      out.string.push_back(mergeSection(run));
      run.clear();
    }
    run.push_back(s);
  }
  if (!run.empty()) out.string.push_back(mergeSection(run));
  return out;
}

double WellGeometry::holeSizeAt(double depth) const {
  for (const HoleGeom& h : holes)
    if (h.top - 1 <= depth && depth <= h.bottom + 1) return h.size;
  if (!holes.empty()) return holes.back().size;
  for (const CasingGeom& c : casings)
    if (c.shoe >= depth - 1) return c.id ? *c.id : c.od * 0.88;
  if (casings.empty()) return 8.5;
  return casings.back().od * 0.8;
}

double WellGeometry::maxDiameter() const {
  double m = 0;
  for (const CasingGeom& c : casings) m = std::max(m, c.cementOd);
  for (const HoleGeom& h : holes) m = std::max(m, h.size);
  for (const StringGeom& s : string) m = std::max(m, s.od);
  return m > 0 ? m : 36;
}

std::vector<double> WellGeometry::diameters() const {
  std::vector<double> all;
  for (const CasingGeom& c : casings) {
    all.push_back(c.od);
    all.push_back(c.cementOd);
    if (c.id) all.push_back(*c.id);
  }
  for (const HoleGeom& h : holes) all.push_back(h.size);
  for (const StringGeom& s : string) {
    all.push_back(s.od);
    if (s.id) all.push_back(*s.id);
  }
  if (bit) all.push_back(bit->size);
  std::erase_if(all, [](double d) { return !(d > 0); });
  return all;
}

std::vector<double> WellGeometry::breakpoints() const {
  std::vector<double> all{0, totalDepth};
  for (const CasingGeom& c : casings) {
    all.push_back(c.top);
    all.push_back(c.shoe);
  }
  for (const HoleGeom& h : holes) {
    all.push_back(h.top);
    all.push_back(h.bottom);
  }
  for (const StringGeom& s : string) {
    all.push_back(s.top);
    all.push_back(s.bottom);
  }
  if (bit) all.push_back(bit->depth);
  std::erase_if(all, [&](double d) { return !(d >= 0 && d <= totalDepth); });
  std::sort(all.begin(), all.end());
  std::vector<double> kept;
  for (double d : all)
    if (kept.empty() || d > kept.back() + 0.25) kept.push_back(d);
  return kept;
}
