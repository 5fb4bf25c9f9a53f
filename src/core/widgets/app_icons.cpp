#include "core/widgets/app_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {
// Draws the icon in a 24 × 24 box.
void draw(QPainter& p, AppIcon icon, const QColor& color) {
  QPen pen(color, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  switch (icon) {
    case AppIcon::plus:
      p.drawLine(QPointF(12, 5), QPointF(12, 19));
      p.drawLine(QPointF(5, 12), QPointF(19, 12));
      break;
    case AppIcon::info:
      p.drawEllipse(QRectF(3, 3, 18, 18));
      p.drawLine(QPointF(12, 11), QPointF(12, 17));
      p.setBrush(color);
      p.setPen(Qt::NoPen);
      p.drawEllipse(QPointF(12, 7.6), 1.4, 1.4);
      break;
    case AppIcon::arrowUp:
    case AppIcon::arrowDown: {
      const bool up = icon == AppIcon::arrowUp;
      p.drawLine(QPointF(12, 4), QPointF(12, 20));
      const double tip = up ? 4 : 20, back = up ? 10 : 14;
      p.drawLine(QPointF(12, tip), QPointF(6, back));
      p.drawLine(QPointF(12, tip), QPointF(18, back));
      break;
    }
    case AppIcon::arrowLeft:
    case AppIcon::arrowRight: {
      const bool right = icon == AppIcon::arrowRight;
      p.drawLine(QPointF(4, 12), QPointF(20, 12));
      const double tip = right ? 20 : 4, back = right ? 14 : 10;
      p.drawLine(QPointF(tip, 12), QPointF(back, 6));
      p.drawLine(QPointF(tip, 12), QPointF(back, 18));
      break;
    }
    case AppIcon::ruler: {
      p.drawRoundedRect(QRectF(2.5, 7.5, 19, 9), 1.5, 1.5);
      for (int i = 0; i < 5; ++i) {
        const double x = 5.5 + i * 3.3;
        p.drawLine(QPointF(x, 7.5), QPointF(x, i % 2 ? 10.5 : 12));
      }
      break;
    }
    case AppIcon::help: {
      p.drawEllipse(QRectF(3, 3, 18, 18));
      QPainterPath q;
      q.moveTo(9.3, 9.6);
      q.cubicTo(9.3, 6.6, 14.7, 6.6, 14.7, 9.6);
      q.cubicTo(14.7, 11.6, 12, 11.8, 12, 14);
      p.drawPath(q);
      p.setBrush(color);
      p.setPen(Qt::NoPen);
      p.drawEllipse(QPointF(12, 17.2), 1.3, 1.3);
      break;
    }
    case AppIcon::close:
      p.drawLine(QPointF(6, 6), QPointF(18, 18));
      p.drawLine(QPointF(18, 6), QPointF(6, 18));
      break;
  }
}
}  // namespace

QIcon appIcon(AppIcon icon, const QColor& color, int size) {
  QIcon out;
  for (const double dpr : {1.0, 2.0}) {
    QPixmap pm(QSize(size, size) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 24.0, size / 24.0);
    draw(p, icon, color);
    p.end();
    out.addPixmap(pm);
  }
  return out;
}
