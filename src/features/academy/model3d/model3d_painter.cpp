#include "features/academy/model3d/model3d_painter.h"

#include "features/academy/model3d/model3d.h"

#include <QPainter>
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
  for (auto it = triangles.rbegin(); it != triangles.rend(); ++it)
    if (inside(p, points[it->a], points[it->b], points[it->c])) return &model->parts[size_t(it->part)];
  return nullptr;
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
  const double S = std::min(w, h) / (2.3 * R) * s_.zoom;
  const double D = 4 * R;
  const double cutAt = 0.02 * R;
  // Explode offsets and motions are not inside the radius, so a part can come close to or
  // pass the eye; a triangle with a corner nearer than this is left out rather than drawn
  // mirrored or at huge coordinates.
  const double nearest = D - 0.05 * R;
  const Vec3 L1 = Vec3{-0.45, 0.75, 0.5}.normalized();
  const Vec3 L2 = Vec3{0.6, 0.2, -0.4}.normalized();
  auto viewZ = [&](const Vec3& v) { return v.y * sp + (v.x * sy + v.z * cy) * cp; };

  std::vector<double> depth;
  std::vector<Vec3> placed;
  std::vector<Drawn> drawn;
  for (size_t j = 0; j < m.parts.size(); ++j) {
    const Part3D& part = m.parts[j];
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
      if (s_.cut && viewZ(centre) > cutAt) continue;
      Vec3 n = (B - A).cross(C - A);
      const double len = n.length();
      if (len == 0 || !std::isfinite(len)) continue;
      n = n * (1.0 / len);
      double nz = viewZ(n);
      if (!s_.cut) {
        const double out = (centre - centroid).dot(n);
        if (out < 0 || std::isnan(out)) {
          n = n * -1;
          nz = -nz;
        }
        if (nz < -0.02) continue;
      }
      if (nz < 0) {
        n = n * -1;
        nz = -nz;
      }
      const double diffuse = 0.75 * std::max(0.0, n.dot(L1)) + 0.25 * std::max(0.0, n.dot(L2));
      const double spec = part.metal ? 0.35 * std::pow(std::max(0.0, nz), 18) : 0;
      QRgb c = shade(part.color, 0.55 + 0.6 * diffuse, spec);
      if (selected) c = towards(c, kAccent, 0.45);
      drawn.push_back({{int(j), base + i0, base + i1, base + i2}, c, (z0 + z1 + z2) / 3});
    }
  }
  std::sort(drawn.begin(), drawn.end(), [](const Drawn& a, const Drawn& b) { return a.depth < b.depth; });
  QPointF tri[3];
  QRgb last = 0;
  bool haveBrush = false;
  frame.triangles.reserve(drawn.size());
  for (const Drawn& d : drawn) {
    if (!haveBrush || d.colour != last) {
      painter.setBrush(QColor::fromRgba(d.colour));
      last = d.colour;
      haveBrush = true;
    }
    tri[0] = frame.points[size_t(d.t.a)];
    tri[1] = frame.points[size_t(d.t.b)];
    tri[2] = frame.points[size_t(d.t.c)];
    painter.drawConvexPolygon(tri, 3);
    frame.triangles.push_back(d.t);
  }
  painter.restore();
  return frame;
}
