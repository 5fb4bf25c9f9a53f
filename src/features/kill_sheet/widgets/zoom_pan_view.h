#pragma once

#include "features/shared/widgets/zoom_pan.h"

#include <QColor>
#include <QPointF>
#include <QSizeF>
#include <QWidget>
#include <functional>
#include <optional>

// A view that shows a drawing of a fixed logical size (it may be far taller than the
// screen) with zoom and pan: the wheel scrolls, Ctrl+wheel and a pinch zoom about the
// pointer, dragging pans. The drawing is painted straight from its painter at the current
// zoom, so it stays sharp at every scale and costs only what the painter costs.
class ZoomPanView : public QWidget {
  Q_OBJECT
 public:
  using Painter = std::function<void(QPainter&, QSizeF)>;

  explicit ZoomPanView(QWidget* parent = nullptr);

  // The drawing's size; a width of 0 or less follows the view's width (less the margin).
  void setContentSize(QSizeF size);
  QSizeF contentSize() const;
  void setPainter(Painter painter);
  // The page behind the drawing and the box the drawing sits in.
  void setColours(const QColor& page, const QColor& box);
  // Space around the box inside the content (the box is centred across when narrower).
  void setContentMargin(double margin);
  void setScaleLimits(double minimum, double maximum);
  // How far past its edges the content may be dragged; none pans without limit.
  void setBoundaryMargin(std::optional<double> margin);

  double scale() const { return view_.scale(); }
  QPointF offset() const { return view_.offset(); }
  // Zoom to `scale` (held to the limits) keeping the content point under `anchor` in place.
  void zoomAt(double scale, QPointF anchor);
  void panBy(QPointF delta);

 signals:
  void tapped();

 protected:
  void paintEvent(QPaintEvent*) override;
  bool event(QEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  QSizeF fullSize() const;  // the content with its margin, unscaled
  void clampOffset();

  QSizeF content_{0, 0};
  Painter painter_;
  QColor page_ = Qt::white, box_ = Qt::white;
  double margin_ = 0;
  double minScale_ = 0.1, maxScale_ = 4;
  std::optional<double> boundary_ = 100.0;
  ZoomPan view_;
};
