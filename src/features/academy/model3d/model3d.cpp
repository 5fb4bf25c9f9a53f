/*
 * Turns a model's JSON into parts with ready triangle meshes, and works out where a part's
 * vertices sit at a moment of its motion. Text goes from load through fromText to
 * Model3D::fromJson, which builds each part with Part3D::fromJson; that calls Mesh3D::primitive to
 * pick a generator such as box or lathe. The small readers at the top check type and range as they
 * fetch, and a bad value throws Model3DFormatError, so no half-read model is returned. Finished
 * models are shared through one cache keyed by path.
 */
#include "features/academy/model3d/model3d.h"

#include "core/platform/app_assets.h"
#include "core/utils/json.h"

#include <cmath>
#include <map>
#include <numbers>

namespace {

using namespace Model3DLimits;
constexpr double kPi = std::numbers::pi;

[[noreturn]] void modelFail(const std::string& what) { throw Model3DFormatError(what); }

std::map<QString, std::shared_ptr<const Model3D>>& modelCache() {
  static std::map<QString, std::shared_ptr<const Model3D>> c;
  return c;
}

// Gives null only when the key is absent. A key whose value is JSON null still gives a pointer, so
// text, flag and vec refuse it, while _n treats it as absent.
const Json* modelMember(const Json& o, const char* key) {
  const auto it = o.find(key);
  return it == o.end() ? nullptr : &*it;
}

double number(const Json& v, const std::string& what) {
  if (!v.is_number()) modelFail(what + " is not a number");
  const double d = v.get<double>();
  if (!std::isfinite(d)) modelFail(what + " is not a finite number");
  if (std::abs(d) > kMaxMagnitude) modelFail(what + " is out of range");
  return d;
}

// A length or count: bounded so that the meshes and the view stay finite.
double bounded(const Json& o, const char* key, double def) {
  const double d = Mesh3D::_n(o, key, def);
  if (std::abs(d) > kMaxMagnitude) modelFail(std::string("\"") + key + "\" is out of range");
  return d;
}

QString text(const Json& o, const char* key) {
  const Json* v = modelMember(o, key);
  if (!v) modelFail(std::string("missing \"") + key + "\"");
  if (!v->is_string()) modelFail(std::string("\"") + key + "\" is not text");
  return QString::fromStdString(v->get<std::string>());
}

bool flag(const Json& o, const char* key, bool def) {
  const Json* v = modelMember(o, key);
  if (!v) return def;
  if (!v->is_boolean()) modelFail(std::string("\"") + key + "\" is not true or false");
  return v->get<bool>();
}

Vec3 vec(const Json& o, const char* key, Vec3 def) {
  const Json* v = modelMember(o, key);
  return v ? Vec3::fromJson(*v) : def;
}

// Drops the first character whatever it is and keeps the low 24 bits of the rest, so an alpha in
// the text is overridden: "#80FF8800" and "#FF8800" both give 0xFFFF8800.
std::uint32_t colour(const QString& c) {
  const QString digits = c.mid(1);
  bool ok = false;
  const qulonglong v = digits.toULongLong(&ok, 16);
  if (digits.isEmpty() || !ok || digits.startsWith(QLatin1Char('+')) || digits.startsWith(QLatin1Char('-')))
    modelFail("\"color\" is not a hexadecimal colour: " + c.toStdString());
  return std::uint32_t(v & 0xFFFFFFu) | 0xFF000000u;
}

// Appends a grid of n by n cells over the parallelogram at corner o with edges u and v: (n + 1) *
// (n + 1) vertices and 2 * n * n triangles, so n = 4 adds 25 and 32. The triangles wind so that
// their normals point along u x v; box orders its edges so that this is outward for positive
// sizes.
void face(Mesh3D& m, std::vector<int>& idx, int n, Vec3 o, Vec3 u, Vec3 v) {
  const int base = int(m.vertices.size());
  for (int i = 0; i <= n; ++i)
    for (int j = 0; j <= n; ++j) m.vertices.push_back(o + u * (double(j) / n) + v * (double(i) / n));
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const int k = base + (n + 1) * i + j;
      idx.insert(idx.end(), {k, k + 1, k + n + 2, k, k + n + 2, k + n + 1});
    }
}

}  // namespace

