#include "features/mud_tanks/widgets/tank_drawing.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace tankdrawing {

QPainterPath verticalSiloOutline(double w, double h) {
  const double a = 0.12 * w, b = 0.06 * h;
  QPainterPath path;
  path.moveTo(a, h - b);
  path.quadTo(w / 2, h + 0.5 * b, w - a, h - b);
  path.lineTo(w - a, b);
  path.quadTo(w / 2, -0.5 * b, a, b);
  path.closeSubpath();
  return path;
}

QPainterPath horizontalSiloOutline(double w, double h) {
  const double a = 0.1 * w, b = 0.12 * h;
  QPainterPath path;
  path.moveTo(a, b);
  path.lineTo(w - a, b);
  path.quadTo(w + 0.3 * a, h / 2, w - a, h - b);
  path.lineTo(a, h - b);
  path.quadTo(-0.3 * a, h / 2, a, b);
  path.closeSubpath();
  return path;
}

double levelShare(const MudTank& t, double share) {
  const double capacity = t.capacityPerFt * t.depth;
  if (!(capacity > 0) || !std::isfinite(capacity) || std::isnan(share)) return 0;
  const double f = std::clamp(share, 0.0, 1.0);
  const bool lying = t.tankShape == TankShape::horizontalSilo;
  if (lying && !(t.diameter > 0 && t.length > 0 && std::isfinite(t.diameter) && std::isfinite(t.length))) return f;
  const double full = lying ? t.diameter : t.depth;
  if (!(full > 0)) return f;
  const double level = t.levelAtVolume(f * capacity) / full;
  return std::isfinite(level) ? std::clamp(level, 0.0, 1.0) : f;
}

LevelSpan levelSpan(TankShape shape, double h) {
  // The silo margins are those of the outlines above.
  switch (shape) {
    case TankShape::verticalSilo: return {h - 0.06 * h, 0.06 * h};
    case TankShape::horizontalSilo: return {h - 0.12 * h, 0.12 * h};
    case TankShape::rectangular: break;
  }
  return {h, 0};
}

double LevelSpan::rowOf(double share) const {
  if (!(share > 0)) return empty;
  if (share >= 1) return 0;
  return empty - share * (empty - full);
}

void paint(QPainter& p, const QRectF& area, const MudTank& tank, double fill, const QColor& mud) {
  const double w = area.width(), h = area.height();
  if (!(w >= 1) || !(h >= 1) || !std::isfinite(w) || !std::isfinite(h)) return;
  const double capacity = tank.capacityPerFt * tank.depth;
  const bool hasCapacity = capacity > 0 && std::isfinite(capacity);
  const double f = std::isfinite(fill) ? std::clamp(fill, 0.0, 1.0) : 0.0;
  double d = hasCapacity ? tank.deadVolume / capacity : 0;
  if (!std::isfinite(d)) d = 0;

  p.save();
  p.translate(area.topLeft());
  const bool silo = tank.tankShape != TankShape::rectangular;
  if (silo) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setClipPath(tank.tankShape == TankShape::verticalSilo ? verticalSiloOutline(w, h) : horizontalSiloOutline(w, h),
                  Qt::IntersectClip);
    p.fillRect(QRectF(0, 0, w, h), QColor(0xFFEEEEEE));
  }
  if (hasCapacity) {
    const LevelSpan span = levelSpan(tank.tankShape, h);
    const double mudShare = levelShare(tank, f);
    if (f > 0) {
      const double top = span.rowOf(mudShare);
      p.fillRect(QRectF(0, top, w, h - top), mud);
    }
    // The dead volume's shade never rises above the mud.
    const double deadShare = std::min(levelShare(tank, std::max(d, 0.0)), mudShare);
    if (deadShare > 0 && f > 0) {
      const double top = span.rowOf(deadShare);
      p.fillRect(QRectF(0, top, w, h - top), QColor(0, 0, 0, 51));
    }
    if (!silo && tank.deadVolume > 0) {
      const double dc = std::clamp(d, 0.0, 1.0);
      QColor red(0xFFF44336);
      red.setAlphaF(0.5);
      p.fillRect(QRectF(0, (1 - dc) * (h - 1), w, 1), red);
    }
  }
  p.restore();
}

}  // namespace tankdrawing
