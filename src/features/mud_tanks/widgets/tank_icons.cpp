#include "features/mud_tanks/widgets/tank_icons.h"

#include <QPainter>
#include <QPainterPath>

namespace {
// Draws the icon in a 24 × 24 box.
void draw(QPainter& p, TankIcon icon, const QColor& color) {
  p.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  auto dot = [&](QPointF c, double r) {
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(c, r, r);
    p.restore();
  };
  switch (icon) {
    case TankIcon::addCircle:
      p.drawEllipse(QRectF(3, 3, 18, 18));
      p.drawLine(QPointF(12, 8), QPointF(12, 16));
      p.drawLine(QPointF(8, 12), QPointF(16, 12));
      break;
    case TankIcon::truck:
      p.drawRect(QRectF(2.5, 6.5, 11, 9));
      p.drawPolyline(QPolygonF({QPointF(13.5, 9.5), QPointF(18, 9.5), QPointF(21.5, 13), QPointF(21.5, 15.5),
                                QPointF(13.5, 15.5)}));
      p.drawEllipse(QPointF(7, 17.5), 2, 2);
      p.drawEllipse(QPointF(17, 17.5), 2, 2);
      break;
    case TankIcon::arrowUp:
      p.drawLine(QPointF(12, 4), QPointF(12, 20));
      p.drawLine(QPointF(12, 4), QPointF(6, 10));
      p.drawLine(QPointF(12, 4), QPointF(18, 10));
      break;
    case TankIcon::swap:
      p.drawLine(QPointF(4, 8), QPointF(19, 8));
      p.drawPolyline(QPolygonF({QPointF(15, 4), QPointF(19, 8), QPointF(15, 12)}));
      p.drawLine(QPointF(20, 16), QPointF(5, 16));
      p.drawPolyline(QPolygonF({QPointF(9, 12), QPointF(5, 16), QPointF(9, 20)}));
      break;
    case TankIcon::bin:
      p.drawLine(QPointF(4, 6.5), QPointF(20, 6.5));
      p.drawPolyline(QPolygonF({QPointF(9, 6.5), QPointF(9.5, 3.5), QPointF(14.5, 3.5), QPointF(15, 6.5)}));
      p.drawPolyline(QPolygonF({QPointF(6, 6.5), QPointF(7, 20.5), QPointF(17, 20.5), QPointF(18, 6.5)}));
      p.drawLine(QPointF(10, 10), QPointF(10, 17));
      p.drawLine(QPointF(14, 10), QPointF(14, 17));
      break;
    case TankIcon::replyAll: {
      p.drawPolyline(QPolygonF({QPointF(8, 6), QPointF(3, 11), QPointF(8, 16)}));
      p.drawPolyline(QPolygonF({QPointF(13, 6), QPointF(8, 11), QPointF(13, 16)}));
      QPainterPath tail;
      tail.moveTo(8, 11);
      tail.lineTo(15, 11);
      tail.cubicTo(19, 11, 21, 14, 21, 19);
      p.drawPath(tail);
      break;
    }
    case TankIcon::flask: {
      QPainterPath f;
      f.moveTo(9.5, 3.5);
      f.lineTo(9.5, 10);
      f.lineTo(4.5, 19);
      f.quadTo(4, 20.5, 5.8, 20.5);
      f.lineTo(18.2, 20.5);
      f.quadTo(20, 20.5, 19.5, 19);
      f.lineTo(14.5, 10);
      f.lineTo(14.5, 3.5);
      p.drawPath(f);
      p.drawLine(QPointF(8, 3.5), QPointF(16, 3.5));
      p.drawLine(QPointF(7, 15), QPointF(17, 15));
      break;
    }
    case TankIcon::notePencil:
      p.drawPolyline(QPolygonF({QPointF(12, 4), QPointF(4, 4), QPointF(4, 20), QPointF(20, 20), QPointF(20, 12)}));
      p.drawPolyline(QPolygonF({QPointF(9, 15), QPointF(9.5, 12), QPointF(18, 3.5), QPointF(20.5, 6), QPointF(12, 14.5),
                                QPointF(9, 15)}));
      break;
    case TankIcon::history: {
      QPainterPath arc;
      arc.arcMoveTo(QRectF(3.5, 3.5, 17, 17), 160);
      arc.arcTo(QRectF(3.5, 3.5, 17, 17), 160, -320);
      p.drawPath(arc);
      p.drawPolyline(QPolygonF({QPointF(2, 6.5), QPointF(3.8, 9.6), QPointF(7, 8)}));
      p.drawPolyline(QPolygonF({QPointF(12, 7.5), QPointF(12, 12), QPointF(15, 14)}));
      break;
    }
    case TankIcon::sweep:
      p.drawLine(QPointF(20, 3), QPointF(12, 11));
      p.drawPolygon(QPolygonF({QPointF(10, 10), QPointF(14, 14), QPointF(11, 21), QPointF(3, 13)}));
      p.drawLine(QPointF(7, 17), QPointF(9, 15));
      break;
    case TankIcon::inbox:
      p.drawRoundedRect(QRectF(3.5, 4.5, 17, 15), 2, 2);
      p.drawPolyline(QPolygonF({QPointF(3.5, 13), QPointF(8.5, 13), QPointF(10, 15.5), QPointF(14, 15.5),
                                QPointF(15.5, 13), QPointF(20.5, 13)}));
      break;
    case TankIcon::warning:
      p.drawPolygon(QPolygonF({QPointF(12, 3.5), QPointF(21.5, 20), QPointF(2.5, 20)}));
      p.drawLine(QPointF(12, 9.5), QPointF(12, 14));
      dot(QPointF(12, 17), 1.2);
      break;
    case TankIcon::checkCircle:
      p.drawEllipse(QRectF(3, 3, 18, 18));
      p.drawPolyline(QPolygonF({QPointF(8, 12.5), QPointF(11, 15.5), QPointF(16.5, 9)}));
      break;
    case TankIcon::listCheck:
    case TankIcon::listMinus:
      p.drawLine(QPointF(3, 6), QPointF(14, 6));
      p.drawLine(QPointF(3, 11), QPointF(14, 11));
      p.drawLine(QPointF(3, 16), QPointF(9, 16));
      if (icon == TankIcon::listCheck) p.drawPolyline(QPolygonF({QPointF(13, 16), QPointF(15.5, 18.5), QPointF(21, 13)}));
      else p.drawLine(QPointF(13, 16), QPointF(21, 16));
      break;
    case TankIcon::save:
      p.drawPolygon(QPolygonF({QPointF(4, 4), QPointF(17, 4), QPointF(20, 7), QPointF(20, 20), QPointF(4, 20)}));
      p.drawRect(QRectF(8, 4, 7, 5));
      p.drawEllipse(QPointF(12, 14.5), 2.5, 2.5);
      break;
    case TankIcon::edit:
      p.drawPolyline(QPolygonF({QPointF(4, 20), QPointF(5, 15.5), QPointF(16, 4.5), QPointF(19.5, 8), QPointF(8.5, 19),
                                QPointF(4, 20)}));
      p.drawLine(QPointF(13.5, 7), QPointF(17, 10.5));
      break;
    case TankIcon::add:
      p.drawLine(QPointF(12, 5), QPointF(12, 19));
      p.drawLine(QPointF(5, 12), QPointF(19, 12));
      break;
    case TankIcon::close:
      p.drawLine(QPointF(6, 6), QPointF(18, 18));
      p.drawLine(QPointF(18, 6), QPointF(6, 18));
      break;
  }
}

QPixmap render(TankIcon icon, const QColor& color, int size, double dpr) {
  QPixmap pm(QSize(size, size) * dpr);
  pm.setDevicePixelRatio(dpr);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(size / 24.0, size / 24.0);
  draw(p, icon, color);
  return pm;
}
}  // namespace

QIcon tankIcon(TankIcon icon, const QColor& color, int size) {
  QIcon out;
  for (const double dpr : {1.0, 2.0}) out.addPixmap(render(icon, color, size, dpr));
  return out;
}

QPixmap tankPixmap(TankIcon icon, const QColor& color, int size) { return render(icon, color, size, 2.0); }
