#include "core/sheets/sheet_icons.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// Each icon is drawn on a 24 x 24 grid.
void draw(QPainter& p, SheetIcon icon) {
  QPainterPath path;
  switch (icon) {
    case SheetIcon::folder:
      path.moveTo(3, 7);
      path.lineTo(3, 18.5);
      path.quadTo(3, 19.5, 4, 19.5);
      path.lineTo(20, 19.5);
      path.quadTo(21, 19.5, 21, 18.5);
      path.lineTo(21, 8.5);
      path.quadTo(21, 7.5, 20, 7.5);
      path.lineTo(12, 7.5);
      path.lineTo(10, 5);
      path.lineTo(4, 5);
      path.quadTo(3, 5, 3, 6);
      path.closeSubpath();
      break;
    case SheetIcon::folderOpen:
      path.moveTo(3, 18.5);
      path.lineTo(3, 6);
      path.quadTo(3, 5, 4, 5);
      path.lineTo(10, 5);
      path.lineTo(12, 7.5);
      path.lineTo(19, 7.5);
      path.quadTo(20, 7.5, 20, 8.5);
      path.lineTo(20, 10.5);
      path.moveTo(3, 18.5);
      path.lineTo(6, 10.5);
      path.lineTo(22, 10.5);
      path.lineTo(19, 19.5);
      path.lineTo(4, 19.5);
      path.closeSubpath();
      break;
    case SheetIcon::noteAdd:
    case SheetIcon::document:
      path.moveTo(14, 3);
      path.lineTo(6, 3);
      path.quadTo(5, 3, 5, 4);
      path.lineTo(5, 20);
      path.quadTo(5, 21, 6, 21);
      path.lineTo(18, 21);
      path.quadTo(19, 21, 19, 20);
      path.lineTo(19, 8);
      path.closeSubpath();
      path.moveTo(14, 3);
      path.lineTo(14, 8);
      path.lineTo(19, 8);
      if (icon == SheetIcon::noteAdd) {
        path.moveTo(12, 11);
        path.lineTo(12, 18);
        path.moveTo(8.5, 14.5);
        path.lineTo(15.5, 14.5);
      } else {
        path.moveTo(8, 13);
        path.lineTo(16, 13);
        path.moveTo(8, 17);
        path.lineTo(14, 17);
      }
      break;
    case SheetIcon::ruler:
      path.addRoundedRect(QRectF(2.5, 7.5, 19, 9), 1.5, 1.5);
      for (int i = 0; i < 5; ++i) {
        const qreal x = 5.5 + i * 3.25;
        path.moveTo(x, 7.5);
        path.lineTo(x, i % 2 ? 10.5 : 12);
      }
      break;
    case SheetIcon::save:
    case SheetIcon::saveAs:
      path.moveTo(4, 4);
      path.lineTo(16.5, 4);
      path.lineTo(20, 7.5);
      path.lineTo(20, 20);
      path.lineTo(4, 20);
      path.closeSubpath();
      path.moveTo(7.5, 4);
      path.lineTo(7.5, 8.5);
      path.lineTo(15, 8.5);
      path.lineTo(15, 4);
      path.addRoundedRect(QRectF(7, 13, 10, 7), 1, 1);
      if (icon == SheetIcon::saveAs) {
        path.moveTo(14, 22);
        path.lineTo(22, 14);
      }
      break;
    case SheetIcon::share:
      path.addEllipse(QPointF(17.5, 5.5), 2.5, 2.5);
      path.addEllipse(QPointF(6.5, 12), 2.5, 2.5);
      path.addEllipse(QPointF(17.5, 18.5), 2.5, 2.5);
      path.moveTo(8.7, 10.7);
      path.lineTo(15.3, 6.8);
      path.moveTo(8.7, 13.3);
      path.lineTo(15.3, 17.2);
      break;
    case SheetIcon::restore:
    case SheetIcon::history:
      path.arcMoveTo(QRectF(4, 4, 16, 16), 160);
      path.arcTo(QRectF(4, 4, 16, 16), 160, -320);
      path.moveTo(2.5, 9);
      path.lineTo(4.5, 12.5);
      path.lineTo(7.5, 10);
      path.moveTo(12, 8);
      path.lineTo(12, 12.5);
      path.lineTo(15, 14.5);
      break;
    case SheetIcon::close:
      path.moveTo(6, 6);
      path.lineTo(18, 18);
      path.moveTo(18, 6);
      path.lineTo(6, 18);
      break;
    case SheetIcon::place:
      path.moveTo(12, 21.5);
      path.cubicTo(7, 15.5, 5, 12.5, 5, 9.5);
      path.arcTo(QRectF(5, 2.5, 14, 14), 180, -180);
      path.cubicTo(19, 12.5, 17, 15.5, 12, 21.5);
      path.addEllipse(QPointF(12, 9.5), 2.5, 2.5);
      break;
    case SheetIcon::bin:
      path.moveTo(4, 6.5);
      path.lineTo(20, 6.5);
      path.moveTo(9, 6.5);
      path.lineTo(9.5, 4);
      path.lineTo(14.5, 4);
      path.lineTo(15, 6.5);
      path.moveTo(6, 6.5);
      path.lineTo(7, 20);
      path.lineTo(17, 20);
      path.lineTo(18, 6.5);
      path.moveTo(10, 10);
      path.lineTo(10, 16.5);
      path.moveTo(14, 10);
      path.lineTo(14, 16.5);
      break;
    case SheetIcon::search:
      path.addEllipse(QPointF(10, 10), 6, 6);
      path.moveTo(14.5, 14.5);
      path.lineTo(20.5, 20.5);
      break;
    case SheetIcon::dropDown:
      path.moveTo(7, 10);
      path.lineTo(12, 15);
      path.lineTo(17, 10);
      break;
    case SheetIcon::back:
      path.moveTo(20, 12);
      path.lineTo(4.5, 12);
      path.moveTo(11, 5.5);
      path.lineTo(4.5, 12);
      path.lineTo(11, 18.5);
      break;
  }
  p.drawPath(path);
}

}  // namespace

QPixmap sheetIconPixmap(SheetIcon icon, const QColor& color, int size, qreal dpr) {
  QPixmap pm(QSize(size, size) * dpr);
  pm.setDevicePixelRatio(dpr);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(size / 24.0, size / 24.0);
  QPen pen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  draw(p, icon);
  return pm;
}

QIcon sheetIcon(SheetIcon icon, const QColor& color, int size) {
  QIcon out;
  out.addPixmap(sheetIconPixmap(icon, color, size, 1.0));
  out.addPixmap(sheetIconPixmap(icon, color, size, 2.0));
  return out;
}
