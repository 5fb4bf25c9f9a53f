#include "features/volumes/calculations/volume_calculation.h"

#include "core/units/unit_text.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace volumecalc {

namespace {
double fin(double v) { return std::isfinite(v) ? v : 0.0; }
}  // namespace

bool isOpenHoleType(const QString& type) { return type.trimmed().compare(QLatin1String("Open Hole"), Qt::CaseInsensitive) == 0; }

std::optional<long long> ceilCount(double volume, double rate) {
  if (!(rate > 0) || !std::isfinite(rate) || !std::isfinite(volume)) return std::nullopt;
  const double q = std::ceil(volume / rate);
  if (!std::isfinite(q)) return std::nullopt;
  constexpr double lim = 9.0e15;  // well inside long long and exact in a double
  return static_cast<long long>(std::clamp(q, -lim, lim));
}

QList<double> countedLengths(const QList<WellSectionModel>& sections) {
  QList<double> out(sections.size(), 0.0);
  double limit = std::numeric_limits<double>::infinity();
  for (qsizetype i = sections.size() - 1; i >= 0; --i) {
    const auto& s = sections[i];
    const double md = parseOilfieldNum(s.md, UnitKind::length);
    const double top = parseOilfieldNum(s.startPointMd, UnitKind::length);
    double c = (md > 0 && top >= 0) ? md - top : s.lengthValue();
    if (md > 0 && limit < md) {
      const double g = limit > top ? limit - top : 0.0;
      c = std::min(c, g);
    }
    out[i] = fin(c);
    if (s.isCasing() && md > 0 && top < limit) limit = top;
  }
  return out;
}

double totalWellDepth(const QList<WellSectionModel>& sections) {
  double sum = 0;
  for (double c : countedLengths(sections)) sum += c;
  return fin(sum);
}

double totalStringLen(const QList<StringComponentModel>& components) {
  double sum = 0;
  for (const auto& c : components) sum += parseOilfieldNum(c.length, UnitKind::length);
  return fin(sum);
}

bool isStringTooLong(const QList<WellSectionModel>& sections, const QList<StringComponentModel>& components) {
  return totalStringLen(components) > totalWellDepth(sections) + 0.1;
}

bool canCalculate(const QList<WellSectionModel>& sections, const QList<StringComponentModel>& components) {
  return !sections.isEmpty() && !components.isEmpty() && !isStringTooLong(sections, components);
}

double totalEmptyHoleVol(const QList<WellSectionModel>& sections) {
  const auto lengths = countedLengths(sections);
  double sum = 0;
  for (qsizetype i = 0; i < sections.size(); ++i) sum += sections[i].capacityPerFt() * lengths[i];
  return fin(sum);
}

double totalStringVolume(const QList<StringComponentModel>& components) {
  double sum = 0;
  for (const auto& c : components) sum += c.capacity();
  return fin(sum);
}

QList<InvalidInput> invalidInputs(const QList<StringComponentModel>& components) {
  QList<InvalidInput> out;
  for (qsizetype i = 0; i < components.size(); ++i)
    if (!UnitText::readStored(components[i].length, UnitKind::length))
      out.append(InvalidInput{InvalidInput::Field::stringLength, static_cast<int>(i), componentLabel(components[i])});
  return out;
}

QString sectionLabel(const WellSectionModel& s) {
  QString out = s.type;
  if (s.type == QLatin1String("Open Hole")) {
    out += QStringLiteral(" (OD: ") + s.od + QStringLiteral("\")");
  } else if (!s.od.isEmpty() || !s.id.isEmpty()) {
    QStringList parts;
    if (!s.od.isEmpty()) parts << QStringLiteral("OD: ") + s.od + QLatin1Char('"');
    if (!s.id.isEmpty()) parts << QStringLiteral("ID: ") + s.id + QLatin1Char('"');
    out += QStringLiteral(" (") + parts.join(QLatin1Char(' ')) + QLatin1Char(')');
  }
  if (!s.remark.isEmpty()) out += QStringLiteral(" [") + s.remark + QLatin1Char(']');
  return out;
}

QString componentLabel(const StringComponentModel& c) {
  QString out = c.type;
  if (!c.od.isEmpty()) out += QStringLiteral(" (OD: ") + QString::number(c.odValue(), 'f', 3) + QStringLiteral("\")");
  if (!c.remark.isEmpty()) out += QStringLiteral(" [") + c.remark + QLatin1Char(']');
  return out;
}