double Vec3::length() const { return std::sqrt(x * x + y * y + z * z); }

Vec3 Vec3::normalized() const {
  const double l = length();
  return l == 0 ? *this : *this * (1.0 / l);
}

Vec3 Vec3::rotateAbout(const Vec3& k, double a) const {
  const double c = std::cos(a), s = std::sin(a);
  return *this * c + k.cross(*this) * s + k * (k.dot(*this) * (1 - c));
}

Vec3 Vec3::fromJson(const Json& j) {
  if (!j.is_array()) modelFail("a vector is not a list");
  if (j.size() < 3) modelFail("a vector has fewer than three numbers");
  return {number(j[0], "a vector"), number(j[1], "a vector"), number(j[2], "a vector")};
}

double Mesh3D::_n(const Json& o, const char* key, double def) {
  const Json* v = modelMember(o, key);
  if (!v || v->is_null()) return def;
  if (!v->is_number()) modelFail(std::string("\"") + key + "\" is not a number");
  const double d = v->get<double>();
  if (!std::isfinite(d)) modelFail(std::string("\"") + key + "\" is not a finite number");
  return d;
}

Mesh3D Mesh3D::box(int n, double w, double h, double d) {
  Mesh3D m;
  std::vector<int> idx;
  m.vertices.reserve(6 * (n + 1) * (n + 1));
  face(m, idx, n, {-w / 2, -h / 2, d / 2}, {w, 0, 0}, {0, h, 0});
  face(m, idx, n, {w / 2, -h / 2, -d / 2}, {-w, 0, 0}, {0, h, 0});
  face(m, idx, n, {-w / 2, h / 2, d / 2}, {w, 0, 0}, {0, 0, -d});
  face(m, idx, n, {-w / 2, -h / 2, -d / 2}, {w, 0, 0}, {0, 0, d});
  face(m, idx, n, {w / 2, -h / 2, d / 2}, {0, 0, -d}, {0, h, 0});
  face(m, idx, n, {-w / 2, -h / 2, -d / 2}, {0, 0, d}, {0, h, 0});
  m.indices = std::make_shared<const std::vector<int>>(std::move(idx));
  return m;
}

// Sweeps a profile of (radius, y) points about the y axis in seg steps. The last column of
// vertices repeats the first, so the index arithmetic never has to wrap round. An empty profile or
// no segments gives a mesh without triangles.
Mesh3D Mesh3D::lathe(const std::vector<std::pair<double, double>>& profile, int seg, bool split) {
  Mesh3D m;
  if (profile.empty() || seg < 1) return m;
  double ymax = 0;
  for (const auto& p : profile) ymax = std::max(ymax, std::abs(p.second));
  std::vector<std::pair<double, double>> q{profile.front()};
  for (size_t i = 1; i < profile.size(); ++i) {
    const auto [pr, py] = profile[i - 1];
    const auto [cr, cy] = profile[i];
    const double L = std::hypot(cr - pr, cy - py);
    int n = 1;
    // Pieces are at most half of ymax long until the cap of six is reached. For a cylinder with r
    // = 0.5 and h = 1, ymax is 0.5, so each end's edge of length 0.5 becomes 2 pieces and the wall
    // of length 1 becomes 4. A profile lying wholly at y = 0 stays unsplit, which avoids a
    // division by zero.
    if (split && ymax != 0) n = int(std::clamp(std::ceil(L / (0.5 * ymax)), 1.0, 6.0));
    for (int k = 1; k <= n; ++k) q.emplace_back(pr + (cr - pr) * k / n, py + (cy - py) * k / n);
  }
  const int mq = int(q.size());
  // Checked before the vertices are reserved, and in 64 bits so that the product cannot overflow.
  // That cylinder with 24 segments has 9 points: 2 * 24 * 8 = 384 triangles.
  if (std::int64_t(2) * seg * (mq - 1) > kMaxTriangles) modelFail("the lathe has too many triangles");
  m.vertices.reserve(size_t(seg + 1) * mq);
  for (int k = 0; k <= seg; ++k) {
    const double th = k * 2 * kPi / seg;
    const double c = std::cos(th), s = std::sin(th);
    for (const auto& [r, y] : q) m.vertices.push_back({r * c, y, r * s});
  }
  std::vector<int> idx;
  idx.reserve(size_t(seg) * (mq - 1) * 6);
  for (int k = 0; k < seg; ++k)
    for (int l = 0; l + 1 < mq; ++l) {
      const int a = mq * k + l, b = mq * (k + 1) + l;
      idx.insert(idx.end(), {a, b, b + 1, a, b + 1, a + 1});
    }
  m.indices = std::make_shared<const std::vector<int>>(std::move(idx));
  return m;
}

