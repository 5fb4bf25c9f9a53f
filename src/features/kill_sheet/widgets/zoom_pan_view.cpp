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
  view_.setScale(std::clamp(view_.scale(), minScale_, maxScale_));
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
  view_.zoomAt(std::clamp(scale, minScale_, maxScale_), anchor);
  clampOffset();
  update();
}

void ZoomPanView::panBy(QPointF delta) {
  view_.panBy(delta);
  clampOffset();
  update();
}

void ZoomPanView::clampOffset() {
  // The view may show at most the boundary margin of the page beyond each edge of the content.
  if (boundary_) view_.clamp(fullSize(), QSizeF(size()), *boundary_);
}

void ZoomPanView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), page_);
  const QSizeF c = contentSize(), full = fullSize();
  p.translate(view_.offset());
  p.scale(view_.scale(), view_.scale());
  const QRectF box((full.width() - c.width()) / 2, margin_, c.width(), c.height());
  p.fillRect(box, box_);
  if (!painter_ || c.isEmpty()) return;
  p.setClipRect(box);
  p.translate(box.topLeft());
  painter_(p, c);
}

bool ZoomPanView::event(QEvent* e) {
  if (const std::optional<double> factor = ZoomPan::gestureFactor(e)) {
    zoomAt(view_.scale() * *factor, static_cast<QNativeGestureEvent*>(e)->position());
    return true;
  }
  return QWidget::event(e);
}

void ZoomPanView::wheelEvent(QWheelEvent* e) {
  const QPoint steps = e->angleDelta();
  if (e->modifiers() & Qt::ControlModifier) {
    zoomAt(view_.scale() * ZoomPan::wheelFactor(steps), e->position());
  } else {
    const QPoint px = e->pixelDelta().isNull() ? steps / 2 : e->pixelDelta();
    panBy(QPointF(px));
  }
  e->accept();
}

void ZoomPanView::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
  view_.press(e->position());
  setCursor(Qt::ClosedHandCursor);
}

void ZoomPanView::mouseMoveEvent(QMouseEvent* e) {
  if (const std::optional<QPointF> step = view_.moveTo(e->position())) panBy(*step);
}

void ZoomPanView::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || !view_.pressed()) return QWidget::mouseReleaseEvent(e);
  const bool tap = view_.release();
  setCursor(Qt::OpenHandCursor);
  if (tap) emit tapped();
}

void ZoomPanView::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  clampOffset();
}
