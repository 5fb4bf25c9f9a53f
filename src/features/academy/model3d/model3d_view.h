#pragma once

#include "core/runtime/clock.h"
#include "features/academy/model3d/model3d_painter.h"

#include <QPointer>
#include <QWidget>
#include <chrono>
#include <functional>

// Shows a model with its own camera, animation phase and frame clock: drag to orbit, wheel
// or pinch to zoom, tap to pick a part. The host passes its controls with setSettings().
class Model3DView : public QWidget {
  Q_OBJECT
 public:
  struct Settings {
    std::shared_ptr<const Model3D> model;
    double speed = 1;  // one motion cycle takes 2 / speed seconds
    bool playing = false;
    bool cut = false;
    double explodeFactor = 0;
    int resetTick = 0;  // a change resets the camera to the model's view
    std::optional<QString> selectedId{};
    std::function<void(const Part3D*)> onTap{};  // every tap, with the part or none
    QRgb background = 0xFFEFF3F7;
  };

  explicit Model3DView(Settings settings, QWidget* parent = nullptr);
  ~Model3DView() override;
  void setSettings(Settings settings);

  double phase() const { return phase_; }
  double yaw() const { return yaw_; }
  double pitch() const { return pitch_; }
  double zoom() const { return zoom_; }
  const ModelFrame& frame() const { return frame_; }

  // The gesture rules, also used by the pointer events.
  void scaleStart(QPointF focal);
  void scaleUpdate(QPointF focal, double scale, int pointers);
  void scrollBy(double dy);  // logical pixels; positive zooms out
  void tapAt(QPointF p);

 protected:
  void paintEvent(QPaintEvent*) override;
  void wheelEvent(QWheelEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  bool event(QEvent*) override;

 private:
  void resetView();
  void tick();

  Settings s_;
  TimerId clock_ = 0;
  double phase_ = 0;
  std::chrono::milliseconds lastElapsed_{0};
  bool haveElapsed_ = false;
  double yaw_ = 0, pitch_ = 0, zoom_ = 1, zoomAtStart_ = 1;
  std::optional<QPointF> lastFocal_;
  ModelFrame frame_;
  bool painted_ = false;
  std::optional<QPointF> pressAt_;
  bool dragging_ = false;
  int touchPointers_ = 0;
  bool touchMoved_ = false;
  double touchStartSpan_ = 0;
  QPointF touchStart_;
};