// R runs from the y axis to the middle of the tube, r is the tube's own radius. Both directions
// store their start again at the end, hence the stride of t + 1 below.
Mesh3D Mesh3D::torus(int seg, int t, double R, double r) {
  Mesh3D m;
  if (seg < 1 || t < 1) return m;
  for (int i = 0; i <= seg; ++i) {
    const double th = i * 2 * kPi / seg;
    for (int j = 0; j <= t; ++j) {
      const double ph = j * 2 * kPi / t;
      m.vertices.push_back(
          {(R + r * std::cos(ph)) * std::cos(th), r * std::sin(ph), (R + r * std::cos(ph)) * std::sin(th)});
    }
  }
  std::vector<int> idx;
  for (int i = 0; i < seg; ++i)
    for (int j = 0; j < t; ++j) {
      const int a = (t + 1) * i + j, b = (t + 1) * (i + 1) + j;
      idx.insert(idx.end(), {a, b, b + 1, a, b + 1, a + 1});
    }
  m.indices = std::make_shared<const std::vector<int>>(std::move(idx));
  return m;
}

// Sweeps a six-sided wire along a helix from y = -h / 2 to h / 2. s is the number of segments per
// turn: 20 with 5 turns makes 100 segments and 1200 triangles. Each ring stores 7 points, the last
// repeating the first, so a + 7 is the same point on the next ring. Negative or tiny turns give an
// empty mesh.
Mesh3D Mesh3D::spring(int s, double R, double r, double turns, double h) {
  Mesh3D m;
  const double countD = std::round(s * turns);  // halves away from zero
  if (!std::isfinite(countD) || std::abs(countD) > kMaxSpringSegments) modelFail("the spring has too many segments");
  const int count = int(countD);
  // No segment: no wire, rather than a division by zero.
  if (count < 1) return m;
  for (int i = 0; i <= count; ++i) {
    const double th = turns * 2 * kPi * i / count;
    const double y = i * h / count - h / 2;
    for (int j = 0; j <= 6; ++j) {
      const double ph = j * 2 * kPi / 6;
      m.vertices.push_back(
          {(R + r * std::cos(ph)) * std::cos(th), y + r * std::sin(ph), (R + r * std::cos(ph)) * std::sin(th)});
    }
  }
  std::vector<int> idx;
  for (int i = 0; i < count; ++i)
    for (int j = 0; j < 6; ++j) {
      const int a = 7 * i + j;
      idx.insert(idx.end(), {a, a + 7, a + 8, a, a + 8, a + 1});
    }
  m.indices = std::make_shared<const std::vector<int>>(std::move(idx));
  return m;
}

// Turns about the fixed x, y and z axes in that order; another order would give another pose.
// Rotation leaves the triangles' corners as they are, so the index list is shared, not copied.
Mesh3D Mesh3D::rotated(double rx, double ry, double rz) const {
  Mesh3D m;
  m.indices = indices;
  m.vertices.reserve(vertices.size());
  const double d = kPi / 180;
  for (const Vec3& v : vertices)
    m.vertices.push_back(
        v.rotateAbout({1, 0, 0}, rx * d).rotateAbout({0, 1, 0}, ry * d).rotateAbout({0, 0, 1}, rz * d));
  return m;
}

