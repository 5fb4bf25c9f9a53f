/*
 * Draws one frame of a model and records which part each pixel shows, so that a later tap can be
 * answered from the picture itself. paint places and projects the vertices, drops triangles that
 * are too close, cut off, degenerate or turned away, and shades the rest. Those are sorted far to
 * near and filled by DepthRaster into an image, while the part indices go into the returned frame.
 * hit then only looks up that table and does no geometry.
 */
#include "features/academy/model3d/model3d_painter.h"

#include "features/academy/model3d/model3d.h"

#include <QImage>
#include <QPainter>
#include <QPaintDevice>
#include <QPolygonF>
#include <algorithm>
#include <cmath>

namespace {

struct Drawn {
  ModelFrame::Triangle t;
  QRgb colour;
  double depth;
};

int channel(double c, double k, double spec) { return std::clamp(int(std::round((c * k + spec) * 255)), 0, 255); }

QRgb shade(QRgb c, double k, double spec) {
  return qRgba(channel(qRed(c) / 255.0, k, spec), channel(qGreen(c) / 255.0, k, spec),
               channel(qBlue(c) / 255.0, k, spec), 255);
}

int mix(int a, int b, double t) { return int(std::round(a + (b - a) * t)); }

// Fills the pixels whose centres one triangle covers, where it is nearer than what is there:
// `q` is the reciprocal of a corner's distance from the eye, which runs linearly across the
// screen, so the test is exact under the perspective.
class DepthRaster {
 public:
  // Pixels are written through a raw pointer, so the image must outlive the raster and keep its
  // buffer. Rows are w_ apart, which holds because 32-bit pixels leave no padding. A depth of 0
  // stands for infinitely far, so the first triangle with a positive reciprocal wins.
  DepthRaster(QImage& image, std::vector<int>& owner)
      : w_(image.width()), h_(image.height()), bits_(reinterpret_cast<QRgb*>(image.bits())), owner_(owner) {
    owner_.assign(size_t(w_) * size_t(h_), -1);
    depth_.assign(size_t(w_) * size_t(h_), 0.0f);
  }

  void fill(QPointF a, QPointF b, QPointF c, double qa, double qb, double qc, QRgb colour, int part) {
    // Twice the signed area; dividing by it makes the weights positive inside the triangle for
    // either winding.
    const double area = (b.x() - a.x()) * (c.y() - a.y()) - (b.y() - a.y()) * (c.x() - a.x());
    if (area == 0 || !std::isfinite(area)) return;
    const int x0 = std::max(0, int(std::floor(std::min({a.x(), b.x(), c.x()}))));
    const int x1 = std::min(w_ - 1, int(std::ceil(std::max({a.x(), b.x(), c.x()}))));
    const int y0 = std::max(0, int(std::floor(std::min({a.y(), b.y(), c.y()}))));
    const int y1 = std::min(h_ - 1, int(std::ceil(std::max({a.y(), b.y(), c.y()}))));
    const double inv = 1.0 / area;
    for (int y = y0; y <= y1; ++y) {
      const double py = y + 0.5;
      for (int x = x0; x <= x1; ++x) {
        const double px = x + 0.5;
        // Each corner's weight is the share of the triangle that the pixel and the far edge make.
        const double wa = ((b.x() - px) * (c.y() - py) - (b.y() - py) * (c.x() - px)) * inv;
        const double wb = ((c.x() - px) * (a.y() - py) - (c.y() - py) * (a.x() - px)) * inv;
        const double wc = 1.0 - wa - wb;
        // wc comes from a subtraction, so rounding can leave it a hair below zero on an edge; the
        // tolerance keeps that pixel.
        if (wa < 0 || wb < 0 || wc < -1e-12) continue;
        // Between corners at distances 2 and 4, q halfway across the screen is 0.375, which is a
        // distance of 2.67 and not 3.
        const float q = float(wa * qa + wb * qb + wc * qc);
        const size_t at = size_t(y) * size_t(w_) + size_t(x);
        // Later triangles are the nearer by their centres: on a tie they win.
        if (q < depth_[at]) continue;
        depth_[at] = q;
        bits_[at] = colour;
        owner_[at] = part;
      }
    }
  }

