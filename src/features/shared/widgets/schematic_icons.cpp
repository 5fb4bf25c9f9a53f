#include "features/shared/widgets/schematic_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <cmath>

namespace {

// Draws the glyph in a 24 x 24 box.
void drawGlyph(QPainter& p, SchematicGlyph glyph, const QColor& c) {
  QPen pen(c, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  switch (glyph) {
    case SchematicGlyph::engineering: {
      p.drawEllipse(QPointF(12, 12), 3.2, 3.2);
      QPainterPath teeth;
      for (int i = 0; i < 8; ++i) {
        const double a = i * M_PI / 4;
        teeth.moveTo(12 + 6.2 * std::cos(a), 12 + 6.2 * std::sin(a));
        teeth.lineTo(12 + 9 * std::cos(a), 12 + 9 * std::sin(a));
      }
      p.drawEllipse(QPointF(12, 12), 6.2, 6.2);
      p.drawPath(teeth);
      break;
    }
    case SchematicGlyph::layers:
      p.drawPolygon(QPolygonF({QPointF(12, 3), QPointF(21, 8), QPointF(12, 13), QPointF(3, 8)}));
      p.drawPolyline(QPolygonF({QPointF(3, 12.5), QPointF(12, 17.5), QPointF(21, 12.5)}));
      p.drawPolyline(QPolygonF({QPointF(3, 16.5), QPointF(12, 21.5), QPointF(21, 16.5)}));
      break;
    case SchematicGlyph::architecture:
      p.drawEllipse(QPointF(12, 5), 2, 2);
      p.drawLine(QPointF(11, 7), QPointF(5, 21));
      p.drawLine(QPointF(13, 7), QPointF(19, 21));
      p.drawLine(QPointF(7.5, 15), QPointF(16.5, 15));
      break;
    case SchematicGlyph::terrain:
      p.drawPolygon(QPolygonF({QPointF(2, 19), QPointF(9, 8), QPointF(13, 14), QPointF(16, 10), QPointF(22, 19)}));
      break;
    case SchematicGlyph::lineChart:
      p.drawPolyline(QPolygonF({QPointF(3, 17), QPointF(9, 11), QPointF(13, 14), QPointF(21, 6)}));
      p.drawPolyline(QPolygonF({QPointF(3, 21), QPointF(9, 16), QPointF(13, 19), QPointF(21, 12)}));
      break;
    case SchematicGlyph::straighten:
      p.drawRect(QRectF(2, 8, 20, 8));
      for (double x : {6.0, 10.0, 14.0, 18.0}) p.drawLine(QPointF(x, 8), QPointF(x, x == 10.0 || x == 18.0 ? 13 : 11));
      break;
    case SchematicGlyph::unfoldMore:
      p.drawPolyline(QPolygonF({QPointF(7, 9), QPointF(12, 4), QPointF(17, 9)}));
      p.drawPolyline(QPolygonF({QPointF(7, 15), QPointF(12, 20), QPointF(17, 15)}));
      break;
    case SchematicGlyph::viewAgenda:
      p.drawRoundedRect(QRectF(4, 4, 16, 7), 1.5, 1.5);
      p.drawRoundedRect(QRectF(4, 13, 16, 7), 1.5, 1.5);
      break;
    case SchematicGlyph::viewList:
      for (double y : {6.0, 12.0, 18.0}) {
        p.drawPoint(QPointF(4, y));
        p.drawLine(QPointF(8, y), QPointF(20, y));
      }
      break;
    case SchematicGlyph::openInFull:
      p.drawPolyline(QPolygonF({QPointF(14, 4), QPointF(20, 4), QPointF(20, 10)}));
      p.drawLine(QPointF(20, 4), QPointF(13.5, 10.5));
      p.drawPolyline(QPolygonF({QPointF(10, 20), QPointF(4, 20), QPointF(4, 14)}));
      p.drawLine(QPointF(4, 20), QPointF(10.5, 13.5));
      break;
  }
}

}  // namespace

QIcon schematicIcon(SchematicGlyph glyph, const QColor& colour, int size) {
  QIcon icon;
  for (double dpr : {1.0, 2.0}) {
    QPixmap pixmap(QSize(size, size) * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 24.0, size / 24.0);
    drawGlyph(p, glyph, colour);
    p.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}
