#include "features/files/widgets/store_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <cmath>

namespace {

using P = QPointF;

QPainterPath folderPath() {
  QPainterPath p;
  p.moveTo(3, 7);
  p.lineTo(3, 18.5);
  p.quadTo(3, 20, 4.5, 20);
  p.lineTo(19.5, 20);
  p.quadTo(21, 20, 21, 18.5);
  p.lineTo(21, 9);
  p.quadTo(21, 7.5, 19.5, 7.5);
  p.lineTo(11.5, 7.5);
  p.lineTo(9.5, 5);
  p.lineTo(4.5, 5);
  p.quadTo(3, 5, 3, 6.5);
  p.closeSubpath();
  return p;
}

QPainterPath cloudPath() {
  QPainterPath p;
  p.moveTo(7, 18);
  p.arcTo(QRectF(2.5, 10, 8, 8), 270, -180);
  p.arcTo(QRectF(6, 5, 11, 11), 160, -150);
  p.arcTo(QRectF(14, 10, 8, 8), 90, -180);
  p.closeSubpath();
  return p;
}

void arrow(QPainter& p, P from, P to) {
  p.drawLine(from, to);
  const double a = std::atan2(to.y() - from.y(), to.x() - from.x());
  for (double s : {2.5, -2.5}) p.drawLine(to, to - P(4 * std::cos(a + s * 0.3), 4 * std::sin(a + s * 0.3)));
}

void paintIcon(QPainter& p, StoreIcon icon, const QColor& c) {
  p.setPen(QPen(c, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  switch (icon) {
    case StoreIcon::folder: p.setBrush(c); p.drawPath(folderPath()); break;
    case StoreIcon::folderOff: p.drawPath(folderPath()); p.drawLine(P(3, 3), P(21, 21)); break;
    case StoreIcon::folderNew:
      p.drawPath(folderPath());
      p.drawLine(P(12, 11), P(12, 17));
      p.drawLine(P(9, 14), P(15, 14));
      break;
    case StoreIcon::folderDelete:
      p.drawPath(folderPath());
      p.drawLine(P(9.5, 11.5), P(14.5, 16.5));
      p.drawLine(P(14.5, 11.5), P(9.5, 16.5));
      break;
    case StoreIcon::file: {
      QPainterPath f;
      f.moveTo(6, 3); f.lineTo(14, 3); f.lineTo(19, 8); f.lineTo(19, 21); f.lineTo(6, 21); f.closeSubpath();
      p.drawPath(f);
      p.drawPolyline(QPolygonF({P(14, 3), P(14, 8), P(19, 8)}));
      break;
    }
    case StoreIcon::checkCircle:
      p.setBrush(c);
      p.drawEllipse(P(12, 12), 9, 9);
      p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      p.drawPolyline(QPolygonF({P(8, 12.5), P(11, 15.5), P(16.5, 9)}));
      break;
    case StoreIcon::more:
      p.setBrush(c);
      for (double y : {6.0, 12.0, 18.0}) p.drawEllipse(P(12, y), 1.4, 1.4);
      break;
    case StoreIcon::chevronForward: p.drawPolyline(QPolygonF({P(9, 6), P(15, 12), P(9, 18)})); break;
    case StoreIcon::back: arrow(p, P(19, 12), P(5, 12)); break;
    case StoreIcon::arrowUp: arrow(p, P(12, 19), P(12, 5)); break;
    case StoreIcon::close: p.drawLine(P(6, 6), P(18, 18)); p.drawLine(P(18, 6), P(6, 18)); break;
    case StoreIcon::cloud: p.drawPath(cloudPath()); break;
    case StoreIcon::cloudDone:
      p.drawPath(cloudPath());
      p.drawPolyline(QPolygonF({P(9, 13.5), P(11.5, 16), P(15.5, 11.5)}));
      break;
    case StoreIcon::cloudOff: p.drawPath(cloudPath()); p.drawLine(P(3, 3), P(21, 21)); break;
    case StoreIcon::cloudSync:
      p.drawPath(cloudPath());
      p.drawArc(QRectF(9, 10, 6, 6), 30 * 16, 240 * 16);
      break;
    case StoreIcon::device:
      p.drawRoundedRect(QRectF(7, 2.5, 10, 19), 2, 2);
      p.drawLine(P(11, 18.5), P(13, 18.5));
      break;
    case StoreIcon::link:
    case StoreIcon::linkOff:
      p.drawRoundedRect(QRectF(2.5, 8.5, 10, 7), 3.5, 3.5);
      p.drawRoundedRect(QRectF(11.5, 8.5, 10, 7), 3.5, 3.5);
      if (icon == StoreIcon::linkOff) p.drawLine(P(4, 4), P(20, 20));
      break;
    case StoreIcon::openLink:
      p.drawPolyline(QPolygonF({P(11, 5), P(5, 5), P(5, 19), P(19, 19), P(19, 13)}));
      arrow(p, P(11, 13), P(19, 5));
      break;
    case StoreIcon::share:
      p.drawEllipse(P(18, 5.5), 2.5, 2.5);
      p.drawEllipse(P(6, 12), 2.5, 2.5);
      p.drawEllipse(P(18, 18.5), 2.5, 2.5);
      p.drawLine(P(8.2, 10.8), P(15.8, 6.7));
      p.drawLine(P(8.2, 13.2), P(15.8, 17.3));
      break;
    case StoreIcon::settings:
      p.drawEllipse(P(12, 12), 3, 3);
      for (int k = 0; k < 8; ++k) {
        const double a = k * M_PI / 4;
        p.drawLine(P(12 + 6 * std::cos(a), 12 + 6 * std::sin(a)), P(12 + 8.5 * std::cos(a), 12 + 8.5 * std::sin(a)));
      }
      p.drawEllipse(P(12, 12), 6, 6);
      break;
    case StoreIcon::backup:
      p.drawPath(cloudPath());
      arrow(p, P(12, 17), P(12, 10));
      break;
    case StoreIcon::tune:
      for (double y : {6.0, 12.0, 18.0}) p.drawLine(P(4, y), P(20, y));
      p.setBrush(c);
      p.drawEllipse(P(15, 6), 2, 2);
      p.drawEllipse(P(8, 12), 2, 2);
      p.drawEllipse(P(13, 18), 2, 2);
      break;
    case StoreIcon::search: p.drawEllipse(P(10, 10), 6, 6); p.drawLine(P(14.5, 14.5), P(20, 20)); break;
    case StoreIcon::upload:
      arrow(p, P(12, 16), P(12, 4));
      p.drawPolyline(QPolygonF({P(5, 15), P(5, 20), P(19, 20), P(19, 15)}));
      break;
    case StoreIcon::download:
      arrow(p, P(12, 4), P(12, 16));
      p.drawPolyline(QPolygonF({P(5, 15), P(5, 20), P(19, 20), P(19, 15)}));
      break;
    case StoreIcon::camera:
      p.drawRoundedRect(QRectF(3, 7, 18, 13), 2, 2);
      p.drawPolyline(QPolygonF({P(8, 7), P(9.5, 4.5), P(14.5, 4.5), P(16, 7)}));
      p.drawEllipse(P(12, 13.5), 3.5, 3.5);
      break;
    case StoreIcon::photos:
    case StoreIcon::addPhoto:
      p.drawRoundedRect(QRectF(3, 5, 16, 14), 2, 2);
      p.drawPolyline(QPolygonF({P(4, 17), P(9, 12), P(12, 15), P(14, 13), P(18, 17)}));
      if (icon == StoreIcon::addPhoto) {
        p.drawLine(P(19, 2), P(19, 8));
        p.drawLine(P(16, 5), P(22, 5));
      } else {
        p.drawEllipse(P(8, 9), 1.3, 1.3);
      }
      break;
    case StoreIcon::rotate:
      p.drawArc(QRectF(5, 5, 14, 14), 100 * 16, 260 * 16);
      arrow(p, P(9, 5.5), P(13.5, 5));
      break;
    case StoreIcon::crop:
      p.drawPolyline(QPolygonF({P(7, 3), P(7, 17), P(21, 17)}));
      p.drawPolyline(QPolygonF({P(3, 7), P(17, 7), P(17, 21)}));
      break;
    case StoreIcon::blackWhite: {
      p.drawEllipse(P(12, 12), 8, 8);
      QPainterPath half;
      half.moveTo(12, 4);
      half.arcTo(QRectF(4, 4, 16, 16), 90, 180);
      half.closeSubpath();
      p.fillPath(half, c);
      break;
    }
    case StoreIcon::restart:
    case StoreIcon::sync:
      p.drawArc(QRectF(5, 5, 14, 14), 30 * 16, 300 * 16);
      arrow(p, P(17, 6), P(18, 10));
      break;
    case StoreIcon::remove:
      p.drawRect(QRectF(6.5, 7, 11, 13));
      p.drawLine(P(4.5, 7), P(19.5, 7));
      p.drawLine(P(10, 4), P(14, 4));
      p.drawLine(P(10, 10), P(10, 17));
      p.drawLine(P(14, 10), P(14, 17));
      break;
    case StoreIcon::brain:
      p.drawEllipse(QRectF(4, 5, 9, 14));
      p.drawEllipse(QRectF(11, 5, 9, 14));
      p.drawLine(P(12, 6), P(12, 18));
      break;
    case StoreIcon::save:
      p.drawRoundedRect(QRectF(4, 4, 16, 16), 2, 2);
      p.drawRect(QRectF(8, 4, 8, 5));
      p.drawEllipse(P(12, 14.5), 2.5, 2.5);
      break;
    case StoreIcon::wand:
      p.drawLine(P(4, 20), P(15, 9));
      for (const P& s : {P(17, 4), P(20, 8), P(13, 5)}) p.drawPoint(s);
      break;
    case StoreIcon::label:
    case StoreIcon::newLabel:
    case StoreIcon::category:
      p.drawPolygon(QPolygonF({P(3, 7), P(15, 7), P(21, 12), P(15, 17), P(3, 17)}));
      if (icon == StoreIcon::newLabel) {
        p.drawLine(P(9, 9.5), P(9, 14.5));
        p.drawLine(P(6.5, 12), P(11.5, 12));
      }
      break;
    case StoreIcon::selectAll:
      p.drawRoundedRect(QRectF(4, 4, 16, 16), 2, 2);
      p.drawPolyline(QPolygonF({P(8, 12), P(11, 15), P(16, 9)}));
      break;
    case StoreIcon::move:
      p.drawPath(folderPath());
      arrow(p, P(8, 14), P(16, 14));
      break;
    case StoreIcon::rename:
      p.drawLine(P(5, 19), P(16, 8));
      p.drawLine(P(14, 6), P(18, 10));
      p.drawLine(P(4, 20), P(8, 20));
      break;
    case StoreIcon::copy:
      p.drawRoundedRect(QRectF(8, 8, 12, 12), 2, 2);
      p.drawPolyline(QPolygonF({P(16, 4), P(4, 4), P(4, 16)}));
      break;
    case StoreIcon::sparkles:
      for (const auto& [x, y, r] : {std::tuple{10.0, 12.0, 6.0}, std::tuple{18.0, 6.0, 3.0}}) {
        p.drawLine(P(x - r, y), P(x + r, y));
        p.drawLine(P(x, y - r), P(x, y + r));
      }
      break;
    case StoreIcon::chat:
      p.drawRoundedRect(QRectF(3, 4, 18, 13), 3, 3);
      p.drawPolyline(QPolygonF({P(8, 17), P(8, 21), P(12, 17)}));
      break;
  }
}

}  // namespace

QIcon storeIcon(StoreIcon icon, const QColor& color, int size) {
  QIcon out;
  for (qreal dpr : {1.0, 2.0}) {
    QPixmap pm(QSize(size, size) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 24.0, size / 24.0);
    paintIcon(p, icon, color);
    p.end();
    out.addPixmap(pm);
  }
  return out;
}
