#include "features/shared/icons/icon_set.h"

#include "core/theme/theme_follow.h"
#include "core/widgets/material_icons.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPainter>
#include <cmath>
#include <cstring>

namespace {

using Drawing = void (*)(QPainter&);

// A drill bit seen from below: the body and its cutters around it.
void drillBit(QPainter& p) {
  p.drawEllipse(QRectF(8.5, 8.5, 7, 7));
  for (int i = 0; i < 8; ++i) {
    const double a = i * M_PI / 4;
    p.drawLine(QPointF(12 + 6 * std::cos(a), 12 + 6 * std::sin(a)),
               QPointF(12 + 9 * std::cos(a), 12 + 9 * std::sin(a)));
  }
}

// A string stabiliser: the mandrel with a blade on either side.
void stabiliser(QPainter& p) {
  p.drawRect(QRectF(9, 3, 6, 18));
  p.drawRect(QRectF(4.5, 8, 4.5, 8));
  p.drawRect(QRectF(15, 8, 4.5, 8));
}

// The drawings, on a 24 x 24 grid with a 2-unit round pen.
Drawing tradeDrawing(const char* name) {
  static const struct {
    const char* name;
    Drawing draw;
  } table[] = {{"drill_bit", drillBit}, {"stabiliser", stabiliser}};
  for (const auto& t : table)
    if (std::strcmp(t.name, name) == 0) return t.draw;
  return nullptr;
}

}  // namespace

namespace icons {

void paint(QPainter& p, const char* name, const QRectF& box, const QColor& color) {
  if (!(box.width() > 0) || !(box.height() > 0)) return;
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.translate(box.topLeft());
  p.scale(box.width() / 24.0, box.height() / 24.0);
  if (const Drawing draw = tradeDrawing(name)) {
    p.setPen(QPen(color, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    draw(p);
  } else {
    material::paint(p, QString::fromLatin1(name), QRectF(0, 0, 24, 24), color);
  }
  p.restore();
}

QPixmap pixmap(const char* name, const QColor& color, int size, qreal dpr) {
  if (!tradeDrawing(name)) return material::pixmap(QString::fromLatin1(name), color, size, dpr);
  QPixmap pm(QSize(size, size) * dpr);
  pm.setDevicePixelRatio(dpr);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  paint(p, name, QRectF(0, 0, size, size), color);
  return pm;
}

QIcon icon(const char* name, const QColor& color, int size) {
  QIcon out;
  out.addPixmap(pixmap(name, color, size, 1.0));
  out.addPixmap(pixmap(name, color, size, 2.0));
  return out;
}

void setIcon(QAbstractButton* button, const char* name, const QColor& color, int size) {
  theme::followColour(button, color, [button, name, size](const QColor& c) { button->setIcon(icon(name, c, size)); });
}

void setPixmap(QLabel* label, const char* name, const QColor& color, int size) {
  theme::followColour(
      label, color, [label, name, size](const QColor& c) { label->setPixmap(icon(name, c, size).pixmap(size, size)); });
}

}  // namespace icons
