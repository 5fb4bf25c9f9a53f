#include "features/kill_sheet/widgets/kill_sheet_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {
void draw(QPainter& p, KillIcon icon, const QColor& c, double s) {
  QPen pen(c, s / 12.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  const double u = s / 24.0;
  auto pt = [u](double x, double y) { return QPointF(x * u, y * u); };
  switch (icon) {
    case KillIcon::engineering: {  // a gear
      p.drawEllipse(pt(12, 12), 3.2 * u, 3.2 * u);
      for (int i = 0; i < 8; ++i) {
        p.save();
        p.translate(pt(12, 12));
        p.rotate(i * 45);
        p.drawLine(QPointF(0, -6.2 * u), QPointF(0, -9.5 * u));
        p.restore();
      }
      p.drawEllipse(pt(12, 12), 6.2 * u, 6.2 * u);
      break;
    }
    case KillIcon::lightning: {
      QPainterPath path;
      path.moveTo(pt(13.5, 2));
      path.lineTo(pt(5, 13.5));
      path.lineTo(pt(11.5, 13.5));
      path.lineTo(pt(10, 22));
      path.lineTo(pt(19, 10));
      path.lineTo(pt(12.5, 10));
      path.closeSubpath();
      p.setBrush(c);
      p.drawPath(path);
      break;
    }
    case KillIcon::water:
    case KillIcon::drop: {
      QPainterPath path;
      path.moveTo(pt(12, 2.5));
      path.cubicTo(pt(12, 2.5), pt(5, 11), pt(5, 15));
      path.arcTo(QRectF(pt(5, 8), pt(19, 22)), 180, 180);
      path.cubicTo(pt(19, 11), pt(12, 2.5), pt(12, 2.5));
      if (icon == KillIcon::drop) p.setBrush(c);
      p.drawPath(path);
      break;
    }
    case KillIcon::clipboard:
      p.drawRoundedRect(QRectF(pt(5, 4), pt(19, 21.5)), 2 * u, 2 * u);
      p.drawRect(QRectF(pt(9, 2.5), pt(15, 6)));
      p.drawLine(pt(8.5, 11), pt(15.5, 11));
      p.drawLine(pt(8.5, 15), pt(15.5, 15));
      break;
    case KillIcon::landscape: {
      QPainterPath path;
      path.moveTo(pt(2, 19));
      path.lineTo(pt(9, 8));
      path.lineTo(pt(13, 14));
      path.lineTo(pt(16, 10));
      path.lineTo(pt(22, 19));
      path.closeSubpath();
      p.drawPath(path);
      break;
    }
    case KillIcon::speedometer:
      p.drawArc(QRectF(pt(3, 5), pt(21, 23)), 0, 180 * 16);
      p.drawLine(pt(12, 14), pt(16.5, 9));
      p.drawLine(pt(3, 14), pt(21, 14));
      break;
    case KillIcon::compress:
      p.drawLine(pt(4, 12), pt(20, 12));
      p.drawLine(pt(12, 2), pt(12, 8));
      p.drawLine(pt(9, 5), pt(12, 8));
      p.drawLine(pt(15, 5), pt(12, 8));
      p.drawLine(pt(12, 22), pt(12, 16));
      p.drawLine(pt(9, 19), pt(12, 16));
      p.drawLine(pt(15, 19), pt(12, 16));
      break;
    case KillIcon::layers: {
      for (double y : {7.0, 12.0, 17.0}) {
        QPainterPath path;
        path.moveTo(pt(3, y));
        path.lineTo(pt(12, y - 4));
        path.lineTo(pt(21, y));
        path.lineTo(pt(12, y + 4));
        path.closeSubpath();
        p.drawPath(path);
      }
      break;
    }
    case KillIcon::clock:
      p.drawEllipse(pt(11, 11), 8 * u, 8 * u);
      p.drawLine(pt(11, 11), pt(11, 6.5));
      p.drawLine(pt(11, 11), pt(14, 12.5));
      p.setBrush(c);
      p.drawRect(QRectF(pt(16, 17), pt(22, 22)));
      break;
    case KillIcon::calculator:
      p.drawRoundedRect(QRectF(pt(5, 2.5), pt(19, 21.5)), 2 * u, 2 * u);
      p.drawRect(QRectF(pt(8, 5.5), pt(16, 9)));
      for (double y : {13.0, 17.5})
        for (double x : {9.0, 12.0, 15.0}) p.drawPoint(pt(x, y));
      break;
    case KillIcon::bin:
      p.drawLine(pt(4, 6), pt(20, 6));
      p.drawRect(QRectF(pt(10, 3), pt(14, 6)));
      p.drawRoundedRect(QRectF(pt(6, 6), pt(18, 21)), 1.5 * u, 1.5 * u);
      p.drawLine(pt(10, 10), pt(10, 17));
      p.drawLine(pt(14, 10), pt(14, 17));
      break;
    case KillIcon::info:
      p.drawEllipse(pt(12, 12), 9 * u, 9 * u);
      p.drawLine(pt(12, 11), pt(12, 17));
      p.drawPoint(pt(12, 7.5));
      break;
    case KillIcon::warning: {
      QPainterPath path;
      path.moveTo(pt(12, 3));
      path.lineTo(pt(22, 20.5));
      path.lineTo(pt(2, 20.5));
      path.closeSubpath();
      p.drawPath(path);
      p.drawLine(pt(12, 9.5), pt(12, 14.5));
      p.drawPoint(pt(12, 17.5));
      break;
    }
    case KillIcon::list:
      for (double y : {6.0, 12.0, 18.0}) {
        p.drawPoint(pt(4.5, y));
        p.drawLine(pt(8.5, y), pt(20, y));
      }
      break;
    case KillIcon::wand:
      p.drawLine(pt(4, 20), pt(15, 9));
      p.drawLine(pt(17, 3), pt(17, 7));
      p.drawLine(pt(15, 5), pt(19, 5));
      p.drawLine(pt(20, 10), pt(20, 13));
      p.drawLine(pt(18.5, 11.5), pt(21.5, 11.5));
      break;
    case KillIcon::plus:
      p.drawLine(pt(12, 5), pt(12, 19));
      p.drawLine(pt(5, 12), pt(19, 12));
      break;
    case KillIcon::radio:
      p.drawEllipse(pt(12, 12), 8 * u, 8 * u);
      p.setBrush(c);
      p.drawEllipse(pt(12, 12), 4 * u, 4 * u);
      break;
    case KillIcon::chart: {  // a falling line over two axes
      p.drawLine(pt(3, 3), pt(3, 21));
      p.drawLine(pt(3, 21), pt(21, 21));
      QPainterPath path;
      path.moveTo(pt(6, 6));
      path.lineTo(pt(10, 10));
      path.lineTo(pt(14, 12));
      path.lineTo(pt(20, 17));
      p.drawPath(path);
      break;
    }
  }
}
}  // namespace

QIcon killIcon(KillIcon icon, const QColor& color, int size) {
  QIcon out;
  for (int scale : {1, 2}) {
    QPixmap pm(size * scale, size * scale);
    pm.fill(Qt::transparent);
    {
      QPainter p(&pm);
      p.setRenderHint(QPainter::Antialiasing);
      draw(p, icon, color, size * scale);
    }
    pm.setDevicePixelRatio(scale);
    out.addPixmap(pm);
  }
  return out;
}