 private:
  int w_, h_;
  QRgb* bits_;
  std::vector<int>& owner_;
  std::vector<float> depth_;
};

QRgb towards(QRgb c, QRgb to, double t) {
  return qRgba(mix(qRed(c), qRed(to), t), mix(qGreen(c), qGreen(to), t), mix(qBlue(c), qBlue(to), t),
               mix(qAlpha(c), qAlpha(to), t));
}

}  // namespace

bool ModelFrame::inside(QPointF p, QPointF a, QPointF b, QPointF c) {
  const double d1 = (p.x() - b.x()) * (a.y() - b.y()) - (a.x() - b.x()) * (p.y() - b.y());
  const double d2 = (p.x() - c.x()) * (b.y() - c.y()) - (b.x() - c.x()) * (p.y() - c.y());
  const double d3 = (p.x() - a.x()) * (c.y() - a.y()) - (c.x() - a.x()) * (p.y() - a.y());
  const bool neg = d1 < 0 || d2 < 0 || d3 < 0;
  const bool pos = d1 > 0 || d2 > 0 || d3 > 0;
  return !(neg && pos);
}

const Part3D* ModelFrame::hit(QPointF p) const {
  if (!model) return nullptr;
  // p is in logical units and the table in device pixels: at a ratio of 2, (10.4, 5) is pixel (20,
  // 10).
  const int x = int(std::floor(p.x() * pixelRatio)), y = int(std::floor(p.y() * pixelRatio));
  if (x < 0 || y < 0 || x >= pixelsWide || y >= pixelsHigh) return nullptr;
  const size_t at = size_t(y) * size_t(pixelsWide) + size_t(x);
  if (at >= shownPart.size()) return nullptr;
  const int part = shownPart[at];
  return part >= 0 && size_t(part) < model->parts.size() ? &model->parts[size_t(part)] : nullptr;
}