// Reads the shape's numbers from the part object itself, beside its id and colour. A "lod" of 1
// selects a coarser box, cylinder, torus or spring; lathe and sphere ignore it.
Mesh3D Mesh3D::primitive(const Json& o) {
  // Detail is bounded: below 3 segments there is no solid, above 256 no visible gain. Only
  // the primitives that go around an axis read it.
  const auto segments = [&o] {
    const double segD = _n(o, "seg", 24);
    // The upper test lets in fractions that truncate into range: 256.9 becomes 256, while 2.9 is
    // refused.
    if (segD < kMinSeg || segD >= kMaxSeg + 1)
      modelFail("\"seg\" must be between " + std::to_string(kMinSeg) + " and " + std::to_string(kMaxSeg));
    return int(std::trunc(segD));
  };
  const Json* lod = modelMember(o, "lod");
  const bool low = lod && lod->is_number() && lod->get<double>() == 1;
  const QString prim = text(o, "prim");
  if (prim == QLatin1String("box")) {
    const Json* size = modelMember(o, "size");
    if (!size) modelFail("missing \"size\"");
    const Vec3 s = Vec3::fromJson(*size);
    return box(low ? 1 : 4, s.x, s.y, s.z);
  }
  if (prim == QLatin1String("cyl")) {
    const double r = bounded(o, "r", 0.5), h = bounded(o, "h", 1), r2 = bounded(o, "r2", r), ri = bounded(o, "ri", 0);
    const double h2 = h / 2;
    std::vector<std::pair<double, double>> p;
    // With an inner radius the profile ends at its first point, so the lathe also makes the inside
    // wall. Without one it starts and ends on the axis and gives a solid. r2 is the top radius and
    // falls back to r, which makes a straight cylinder.
    if (ri > 0) p = {{ri, -h2}, {r, -h2}, {r2, h2}, {ri, h2}, {ri, -h2}};
    else p = {{0, -h2}, {r, -h2}, {r2, h2}, {0, h2}};
    return lathe(p, segments(), !low);
  }
  if (prim == QLatin1String("lathe")) {
    const Json* prof = modelMember(o, "profile");
    if (!prof) modelFail("missing \"profile\"");
    if (!prof->is_array()) modelFail("\"profile\" is not a list");
    if (prof->empty()) modelFail("\"profile\" is empty");
    if (prof->size() > size_t(kMaxProfilePoints)) modelFail("\"profile\" has too many points");
    std::vector<std::pair<double, double>> p;
    for (const Json& pt : *prof) {
      if (!pt.is_array() || pt.size() < 2) modelFail("a profile point is not a pair of numbers");
      p.emplace_back(number(pt[0], "a profile point"), number(pt[1], "a profile point"));
    }
    return lathe(p, segments(), true);
  }
  if (prim == QLatin1String("torus"))
    return torus(segments(), low ? 5 : 10, bounded(o, "R", 0.5), bounded(o, "r", 0.1));
  if (prim == QLatin1String("spring"))
    return spring(low ? 8 : 20, bounded(o, "R", 0.3), bounded(o, "r", 0.04), bounded(o, "turns", 5),
                  bounded(o, "h", 1));
  if (prim == QLatin1String("sphere")) {
    const double r = bounded(o, "r", 0.5);
    std::vector<std::pair<double, double>> p;
    // Half a circle from the bottom pole to the top in 12 steps of 15 degrees. A step is about
    // 0.26 r long, under the lathe's limit of 0.5 r, so the split adds nothing and 24 segments
    // give 576 triangles.
    for (int i = 0; i <= 12; ++i) p.emplace_back(r * std::sin(i * kPi / 12), -r * std::cos(i * kPi / 12));
    return lathe(p, segments(), true);
  }
  modelFail("Unknown primitive " + prim.toStdString());
}

Motion3D Motion3D::fromJson(const Json& j) {
  if (!j.is_object()) modelFail("\"motion\" is not an object");
  Motion3D m;
  m.type = text(j, "type");
  const Json* axis = modelMember(j, "axis");
  if (!axis) modelFail("missing \"axis\"");
  // rotateAbout needs a unit axis, and for a slide the unit length makes amount the distance
  // travelled.
  m.axis = Vec3::fromJson(*axis).normalized();
  m.amount = bounded(j, "amount", 0);
  m.phase = bounded(j, "phase", 0);
  m.spin = flag(j, "spin", false);
  m.pivot = vec(j, "pivot", {});
  return m;
}

