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
    const double mudH = f * h;
    if (mudH > 0) p.fillRect(QRectF(0, h - mudH, w, mudH), mud);
    const double shadeH = std::min(std::max(d, 0.0), f) * h;
    if (shadeH > 0) p.fillRect(QRectF(0, h - shadeH, w, shadeH), QColor(0, 0, 0, 51));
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
