/*
 * Shows a model in a widget and turns mouse, wheel, touch and trackpad input into camera changes
 * and taps. Drags and pinches go through scaleStart and then scaleUpdate, which needs the zoom and
 * focal point stored by the first. Changes to the camera or the phase only request a repaint;
 * paintEvent hands the current state to ModelPainter and keeps the returned frame. tapAt asks that
 * frame, so a tap is matched to the picture last painted.
 */
#include "features/academy/model3d/model3d_view.h"

#include "features/academy/model3d/model3d.h"

#include <QApplication>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QTouchEvent>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace {
constexpr double kMinZoom = 0.4, kMaxZoom = 4.0, kMaxPitch = 1.4;
constexpr std::chrono::milliseconds kFrame{16};
}  // namespace

Model3DView::Model3DView(Settings settings, QWidget* parent) : QWidget(parent), s_(std::move(settings)) {
  setObjectName(QStringLiteral("model3dView"));
  // The painter fills the whole widget, so Qt need not clear it first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  setAttribute(Qt::WA_AcceptTouchEvents);
  resetView();
  // The frame clock runs for the view's life; it repaints only while playing.
  QPointer<Model3DView> self(this);
  clock_ = Timers::instance().repeating(kFrame, [self] {
    if (self) self->tick();
  });
}

Model3DView::~Model3DView() { Timers::instance().cancel(clock_); }

void Model3DView::setSettings(Settings settings) {
  // Compared before the move overwrites the old settings. Other changes, such as the selection or
  // the cut, keep the user's camera.
  const bool reset = settings.resetTick != s_.resetTick || settings.model != s_.model;
  s_ = std::move(settings);
  if (reset) resetView();
  update();
}

void Model3DView::resetView() {
  const double d = std::numbers::pi / 180;
  yaw_ = s_.model ? s_.model->yaw * d : 35 * d;
  pitch_ = s_.model ? s_.model->pitch * d : 20 * d;
  zoom_ = s_.model ? s_.model->zoom : 1;
}

void Model3DView::tick() {
  const auto elapsed = Clock::instance().monotonic();
  const double dt = haveElapsed_ ? std::chrono::duration<double>(elapsed - lastElapsed_).count() : 0;
  lastElapsed_ = elapsed;
  haveElapsed_ = true;
  // A gap of half a second or more is skipped, so the motion does not jump after a stall. The time
  // is recorded while paused too, so resuming starts from a short step. At speed 1 a cycle takes
  // two seconds: 0.016 s adds 0.008.
  if (s_.playing && dt > 0 && dt < 0.5) {
    phase_ = std::fmod(phase_ + dt * s_.speed / 2, 1.0);
    if (phase_ < 0 || !std::isfinite(phase_)) phase_ = 0;
    update();
  }
}

void Model3DView::scaleStart(QPointF focal) {
  zoomAtStart_ = zoom_;
  lastFocal_ = focal;
}

// scale is measured from the start of the gesture, so it multiplies zoomAtStart_ and not the
// current zoom; focal moves are taken step by step. Dragging 100 pixels turns by 1 radian.
void Model3DView::scaleUpdate(QPointF focal, double scale, int pointers) {
  const QPointF delta = focal - lastFocal_.value_or(focal);
  lastFocal_ = focal;
  yaw_ -= delta.x() * 0.01;
  pitch_ = std::clamp(pitch_ + delta.y() * 0.01, -kMaxPitch, kMaxPitch);
  if (pointers >= 2 && std::isfinite(scale)) zoom_ = std::clamp(zoomAtStart_ * scale, kMinZoom, kMaxZoom);
  update();
}

void Model3DView::scrollBy(double dy) {
  if (!std::isfinite(dy)) return;
  // Multiplying makes equal scrolls zoom by equal ratios: 100 pixels down gives about 0.905 of the
  // zoom.
  zoom_ = std::clamp(zoom_ * std::pow(0.999, dy), kMinZoom, kMaxZoom);
  update();
}

