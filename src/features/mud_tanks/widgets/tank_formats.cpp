#include "features/mud_tanks/widgets/tank_formats.h"

#include "core/units/unit_text.h"
#include "core/utils/size_text.h"

#include <QtMath>
#include <algorithm>
#include <cmath>

namespace {
QString fixed(double x, int d) { return UnitFormat::fixed(d, x); }
// Round to the nearest whole number, halves away from zero, after a nudge that keeps
// 0.5 written as 0.49999... from rounding down.
double roundHalfAway(double x) { return std::round(x + (x >= 0 ? 1e-9 : -1e-9)); }
// Whole numbers as text without decimals, safe for any finite double.
QString whole(double x) { return QString::number(x, 'f', 0); }
// Values kept to a range that prints without exponent and stays exact as whole numbers.
double tame(double x) { return std::isfinite(x) ? std::clamp(x, -1e12, 1e12) : 0; }
}  // namespace

namespace tankformat {

QString level(LevelFormat format, double feet) {
  double x = tame(feet);
  if (x < 0) x = 0;
  switch (format) {
    case LevelFormat::decimalFt: return SizeText::figure(fixed(x, 2) + QStringLiteral(" ft"));
    case LevelFormat::ftDecIn: {
      const double ft = std::floor(x);
      return SizeText::figure(whole(ft) + QStringLiteral(" ft ") + fixed((x - ft) * 12, 2) + QStringLiteral(" in"));
    }
    case LevelFormat::ftFracIn: return feetInches(x);
    case LevelFormat::meters: return SizeText::figure(fixed(x * 0.3048, 2) + QStringLiteral(" m"));
  }
  return SizeText::figure(fixed(x, 2) + QStringLiteral(" ft"));
}

QString feetInches(double x) {
  x = tame(x);
  if (x < 0) return SizeText::figure(QStringLiteral("0 ft 0 0/16 in"));
  double ft = std::floor(x);
  const double inches = (x - ft) * 12;
  double in = std::floor(inches);
  double n = roundHalfAway((inches - in) * 16);
  if (n >= 16) {
    n = 0;
    in += 1;
    if (in >= 12) {
      in = 0;
      ft += 1;
    }
  }
  return SizeText::figure(whole(ft) + QStringLiteral(" ft ") + whole(in) + QLatin1Char(' ') + whole(n) +
                          QStringLiteral("/16 in"));
}

QString totalInches(double x) {
  x = tame(x);
  if (x < 0) return SizeText::figure(QStringLiteral("0 0/16 in"));
  double in = std::floor(x);
  double n = roundHalfAway((x - in) * 16);
  if (n >= 16) {
    n = 0;
    in += 1;
  }
  return SizeText::figure(whole(in) + QLatin1Char(' ') + whole(n) + QStringLiteral("/16 in"));
}

QString weight(WeightUnit unit, double ppg) {
  const double v = tame(WeightUnitExtension::fromPPG(unit, tame(ppg)));
  switch (unit) {
    case WeightUnit::ppg: return SizeText::figure(fixed(v, 2) + QStringLiteral(" ppg"));
    case WeightUnit::sg: return SizeText::figure(fixed(v, 2) + QStringLiteral(" SG"));
    case WeightUnit::kgm3: return SizeText::figure(fixed(v, 0) + QStringLiteral(" kg/m³"));
    case WeightUnit::pcf: return SizeText::figure(fixed(v, 2) + QStringLiteral(" pcf"));
    case WeightUnit::psi1000ft: return SizeText::figure(fixed(v, 2) + QStringLiteral(" psi/kft"));
  }
  return SizeText::figure(fixed(v, 2) + QStringLiteral(" ppg"));
}

QColor textOn(const QColor& c) {
  const double r = c.red(), g = c.green(), b = c.blue();
  const double brightness = std::round(std::sqrt(0.299 * r * r + 0.587 * g * g + 0.114 * b * b));
  return brightness < 130 ? QColor(Qt::white) : QColor(Qt::black);
}

QString agitatorLabel(const QString& name, bool compact) {
  const QString t = name.trimmed();
  if (t.isEmpty()) return QStringLiteral("Agitator");
  if (compact && t.size() > 12) return t.left(10) + QStringLiteral("…");
  return t;
}

}  // namespace tankformat

double tankFillFraction(double volume, double capacity) {
  if (!(capacity > 0) || !std::isfinite(capacity) || std::isnan(volume)) return 0;
  const double f = volume / capacity;
  if (std::isnan(f)) return 0;
  return std::clamp(f, 0.0, 1.0);
}

TankFigures TankFigures::of(const MudTank& t) {
  TankFigures f;
  f.capacity = tame(t.capacityPerFt * t.depth);
  f.volume = tame(t.currentVolume);
  f.empty = f.capacity - f.volume;
  f.dead = tame(t.deadVolume);
  f.pumpable = std::max(0.0, f.volume - f.dead);
  f.perFoot = tame(t.capacityPerFt);
  f.perInch = f.perFoot / 12;
  f.fill = tankFillFraction(f.volume, f.capacity);
  return f;
}

TankFigures TankFigures::ofGroup(const QList<MudTank>& tanks) {
  TankFigures f;
  for (const MudTank& t : tanks) {
    const TankFigures one = of(t);
    f.capacity += one.capacity;
    f.volume += one.volume;
    f.dead += one.dead;
    f.pumpable += one.pumpable;
    f.perFoot += one.perFoot;
    f.perInch += one.perInch;
  }
  f.empty = f.capacity - f.volume;
  f.fill = tankFillFraction(f.volume, f.capacity);
  return f;
}
