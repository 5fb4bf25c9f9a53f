#include "features/kill_sheet/widgets/zoom_pan_view.h"

#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

ZoomPanView::ZoomPanView(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(false);
  setFocusPolicy(Qt::WheelFocus);
  setCursor(Qt::OpenHandCursor);
}

void ZoomPanView::setContentSize(QSizeF size) {
  content_ = size;
  clampOffset();
  update();
}

QSizeF ZoomPanView::contentSize() const {
  const double w = content_.width() > 0 ? content_.width() : std::max(0.0, width() - 2 * margin_);
  return QSizeF(w, content_.height());
}

void ZoomPanView::setPainter(Painter painter) {
  painter_ = std::move(painter);
  update();
}

void ZoomPanView::setColours(const QColor& page, const QColor& box) {
  page_ = page;
  box_ = box;
  update();
}

void ZoomPanView::setContentMargin(double margin) {
  margin_ = std::max(0.0, margin);
  update();
}

void ZoomPanView::setScaleLimits(double minimum, double maximum) {
  minScale_ = minimum;
  maxScale_ = std::max(minimum, maximum);
  scale_ = std::clamp(scale_, minScale_, maxScale_);
  clampOffset();
  update();
}

void ZoomPanView::setBoundaryMargin(std::optional<double> margin) {
  boundary_ = margin;
  clampOffset();
}

QSizeF ZoomPanView::fullSize() const {
  const QSizeF c = contentSize();
  return QSizeF(std::max(c.width() + 2 * margin_, double(width())), c.height() + 2 * margin_);
}

void ZoomPanView::zoomAt(double scale, QPointF anchor) {
  if (!std::isfinite(scale)) return;
  const double next = std::clamp(scale, minScale_, maxScale_);
  const QPointF at = (anchor - offset_) / scale_;  // the content point under the anchor
  scale_ = next;
  offset_ = anchor - at * scale_;
  clampOffset();
  update();
}

void ZoomPanView::panBy(QPointF delta) {
  offset_ += delta;
  clampOffset();
  update();
}

void ZoomPanView::clampOffset() {
  if (!boundary_) return;
  const double m = *boundary_;
  const QSizeF s = fullSize() * scale_;
  auto clampAxis = [m](double o, double scaled, double view) {
    // The view may show at most `m` of the page beyond each edge of the content.
    const double low = view - m - scaled, high = m;
    return low <= high ? std::clamp(o, low, high) : std::clamp(o, high, low);
  };
  offset_.setX(clampAxis(offset_.x(), s.width(), width()));
  offset_.setY(clampAxis(offset_.y(), s.height(), height()));
}

void ZoomPanView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), page_);
  const QSizeF c = contentSize(), full = fullSize();
  p.translate(offset_);
  p.scale(scale_, scale_);
  const QRectF box((full.width() - c.width()) / 2, margin_, c.width(), c.height());
  p.fillRect(box, box_);
  if (!painter_ || c.isEmpty()) return;
  p.setClipRect(box);
  p.translate(box.topLeft());
  painter_(p, c);
}

bool ZoomPanView::event(QEvent* e) {
  if (e->type() == QEvent::NativeGesture) {
    auto* g = static_cast<QNativeGestureEvent*>(e);
    if (g->gestureType() == Qt::ZoomNativeGesture) {
      zoomAt(scale_ * (1 + g->value()), g->position());
      return true;
    }
  }
  return QWidget::event(e);
}

void ZoomPanView::wheelEvent(QWheelEvent* e) {
  const QPoint steps = e->angleDelta();
  if (e->modifiers() & Qt::ControlModifier) {
    zoomAt(scale_ * std::pow(1.0015, steps.y()), e->position());
  } else {
    const QPoint px = e->pixelDelta().isNull() ? steps / 2 : e->pixelDelta();
    panBy(QPointF(px));
  }
  e->accept();
}

void ZoomPanView::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
  dragFrom_ = e->position();
  dragged_ = false;
  setCursor(Qt::ClosedHandCursor);
}

void ZoomPanView::mouseMoveEvent(QMouseEvent* e) {
  if (!dragFrom_) return;
  const QPointF delta = e->position() - *dragFrom_;
  if (!dragged_ && delta.manhattanLength() < 4) return;
  dragged_ = true;
  dragFrom_ = e->position();
  panBy(delta);
}

void ZoomPanView::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || !dragFrom_) return QWidget::mouseReleaseEvent(e);
  dragFrom_.reset();
  setCursor(Qt::OpenHandCursor);
  if (!dragged_) emit tapped();
}

void ZoomPanView::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  clampOffset();
}