ModelFrame ModelPainter::paint(QPainter& painter, QSizeF size) const {
  const double w = size.width(), h = size.height();
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setPen(Qt::NoPen);
  painter.fillRect(QRectF(0, 0, w, h), QColor::fromRgba(s_.background));
  ModelFrame frame;
  frame.model = s_.model;
  if (!s_.model) {
    painter.restore();
    return frame;
  }
  const Model3D& m = *s_.model;
  const double cy = std::cos(s_.yaw), sy = std::sin(s_.yaw), cp = std::cos(s_.pitch), sp = std::sin(s_.pitch);
  const double R = m.radius();
  // Pixels per model unit at the origin's depth: 2.3 radii fill the shorter side, which leaves a
  // margin for the perspective. With a side of 460, R = 1 and zoom 1 it is 200.
  const double S = std::min(w, h) / (2.3 * R) * s_.zoom;
  const double D = 4 * R;
  const double cutAt = 0.02 * R;
  // Explode offsets and motions are not inside the radius, so a part can come close to or
  // pass the eye; a triangle with a corner nearer than this is left out rather than drawn
  // mirrored or at huge coordinates.
  const double nearest = D - 0.05 * R;
  // Both lights are fixed to the model's axes, so orbiting does not move them over the model; the
  // highlight, worked out from nz, follows the camera.
  const Vec3 L1 = Vec3{-0.45, 0.75, 0.5}.normalized();
  const Vec3 L2 = Vec3{0.6, 0.2, -0.4}.normalized();
  auto viewZ = [&](const Vec3& v) { return v.y * sp + (v.x * sy + v.z * cy) * cp; };

  std::vector<double> depth;
  std::vector<Vec3> placed;
  std::vector<Drawn> drawn;
  for (size_t j = 0; j < m.parts.size(); ++j) {
    const Part3D& part = m.parts[j];
    // Mesh indices start from zero in each part, while points and depth run on over the whole
    // model; base joins the two. Every vertex is stored, even if its triangles are dropped, to
    // keep them in step.
    const int base = int(frame.points.size());
    placed.clear();
    Vec3 centroid;
    for (const Vec3& v : part.mesh.vertices) {
      const Vec3 p = part.place(v, s_.phase, s_.explodeFactor);
      placed.push_back(p);
      centroid = centroid + p;
      const double x1 = p.x * cy - p.z * sy;
      const double z1 = p.x * sy + p.z * cy;
      const double y2 = p.y * cp - z1 * sp;
      const double z2 = p.y * sp + z1 * cp;
      const double f = D / (D - z2);
      frame.points.emplace_back(w / 2 + x1 * S * f, h / 2 - y2 * S * f);
      depth.push_back(z2);
    }
    if (!placed.empty()) centroid = centroid * (1.0 / double(placed.size()));
    const bool selected = s_.selectedId && part.id == *s_.selectedId;
    const auto& idx = *part.mesh.indices;
    for (size_t t = 0; t + 2 < idx.size(); t += 3) {
      const int i0 = idx[t], i1 = idx[t + 1], i2 = idx[t + 2];
      const Vec3 &A = placed[size_t(i0)], &B = placed[size_t(i1)], &C = placed[size_t(i2)];
      const double z0 = depth[size_t(base + i0)], z1 = depth[size_t(base + i1)], z2 = depth[size_t(base + i2)];
      if (z0 >= nearest || z1 >= nearest || z2 >= nearest) continue;
      const Vec3 centre = (A + B + C) * (1.0 / 3);
      // The cut plane lies just in front of the model's origin and faces the eye, so it turns with
      // the camera. Triangles go or stay whole, by their centre.
      if (s_.cut && viewZ(centre) > cutAt) continue;
      Vec3 n = (B - A).cross(C - A);
      const double len = n.length();
      // A triangle with two equal corners has no normal; the lathe makes such ones where its
      // profile touches the axis.
      if (len == 0 || !std::isfinite(len)) continue;
      n = n * (1.0 / len);
      double nz = viewZ(n);
      if (!s_.cut) {
        // Winding is not relied on: the normal is turned to point away from the part's centroid,
        // and a negative nz then means a face turned from the eye.
        const double out = (centre - centroid).dot(n);
        if (out < 0 || std::isnan(out)) {
          n = n * -1;
          nz = -nz;
        }
        if (nz < -0.02) continue;
      }
      // With a cut, faces turned from the eye are kept, and are lit here as if they faced it.
      if (nz < 0) {
        n = n * -1;
        nz = -nz;
      }
      const double diffuse = 0.75 * std::max(0.0, n.dot(L1)) + 0.25 * std::max(0.0, n.dot(L2));
      // The highlight falls off fast: 0.35 at nz = 1, about 0.05 at nz = 0.9.
      const double spec = part.metal ? 0.35 * std::pow(std::max(0.0, nz), 18) : 0;
      QRgb c = shade(part.color, 0.55 + 0.6 * diffuse, spec);
      if (selected) c = towards(c, kAccent, 0.45);
      drawn.push_back({{int(j), base + i0, base + i1, base + i2}, c, (z0 + z1 + z2) / 3});
    }
  }
  // The depth buffer settles what shows at each pixel; this order decides the ties.
  std::sort(drawn.begin(), drawn.end(), [](const Drawn& a, const Drawn& b) { return a.depth < b.depth; });
  // Drawn into an image of the device's pixels with a depth for each, then shown at once.
  const double ratio = painter.device() ? std::max(1.0, painter.device()->devicePixelRatioF()) : 1.0;
  QImage image(std::max(1, int(std::ceil(w * ratio))), std::max(1, int(std::ceil(h * ratio))),
               QImage::Format_ARGB32_Premultiplied);
  image.fill(QColor::fromRgba(s_.background));
  frame.pixelsWide = image.width();
  frame.pixelsHigh = image.height();
  frame.pixelRatio = ratio;
  DepthRaster raster(image, frame.shownPart);
  frame.triangles.reserve(drawn.size());
  for (const Drawn& d : drawn) {
    const QPointF a = frame.points[size_t(d.t.a)] * ratio, b = frame.points[size_t(d.t.b)] * ratio,
                  c = frame.points[size_t(d.t.c)] * ratio;
    raster.fill(a, b, c, 1.0 / (D - depth[size_t(d.t.a)]), 1.0 / (D - depth[size_t(d.t.b)]),
                1.0 / (D - depth[size_t(d.t.c)]), d.colour, d.t.part);
    frame.triangles.push_back(d.t);
  }
  // Makes drawImage show the device pixels at the logical size; without it a ratio of 2 would draw
  // the picture twice as large.
  image.setDevicePixelRatio(ratio);
  painter.drawImage(QPointF(0, 0), image);
  painter.restore();
  return frame;
}