std::optional<CalculationResults> calculate(const QList<WellSectionModel>& sections,
                                            const QList<StringComponentModel>& components,
                                            const QList<ExtraVolumeModel>& extras, const QList<MudPumpModel>& pumps,
                                            const QSet<int>& selectedPumps) {
  if (!canCalculate(sections, components)) return std::nullopt;
  CalculationResults r;
  r.insideStringVolume = totalStringVolume(components);

  const auto lengths = countedLengths(sections);
  double depth = 0;
  for (double c : lengths) depth += c;
  const double stringLen = totalStringLen(components);

  // One axis measured upward from the bottom of the well: sections stacked from the
  // bottom in reverse list order, the string hanging from the surface.
  const qsizetype n = sections.size();
  QList<double> secBottom(n), secTop(n);
  double h = 0;
  for (qsizetype i = n - 1; i >= 0; --i) {
    secBottom[i] = h;
    h += lengths[i];
    secTop[i] = h;
  }
  double compBottom = std::max(0.0, depth - stringLen);

  double annulus = 0;
  for (const auto& comp : components) {
    const double len = parseOilfieldNum(comp.length, UnitKind::length);
    const double compTop = compBottom + len;
    const double p = comp.capacityPerFt() + comp.displacementPerFt();
    for (qsizetype i = n - 1; i >= 0; --i) {
      const double lo = std::min(compTop, secTop[i]) - std::max(compBottom, secBottom[i]);
      if (!(lo > 0) || !std::isfinite(lo)) continue;
      const auto& sec = sections[i];
      const double hole = sec.capacityPerFt();
      double a = 0, v = 0;
      if (hole > 0) {
        a = std::max(0.0, hole - p);
        v = a * lo;
      }
      annulus += fin(v);
      if (lo > 0.01) {
        r.annulusBreakdown.append(AnnulusSegment{sectionLabel(sec), componentLabel(comp), lo, fin(v), fin(a), fin(hole), fin(p)});
        if (isOpenHoleType(sec.type)) r.openHoleAnnulusVolume += fin(v);
      }
    }
    compBottom = compTop;
  }
  r.annulusVolume = fin(annulus);
  r.openHoleAnnulusVolume = fin(r.openHoleAnnulusVolume);

  for (const auto& e : extras) r.extraVolumeTotal += e.volumeValue();
  r.extraVolumeTotal = fin(r.extraVolumeTotal);
  r.systemVolume = fin(r.insideStringVolume + r.annulusVolume + r.extraVolumeTotal);

  double m = 0, q = 0;
  for (qsizetype i = 0; i < pumps.size(); ++i) {
    const auto& pump = pumps[i];
    const double o = parseOilfieldNum(pump.output, UnitKind::pumpOutput);
    const double f = fin(pump.effectiveSpm() * o);
    PumpOutputResult pr;
    pr.pumpIndex = static_cast<int>(i);
    pr.pumpName = pump.name.isEmpty() ? QStringLiteral("Pump %1").arg(i + 1) : pump.name;
    pr.outputPerStroke = o;
    if (o > 0) {
      pr.toBitStrokes = ceilCount(r.insideStringVolume, o).value_or(0);
      pr.bottomsUpStrokes = ceilCount(r.annulusVolume, o).value_or(0);
      pr.circulationStrokes = ceilCount(r.systemVolume, o).value_or(0);
    }
    r.pumpOutputs.append(pr);
    if (selectedPumps.contains(static_cast<int>(i))) {
      m += o;
      q += f;
    }
  }
  m = fin(m);
  q = fin(q);
  r.openHoleStrokes = ceilCount(r.openHoleAnnulusVolume, m);
  r.toBitStrokes = ceilCount(r.insideStringVolume, m);
  r.bottomsUpStrokes = ceilCount(r.annulusVolume, m);
  r.circulationStrokes = ceilCount(r.systemVolume, m);
  r.openHoleMinutes = ceilCount(r.openHoleAnnulusVolume, q);
  r.toBitMinutes = ceilCount(r.insideStringVolume, q);
  r.bottomsUpMinutes = ceilCount(r.annulusVolume, q);
  r.circulationMinutes = ceilCount(r.systemVolume, q);
  r.selectedPumpOutput = m;
  r.invalidInputs = invalidInputs(components);
  return r;
}

}  // namespace volumecalc
