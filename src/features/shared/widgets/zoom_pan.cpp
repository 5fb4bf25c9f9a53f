#include "features/shared/widgets/zoom_pan.h"

#include <QNativeGestureEvent>
#include <QPoint>
#include <algorithm>
#include <cmath>

void ZoomPan::zoomAt(double scale, QPointF anchor) {
  const QPointF at = (anchor - offset_) / scale_;  // the drawing's point under the anchor
  scale_ = scale;
  offset_ = anchor - at * scale_;
}

void ZoomPan::clamp(QSizeF drawing, QSizeF view, double margin) {
  const QSizeF scaled = drawing * scale_;
  auto axis = [margin](double o, double scaled, double view) {
    const double low = view - margin - scaled, high = margin;
    return low <= high ? std::clamp(o, low, high) : std::clamp(o, high, low);
  };
  offset_.setX(axis(offset_.x(), scaled.width(), view.width()));
  offset_.setY(axis(offset_.y(), scaled.height(), view.height()));
}

double ZoomPan::wheelFactor(QPoint angleDelta) { return std::pow(1.0015, angleDelta.y()); }

std::optional<double> ZoomPan::gestureFactor(QEvent* e) {
  if (e->type() != QEvent::NativeGesture) return std::nullopt;
  auto* g = static_cast<QNativeGestureEvent*>(e);
  if (g->gestureType() != Qt::ZoomNativeGesture) return std::nullopt;
  return 1 + g->value();
}

void ZoomPan::press(QPointF at) {
  dragFrom_ = at;
  dragged_ = false;
}

std::optional<QPointF> ZoomPan::moveTo(QPointF at) {
  if (!dragFrom_) return std::nullopt;
  const QPointF delta = at - *dragFrom_;
  if (!dragged_ && delta.manhattanLength() < 4) return std::nullopt;
  dragged_ = true;
  dragFrom_ = at;
  return delta;
}

bool ZoomPan::release() {
  const bool tap = dragFrom_ && !dragged_;
  dragFrom_.reset();
  return tap;
}
