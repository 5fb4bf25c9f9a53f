#pragma once

#include <qcoro/qcorotask.h>

#include <nlohmann/json_fwd.hpp>

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

// The academy's 3-D models: JSON files of parts, each a primitive (box, cylinder, lathe,
// torus, spring, sphere) whose triangle mesh is generated when the model is loaded.
// Model space is right-handed with y up; files give angles in degrees, code uses radians.

using Json = nlohmann::ordered_json;

// A model file that does not decode, a member of the wrong type, or a number out of range.
class Model3DFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Vec3 {
  double x = 0, y = 0, z = 0;

  Vec3 operator+(const Vec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
  Vec3 operator-(const Vec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
  Vec3 operator*(double k) const { return {x * k, y * k, z * k}; }
  double dot(const Vec3& o) const { return x * o.x + y * o.y + z * o.z; }
  Vec3 cross(const Vec3& o) const { return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x}; }
  double length() const;
  Vec3 normalized() const;  // itself when its length is 0
  // Rodrigues' rotation about the unit axis k by a radians (right-hand rule).
  Vec3 rotateAbout(const Vec3& k, double a) const;
  static Vec3 fromJson(const Json& j);
  bool operator==(const Vec3&) const = default;
};

// Bounds on what one file may ask for, so a hostile or mistyped file cannot allocate
// without limit.
namespace Model3DLimits {
inline constexpr int kMinSeg = 3;
inline constexpr int kMaxSeg = 256;
inline constexpr int kMaxSpringSegments = 20000;
inline constexpr int kMaxProfilePoints = 1000;
inline constexpr std::int64_t kMaxTriangles = 500000;
inline constexpr double kMaxMagnitude = 1e6;  // lengths, offsets and angles in degrees
}  // namespace Model3DLimits

struct Mesh3D {
  std::vector<Vec3> vertices;
  std::shared_ptr<const std::vector<int>> indices = std::make_shared<const std::vector<int>>();

  std::size_t triangleCount() const { return indices->size() / 3; }
  static Mesh3D primitive(const Json& part);
  static Mesh3D box(int n, double w, double h, double d);
  static Mesh3D lathe(const std::vector<std::pair<double, double>>& profile, int seg, bool split = true);
  static Mesh3D torus(int seg, int t, double R, double r);
  static Mesh3D spring(int s, double R, double r, double turns, double h);
  Mesh3D rotated(double rx, double ry, double rz) const;
  // The number under the key, or the default when absent or null; a non-number or a
  // non-finite number fails.
  static double _n(const Json& o, const char* key, double def);
};

struct Motion3D {
  QString type;
  Vec3 axis;
  double amount = 0;
  double phase = 0;
  bool spin = false;
  Vec3 pivot;
  static Motion3D fromJson(const Json& j);
};

struct Part3D {
  QString id;
  Mesh3D mesh;
  std::uint32_t color = 0xFF000000;  // ARGB, always opaque
  bool metal = true;
  Vec3 pos;
  Vec3 explode;
  std::optional<Motion3D> motion;
  std::optional<QString> item;

  // Where vertex v of the mesh sits at phase t0 (cycles) with explode factor e.
  Vec3 place(const Vec3& v, double t0, double e) const;
  static Part3D fromJson(const Json& j);
};

class Model3D {
 public:
  std::vector<Part3D> parts;
  double yaw = 35;
  double pitch = 20;
  double zoom = 1;

  // The largest |v + pos| over every vertex, at least 0.1; worked out once.
  double radius() const;
  std::size_t triangleCount() const;

  static Model3D fromJson(const Json& j);
  static std::shared_ptr<const Model3D> fromText(const QByteArray& text);
  // Shared per asset path for the life of the process; fails with AssetReadError or
  // Model3DFormatError, and a failed path is read again next time.
  static QCoro::Task<std::shared_ptr<const Model3D>> load(QString path);
  static void clearCacheForTests();

 private:
  mutable std::optional<double> radius_;
};
