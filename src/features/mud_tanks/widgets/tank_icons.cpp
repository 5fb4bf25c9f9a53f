#include "features/mud_tanks/widgets/tank_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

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
    case TankIcon::eye: {
      QPainterPath e;
      e.moveTo(2.5, 12);
      e.quadTo(12, 2.5, 21.5, 12);
      e.quadTo(12, 21.5, 2.5, 12);
      p.drawPath(e);
      p.drawEllipse(QPointF(12, 12), 3, 3);
      break;
    }
    case TankIcon::tune:
      p.drawLine(QPointF(3, 6), QPointF(21, 6));
      p.drawLine(QPointF(3, 12), QPointF(21, 12));
      p.drawLine(QPointF(3, 18), QPointF(21, 18));
      dot(QPointF(15, 6), 2.3);
      dot(QPointF(8, 12), 2.3);
      dot(QPointF(16, 18), 2.3);
      break;
    case TankIcon::drop: {
      QPainterPath d;
      d.moveTo(12, 3);
      d.cubicTo(16, 8.5, 18.5, 11.5, 18.5, 14.5);
      d.arcTo(QRectF(5.5, 8, 13, 13), 0, -180);
      d.cubicTo(5.5, 11.5, 8, 8.5, 12, 3);
      p.save();
      p.setBrush(color);
      p.drawPath(d);
      p.restore();
      break;
    }
    case TankIcon::rotate: {
      QPainterPath a;
      a.arcMoveTo(QRectF(4, 4, 16, 16), 20);
      a.arcTo(QRectF(4, 4, 16, 16), 20, 150);
      QPainterPath b;
      b.arcMoveTo(QRectF(4, 4, 16, 16), 200);
      b.arcTo(QRectF(4, 4, 16, 16), 200, 150);
      p.drawPath(a);
      p.drawPath(b);
      p.drawPolyline(QPolygonF({QPointF(2.5, 8), QPointF(4.6, 12.5), QPointF(8.5, 10)}));
      p.drawPolyline(QPolygonF({QPointF(21.5, 16), QPointF(19.4, 11.5), QPointF(15.5, 14)}));
      break;
    }
    case TankIcon::grid:
      for (double x : {4.0, 13.0})
        for (double y : {4.0, 13.0}) p.drawRect(QRectF(x, y, 7, 7));
      break;
    case TankIcon::board:
      p.drawRect(QRectF(3.5, 3.5, 8, 10));
      p.drawRect(QRectF(13.5, 3.5, 7, 5));
      p.drawRect(QRectF(3.5, 16.5, 8, 4));
      p.drawRect(QRectF(13.5, 11.5, 7, 9));
      break;
    case TankIcon::fullscreen:
      p.drawPolyline(QPolygonF({QPointF(4, 9), QPointF(4, 4), QPointF(9, 4)}));
      p.drawPolyline(QPolygonF({QPointF(15, 4), QPointF(20, 4), QPointF(20, 9)}));
      p.drawPolyline(QPolygonF({QPointF(20, 15), QPointF(20, 20), QPointF(15, 20)}));
      p.drawPolyline(QPolygonF({QPointF(9, 20), QPointF(4, 20), QPointF(4, 15)}));
      break;
    case TankIcon::help: {
      p.drawEllipse(QRectF(3, 3, 18, 18));
      QPainterPath q;
      q.moveTo(9.5, 9.5);
      q.cubicTo(9.5, 6, 14.5, 6, 14.5, 9.5);
      q.cubicTo(14.5, 12, 12, 12, 12, 14);
      p.drawPath(q);
      dot(QPointF(12, 17), 1.2);
      break;
    }
    case TankIcon::gear: {
      p.drawEllipse(QPointF(12, 12), 3, 3);
      QPolygonF teeth;
      for (int i = 0; i < 16; ++i) {
        const double a = i * 3.14159265358979 / 8;
        const double r = (i % 2 == 0) ? 9 : 7;
        teeth << QPointF(12 + r * std::cos(a), 12 + r * std::sin(a));
      }
      p.drawPolygon(teeth);
      break;
    }
    case TankIcon::linkOff:
      p.drawPolyline(QPolygonF({QPointF(10, 7), QPointF(7, 7), QPointF(3.5, 12), QPointF(7, 17), QPointF(10, 17)}));
      p.drawPolyline(QPolygonF({QPointF(14, 7), QPointF(17, 7), QPointF(20.5, 12), QPointF(17, 17), QPointF(14, 17)}));
      p.drawLine(QPointF(4, 4), QPointF(20, 20));
      break;
    case TankIcon::zoomIn:
    case TankIcon::zoomOut:
      p.drawEllipse(QPointF(10, 10), 6.5, 6.5);
      p.drawLine(QPointF(15, 15), QPointF(21, 21));
      p.drawLine(QPointF(7, 10), QPointF(13, 10));
      if (icon == TankIcon::zoomIn) p.drawLine(QPointF(10, 7), QPointF(10, 13));
      break;
    case TankIcon::restore: {
      QPainterPath arc;
      arc.arcMoveTo(QRectF(4, 4, 16, 16), 150);
      arc.arcTo(QRectF(4, 4, 16, 16), 150, -300);
      p.drawPath(arc);
      p.drawPolyline(QPolygonF({QPointF(2.5, 7.5), QPointF(5, 10.5), QPointF(8.5, 8.5)}));
      break;
    }
    case TankIcon::square:
      p.drawRoundedRect(QRectF(4, 4, 16, 16), 2, 2);
      break;
    case TankIcon::columns:
      p.drawRoundedRect(QRectF(3.5, 4, 4.5, 16), 1.5, 1.5);
      p.drawRoundedRect(QRectF(9.75, 4, 4.5, 16), 1.5, 1.5);
      p.drawRoundedRect(QRectF(16, 4, 4.5, 16), 1.5, 1.5);
      break;
    case TankIcon::carousel:
      p.drawRoundedRect(QRectF(7, 5, 10, 14), 1.5, 1.5);
      p.drawLine(QPointF(3, 7), QPointF(3, 17));
      p.drawLine(QPointF(21, 7), QPointF(21, 17));
      break;
    case TankIcon::lightbulb: {
      QPainterPath b;
      b.moveTo(9, 16);
      b.cubicTo(9, 13, 5.5, 12, 5.5, 8.5);
      b.arcTo(QRectF(5.5, 2, 13, 13), 180, -180);
      b.cubicTo(18.5, 12, 15, 13, 15, 16);
      b.closeSubpath();
      p.drawPath(b);
      p.drawLine(QPointF(9.5, 19), QPointF(14.5, 19));
      p.drawLine(QPointF(10.5, 21.5), QPointF(13.5, 21.5));
      break;
    }
    case TankIcon::ruler:
      p.save();
      p.translate(12, 12);
      p.rotate(-45);
      p.drawRect(QRectF(-10, -4, 20, 8));
      for (double x : {-6.0, -2.0, 2.0, 6.0}) p.drawLine(QPointF(x, -4), QPointF(x, -1));
      p.restore();
      break;
    case TankIcon::setSquare:
      p.drawPolygon(QPolygonF({QPointF(4, 4), QPointF(4, 20), QPointF(20, 20)}));
      p.drawPolygon(QPolygonF({QPointF(8, 11), QPointF(8, 16), QPointF(13, 16)}));
      break;
    case TankIcon::label:
      p.drawPolygon(QPolygonF({QPointF(3, 7), QPointF(15, 7), QPointF(21, 12), QPointF(15, 17), QPointF(3, 17)}));
      break;
    case TankIcon::appsSettings:
      p.drawRoundedRect(QRectF(3.5, 3.5, 17, 17), 3, 3);
      p.drawEllipse(QPointF(12, 12), 3.5, 3.5);
      p.drawLine(QPointF(12, 5.5), QPointF(12, 8.5));
      p.drawLine(QPointF(12, 15.5), QPointF(12, 18.5));
      p.drawLine(QPointF(5.5, 12), QPointF(8.5, 12));
      p.drawLine(QPointF(15.5, 12), QPointF(18.5, 12));
      break;
    case TankIcon::editNote:
      p.drawLine(QPointF(3, 6), QPointF(14, 6));
      p.drawLine(QPointF(3, 11), QPointF(14, 11));
      p.drawLine(QPointF(3, 16), QPointF(8, 16));
      p.drawPolyline(QPolygonF({QPointF(11, 20.5), QPointF(11.5, 17.5), QPointF(18.5, 10.5), QPointF(21, 13),
                                QPointF(14, 20), QPointF(11, 20.5)}));
      break;
    case TankIcon::chevronUp:
      p.drawPolyline(QPolygonF({QPointF(6, 15), QPointF(12, 9), QPointF(18, 15)}));
      break;
    case TankIcon::chevronDown:
      p.drawPolyline(QPolygonF({QPointF(6, 9), QPointF(12, 15), QPointF(18, 9)}));
      break;
    case TankIcon::chevronForward:
      p.drawPolyline(QPolygonF({QPointF(9, 5), QPointF(16, 12), QPointF(9, 19)}));
      break;
    case TankIcon::checkBox:
      p.drawRoundedRect(QRectF(4, 4, 16, 16), 2, 2);
      p.drawPolyline(QPolygonF({QPointF(8, 12), QPointF(11, 15), QPointF(16.5, 9)}));
      break;
    case TankIcon::arrowBack:
      p.drawLine(QPointF(4, 12), QPointF(20, 12));
      p.drawPolyline(QPolygonF({QPointF(11, 5), QPointF(4, 12), QPointF(11, 19)}));
      break;
    case TankIcon::resizeDiagonal:
      p.drawLine(QPointF(5, 5), QPointF(19, 19));
      p.drawPolyline(QPolygonF({QPointF(5, 12), QPointF(5, 5), QPointF(12, 5)}));
      p.drawPolyline(QPolygonF({QPointF(12, 19), QPointF(19, 19), QPointF(19, 12)}));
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

void paintTankIcon(QPainter& p, TankIcon icon, const QRectF& box, const QColor& color) {
  if (!(box.width() > 0) || !(box.height() > 0)) return;
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.translate(box.topLeft());
  p.scale(box.width() / 24.0, box.height() / 24.0);
  draw(p, icon, color);
  p.restore();
}