Part3D Part3D::fromJson(const Json& j) {
  if (!j.is_object()) modelFail("a part is not an object");
  Part3D p;
  p.mesh = Mesh3D::primitive(j);
  if (const Json* rot = modelMember(j, "rot")) {
    const Vec3 r = Vec3::fromJson(*rot);
    // The rotation is baked into the vertices here, so place and radius need not know of it.
    // Motion axis and pivot are not turned with it.
    p.mesh = p.mesh.rotated(r.x, r.y, r.z);
  }
  p.id = text(j, "id");
  p.color = colour(text(j, "color"));
  p.metal = flag(j, "metal", true);
  p.pos = vec(j, "pos", {});
  p.explode = vec(j, "explode", {});
  if (const Json* m = modelMember(j, "motion")) p.motion = Motion3D::fromJson(*m);
  if (modelMember(j, "item")) p.item = text(j, "item");
  return p;
}

Vec3 Part3D::place(const Vec3& v, double t0, double e) const {
  const Vec3 ex = explode * e;
  if (!motion) return v + pos + ex;
  // fmod keeps the sign of its input, so a negative sum is moved up by one: 0.2 with a phase of
  // -0.5 gives -0.3, then 0.7.
  double t = std::fmod(t0 + motion->phase, 1.0);
  if (t < 0) t += 1;
  const double th = 2 * kPi * t;
  if (motion->type == QLatin1String("rotate")) {
    // A spin makes one full turn per cycle and ignores amount. Otherwise the part swings to both
    // sides: an amount of 30 gives +30 degrees at t = 0.25 and -30 at t = 0.75.
    const double angle = motion->spin ? th : motion->amount * kPi / 180 * std::sin(th);
    return (v - motion->pivot).rotateAbout(motion->axis, angle) + motion->pivot + pos + ex;
  }
  // Any type other than "rotate" slides out along the axis and back: an amount of 2 gives 0 at t =
  // 0, 1 at 0.25, 2 at 0.5 and 1 again at 0.75.
  const double d = motion->amount * (0.5 - 0.5 * std::cos(th));
  return v + pos + motion->axis * d + ex;
}

// Leaves out motion and explode offsets, so the painter's scale holds still while parts move. The
// result is kept from the first call on, so parts must be complete by then.
double Model3D::radius() const {
  if (!radius_) {
    double r = 0.1;
    for (const Part3D& p : parts)
      for (const Vec3& v : p.mesh.vertices) r = std::max(r, (v + p.pos).length());
    radius_ = r;
  }
  return *radius_;
}

std::size_t Model3D::triangleCount() const {
  std::size_t n = 0;
  for (const Part3D& p : parts) n += p.mesh.triangleCount();
  return n;
}

Model3D Model3D::fromJson(const Json& j) {
  if (!j.is_object()) modelFail("a model is not an object");
  Model3D m;
  Json empty = Json::object();
  const Json* view = modelMember(j, "view");
  if (view && !view->is_object()) modelFail("\"view\" is not an object");
  if (!view) view = &empty;
  const Json* parts = modelMember(j, "parts");
  if (!parts) modelFail("missing \"parts\"");
  if (!parts->is_array()) modelFail("\"parts\" is not a list");
  std::int64_t triangles = 0;
  for (const Json& p : *parts) {
    m.parts.push_back(Part3D::fromJson(p));
    triangles += std::int64_t(m.parts.back().mesh.triangleCount());
    // Checked after each part, so reading stops at the part that passes the limit instead of
    // building the rest.
    if (triangles > kMaxTriangles) modelFail("the model has more than " + std::to_string(kMaxTriangles) + " triangles");
  }
  m.yaw = bounded(*view, "yaw", 35);
  m.pitch = bounded(*view, "pitch", 20);
  m.zoom = bounded(*view, "zoom", 1);
  return m;
}

std::shared_ptr<const Model3D> Model3D::fromText(const QByteArray& text) {
  const auto j = json::parse(std::string_view(text.constData(), size_t(text.size())));
  if (!j) modelFail("the model is not valid JSON");
  if (!j->is_object()) modelFail("the model's top level is not an object");
  return std::make_shared<const Model3D>(fromJson(*j));
}

QCoro::Task<std::shared_ptr<const Model3D>> Model3D::load(QString path) {
  std::shared_ptr<const Model3D> hit;
  if (modelCache().count(path)) hit = modelCache().at(path);
  if (hit) co_return hit;
  std::shared_ptr<const Model3D> model = fromText(AppAssets::load(path));
  // Reached only when reading and decoding did not throw, so a failed path leaves no entry behind.
  modelCache()[path] = model;
  co_return model;
}

void Model3D::clearCacheForTests() { modelCache().clear(); }
