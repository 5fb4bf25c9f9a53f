#pragma once

#include <QPointF>
#include <QSizeF>
#include <optional>

class QEvent;
class QPoint;

// The zoom and pan of a drawing shown in a widget: its scale and offset, zooming about a
// point, holding the offset to the drawing's edges, and the drag that pans it (a press that
// moves less than 4 pixels before it is let go is a tap). The widget keeps one and decides
// what the wheel, a pinch and a drag do.
class ZoomPan {
 public:
  double scale() const { return scale_; }
  QPointF offset() const { return offset_; }

  // To `scale`, keeping the drawing's point under `anchor` where it is (the caller holds the
  // scale to its limits first).
  void zoomAt(double scale, QPointF anchor);
  // The scale alone, the offset as it is.
  void setScale(double scale) { scale_ = scale; }
  void panBy(QPointF delta) { offset_ += delta; }
  // Holds the offset so that the view, of size `view`, shows at most `margin` beyond each
  // edge of a drawing of size `drawing` (unscaled); a drawing smaller than the view may move
  // within it by as much.
  void clamp(QSizeF drawing, QSizeF view, double margin);

  // The factor of a wheel turn that zooms.
  static double wheelFactor(QPoint angleDelta);
  // The factor of a touchpad's zoom gesture (a native gesture event), none for other events.
  static std::optional<double> gestureFactor(QEvent* e);

  // A drag: pressed at `at`; moved to `at`, giving the step to pan by once the drag has left
  // the tap's 4 pixels (none before); let go, telling whether it was a tap.
  void press(QPointF at);
  std::optional<QPointF> moveTo(QPointF at);
  bool release();
  bool pressed() const { return dragFrom_.has_value(); }
  bool dragged() const { return dragged_; }

 private:
  double scale_ = 1;
  QPointF offset_;
  std::optional<QPointF> dragFrom_;
  bool dragged_ = false;
};