void Model3DView::tapAt(QPointF p) {
  const Part3D* part = painted_ ? frame_.hit(p) : nullptr;
  if (s_.onTap) s_.onTap(part);
}

void Model3DView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  ModelPaintSettings ps{s_.model, yaw_, pitch_, zoom_, phase_, s_.explodeFactor, s_.cut, s_.selectedId, s_.background};
  frame_ = ModelPainter(std::move(ps)).paint(p, QSizeF(size()));
  painted_ = true;
}

void Model3DView::wheelEvent(QWheelEvent* e) {
  // A notch (120 units) is 100 logical pixels; Qt counts scrolling down as negative.
  const double dy = !e->pixelDelta().isNull() ? -double(e->pixelDelta().y()) : -e->angleDelta().y() / 120.0 * 100.0;
  scrollBy(dy);
  e->accept();
}

void Model3DView::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  pressAt_ = e->position();
  dragging_ = false;
  scaleStart(e->position());
}

void Model3DView::mouseMoveEvent(QMouseEvent* e) {
  if (!pressAt_) return;
  // Until the threshold is passed the press can still be a tap. lastFocal_ stays at the press
  // point meanwhile, so the first update includes that travel.
  if (!dragging_ && (e->position() - *pressAt_).manhattanLength() < QApplication::startDragDistance()) return;
  dragging_ = true;
  scaleUpdate(e->position(), 1, 1);
}

void Model3DView::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || !pressAt_) return;
  const bool tap = !dragging_;
  pressAt_.reset();
  dragging_ = false;
  if (tap) tapAt(e->position());
}

bool Model3DView::event(QEvent* e) {
  if (e->type() == QEvent::TouchBegin || e->type() == QEvent::TouchUpdate || e->type() == QEvent::TouchEnd ||
      e->type() == QEvent::TouchCancel) {
    auto* t = static_cast<QTouchEvent*>(e);
    std::vector<QPointF> down;
    for (const QEventPoint& p : t->points())
      if (p.state() != QEventPoint::Released) down.push_back(p.position());
    if (e->type() == QEvent::TouchEnd || e->type() == QEvent::TouchCancel || down.empty()) {
      // One finger that never moved far is a tap.
      if (touchPointers_ == 1 && !touchMoved_ && !t->points().isEmpty()) tapAt(t->points().first().position());
      touchPointers_ = 0;
      return true;
    }
    QPointF focal;
    for (const QPointF& p : down) focal += p;
    focal /= double(down.size());
    const double span = down.size() >= 2 ? QLineF(down[0], down[1]).length() : 0;
    if (int(down.size()) != touchPointers_) {
      // A new gesture, or a finger added or lifted: start again from here.
      if (touchPointers_ == 0) touchMoved_ = false;
      // A changed finger count shifts the focal point and the span; starting again from here keeps
      // the view from jumping. touchMoved_ is cleared only for a new gesture, so the last finger
      // of a moved pinch does not tap.
      touchPointers_ = int(down.size());
      touchStartSpan_ = span;
      touchStart_ = focal;
      scaleStart(focal);
      return true;
    }
    if ((focal - touchStart_).manhattanLength() >= QApplication::startDragDistance() || touchPointers_ >= 2)
      touchMoved_ = true;
    if (touchMoved_) scaleUpdate(focal, touchStartSpan_ > 0 ? span / touchStartSpan_ : 1, touchPointers_);
    return true;
  }
  if (e->type() == QEvent::NativeGesture) {
    auto* g = static_cast<QNativeGestureEvent*>(e);
    if (g->gestureType() == Qt::ZoomNativeGesture) {
      // The gesture's value is a change since the last event: 0.1 enlarges the current zoom by a
      // tenth.
      zoom_ = std::clamp(zoom_ * (1 + g->value()), kMinZoom, kMaxZoom);
      update();
      return true;
    }
  }
  return QWidget::event(e);
}
