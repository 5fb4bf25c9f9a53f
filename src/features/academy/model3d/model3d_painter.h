#pragma once

#include <QPointF>
#include <QRgb>
#include <QSizeF>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

class Model3D;
struct Part3D;
class QPainter;

// One painted frame, kept by the view for taps: the drawn triangles from far to near, the
// screen point of every placed vertex (part after part), the model's parts, and which part
// each pixel shows.
struct ModelFrame {
  struct Triangle {
    int part = 0;
    int a = 0, b = 0, c = 0;  // indices into points
  };
  std::vector<Triangle> triangles;
  std::vector<QPointF> points;
  std::shared_ptr<const Model3D> model;
  // Per device pixel, row after row: the index of the part seen there, -1 for none.
  std::vector<int> shownPart;
  int pixelsWide = 0, pixelsHigh = 0;
  double pixelRatio = 1;

  // The part under a point: the one seen at that pixel, or none.
  const Part3D* hit(QPointF p) const;
  // Whether p lies in the triangle, edges included, whatever its winding.
  static bool inside(QPointF p, QPointF a, QPointF b, QPointF c);
};

// What one paint of a model needs: the camera, the phase and the panel's controls.
struct ModelPaintSettings {
  std::shared_ptr<const Model3D> model;
  double yaw = 0;    // radians
  double pitch = 0;  // radians
  double zoom = 1;
  double phase = 0;  // cycles, in [0, 1)
  double explodeFactor = 0;
  bool cut = false;
  std::optional<QString> selectedId;
  QRgb background = 0xFFEFF3F7;
};

// Draws a model with flat-shaded triangles through a depth buffer, so that a face behind
// another never shows over it whatever the two triangles' sizes: places each part at the
// phase, projects with a perspective camera, culls faces turned away, lights them with two
// fixed lights and fills each pixel whose centre a triangle covers, without antialiasing.
class ModelPainter {
 public:
  explicit ModelPainter(ModelPaintSettings settings) : s_(std::move(settings)) {}
  ModelFrame paint(QPainter& painter, QSizeF size) const;

  static constexpr QRgb kAccent = 0xFFF06422;

 private:
  ModelPaintSettings s_;
};
