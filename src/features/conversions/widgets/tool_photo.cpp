#include "features/conversions/widgets/tool_photo.h"

#include <QPainter>
#include <QPainterPath>

ToolPhoto::ToolPhoto(HandToolKind kind, int height, QWidget* parent) : QWidget(parent), kind_(kind), height_(height) {
  setObjectName(QStringLiteral("toolPhoto"));
  setFixedSize(sizeHint());
  setAccessibleName(handtoolkind::title(kind) + QStringLiteral(" studio photograph"));
}

QSize ToolPhoto::sizeHint() const { return QSize(qRound(0.75 * height_), height_); }

const QImage& ToolPhoto::sheet() {
  static const QImage image(QString::fromLatin1(kResource));
  return image;
}

void ToolPhoto::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const qreal h = height();
  const qreal w = 0.75 * h;
  QPainterPath clip;
  clip.addRoundedRect(QRectF(0, 0, w, h), 16, 16);
  p.setClipPath(clip);
  const int index = static_cast<int>(kind_);
  const int column = index % 4, row = index / 4;
  // The whole sheet, stretched to four cells across and two down, shifted to this cell.
  const QRectF target(-column * w, -row * h, 4 * w, 2 * h);
  if (!sheet().isNull()) p.drawImage(target, sheet());
  else p.fillRect(rect(), QColor(0xE0E0E0));
}
