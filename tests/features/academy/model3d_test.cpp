/*
 * Checks the geometry and file format of the 3D models, from single primitive meshes up to whole
 * models read through the asset layer. Short JSON texts go through Mesh3D::primitive or
 * Model3D::fromText, and the results are compared with counts and positions worked out by hand.
 * Malformed or oversized texts must throw Model3DFormatError. The tests of Model3D::load depend on
 * state shared by the process, namely the asset root, the read observer and the model cache, so
 * the test that changes these puts them back before it ends.
 */
#include "features/academy/model3d/model3d.h"

#include "core/platform/app_assets.h"
#include "core/utils/json.h"
#include "support/await_task.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>

namespace {

// The result is dereferenced without a check, so the text must be valid JSON. Malformed files are
// tested through Model3D::fromText instead.
Json parse(const char* text) { return *json::parse(text); }

// Builds the mesh from a bare part, without the "id" that Model3D::fromText demands.
Mesh3D mesh(const char* part) { return Mesh3D::primitive(parse(part)); }

void expectNear(const Vec3& a, const Vec3& b) {
  EXPECT_NEAR(a.x, b.x, 1e-9);
  EXPECT_NEAR(a.y, b.y, 1e-9);
  EXPECT_NEAR(a.z, b.z, 1e-9);
}

// Round shapes are grids: seg + 1 columns, as the seam column is stored twice, by a number of
// rings. The default cylinder has 24 segments and 9 rings: 25 × 9 = 225 vertices and 24 × 8 × 2 =
// 384 triangles. A box face is a 4 × 4 grid of squares, so six faces give 6 × 25 = 150 vertices
// and 6 × 32 = 192 triangles.
TEST(Mesh3D, PrimitivesHaveTheirVertexAndTriangleCounts) {
  struct Case {
    const char* part;
    size_t vertices, triangles;
  };
  // Only a numeric "lod" of 1 lowers the detail; true and "1" are ignored without an error. A
  // fractional "seg" is cut down, not rounded: 12.9 gives 12.
  const Case cases[] = {
      {R"({"prim": "box", "size": [1, 1, 1]})", 150, 192},
      {R"({"prim": "box", "size": [1, 1, 1], "lod": 1})", 24, 12},
      {R"({"prim": "box", "size": [1, 1, 1], "lod": 1.0})", 24, 12},
      {R"({"prim": "box", "size": [1, 1, 1], "lod": true})", 150, 192},
      {R"({"prim": "box", "size": [1, 1, 1], "lod": "1"})", 150, 192},
      {R"({"prim": "cyl"})", 225, 384},
      {R"({"prim": "cyl", "lod": 1})", 100, 144},
      {R"({"prim": "cyl", "ri": 0.3})", 275, 480},
      {R"({"prim": "cyl", "seg": 12.9})", 13 * 9, 12 * 8 * 2},
      {R"({"prim": "sphere"})", 325, 576},
      {R"({"prim": "torus"})", 275, 480},
      {R"({"prim": "torus", "lod": 1})", 150, 240},
      {R"({"prim": "spring"})", 707, 1200},
      {R"({"prim": "spring", "lod": 1})", 287, 480},
      {R"({"prim": "spring", "turns": 0})", 0, 0},  // no segment: an empty mesh, no division by zero
      {R"({"prim": "lathe", "profile": [[1, 0]]})", 25, 0},
      {R"({"prim": "lathe", "profile": [[0, 0], [1, 0], [1, 2]], "seg": 4})", 5 * 4,
       4 * 3 * 2},  // the long side splits in two
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.part);
    const Mesh3D m = mesh(k.part);
    EXPECT_EQ(m.vertices.size(), k.vertices);
    EXPECT_EQ(m.triangleCount(), k.triangles);
    // An index past the end would make any code that follows the triangles read outside the vertex
    // list.
    for (int i : *m.indices) ASSERT_LT(size_t(i), m.vertices.size());
  }
}

TEST(Mesh3D, BoxFacesPointOutwards) {
  const Mesh3D m = Mesh3D::box(2, 2, 3, 4);
  const auto& idx = *m.indices;
  for (size_t t = 0; t < idx.size(); t += 3) {
    const Vec3 a = m.vertices[idx[t]], b = m.vertices[idx[t + 1]], c = m.vertices[idx[t + 2]];
    const Vec3 centre = (a + b + c) * (1.0 / 3);
    // The box is centred on the origin, so a triangle's centre also points outwards from it. A
    // positive dot product with the edges' cross product means the winding gives an outward
    // normal; swapping two indices would flip the sign.
    EXPECT_GT((b - a).cross(c - a).dot(centre), 0) << t;
  }
}

// The two ways of turning use different units: rotated takes degrees about x, y and z, while
// rotateAbout takes an axis and radians. A quarter turn about x carries +y to +z, and one about z
// carries +x to +y.
TEST(Mesh3D, RotationTurnsByTheRightHandRuleAndSharesIndices) {
  Mesh3D m;
  m.vertices = {{0, 1, 0}};
  const Mesh3D r = m.rotated(90, 0, 0);
  expectNear(r.vertices[0], {0, 0, 1});
  EXPECT_EQ(r.indices.get(), m.indices.get());
  expectNear(Vec3{1, 0, 0}.rotateAbout({0, 0, 1}, M_PI / 2), {0, 1, 0});
  // A zero vector has no direction; it must come back as zero, not as the NaN of a division by its
  // length.
  EXPECT_EQ(Vec3{}.normalized(), Vec3{});
}

TEST(Model3D, ReadsPartsWithTheirDefaults) {
  const auto empty = Model3D::fromText(R"({"parts": []})");
  EXPECT_TRUE(empty->parts.empty());
  EXPECT_EQ(empty->yaw, 35);
  EXPECT_EQ(empty->pitch, 20);
  EXPECT_EQ(empty->zoom, 1);
  // Without parts the radius is still above zero, so a scale obtained by dividing by it stays
  // finite.
  EXPECT_EQ(empty->radius(), 0.1);

  const auto m = Model3D::fromText(R"({"view": {"yaw": 10}, "parts": [
      {"id": "a", "prim": "box", "size": [2, 2, 2], "color": "#FF0000", "item": "mud_pump"},
      {"id": "b", "prim": "box", "size": [2, 2, 2], "color": "#80FF0000", "metal": false, "pos": [3, 0, 0],
       "explode": [100, 0, 0], "motion": {"type": "rotate", "axis": [0, 0, 5]}}]})");
  ASSERT_EQ(m->parts.size(), 2u);
  EXPECT_EQ(m->yaw, 10);
  // A "view" that sets only the yaw leaves the other values at their defaults.
  EXPECT_EQ(m->pitch, 20);
  EXPECT_EQ(m->parts[0].color, 0xFFFF0000u);
  // With eight digits the first pair is alpha. It is dropped, and the colour is stored opaque,
  // equal to the first part's.
  EXPECT_EQ(m->parts[1].color, 0xFFFF0000u);
  EXPECT_TRUE(m->parts[0].metal);
  EXPECT_FALSE(m->parts[1].metal);
  EXPECT_EQ(m->parts[0].item, QStringLiteral("mud_pump"));
  EXPECT_FALSE(m->parts[1].item.has_value());
  // The axis is brought to length 1 on reading, so (0, 0, 5) means the same as (0, 0, 1).
  expectNear(m->parts[1].motion->axis, {0, 0, 1});
  // The far explode offset does not count: the corner (4, 1, 1) of the second box does.
  EXPECT_NEAR(m->radius(), std::sqrt(18.0), 1e-9);
}

TEST(Model3D, PlacementFollowsThePhase) {
  const auto m = Model3D::fromText(R"({"parts": [
      {"id": "slide", "prim": "box", "size": [1, 1, 1], "color": "#000000", "pos": [1, 0, 0],
       "motion": {"type": "slide", "axis": [0, 2, 0], "amount": 2}},
      {"id": "late", "prim": "box", "size": [1, 1, 1], "color": "#000000",
       "motion": {"type": "slide", "axis": [0, 1, 0], "amount": 2, "phase": -0.25}},
      {"id": "early", "prim": "box", "size": [1, 1, 1], "color": "#000000",
       "motion": {"type": "slide", "axis": [0, 1, 0], "amount": 2, "phase": 0.75}},
      {"id": "spin", "prim": "box", "size": [1, 1, 1], "color": "#000000",
       "motion": {"type": "rotate", "axis": [0, 1, 0], "spin": true, "amount": 45, "pivot": [1, 0, 0]}},
      {"id": "swing", "prim": "box", "size": [1, 1, 1], "color": "#000000", "explode": [0, 0, 1],
       "motion": {"type": "rotate", "axis": [0, 0, 1], "amount": 90}}]})");
  const auto& p = m->parts;
  expectNear(p[0].place({0, 0, 0}, 0, 0), {1, 0, 0});
  // The slide is at its full amount at half the phase. The axis (0, 2, 0) gives direction only:
  // the point moves by the amount 2, not by 4.
  expectNear(p[0].place({0, 0, 0}, 0.5, 0), {1, 2, 0});
  // Phase offsets wrap round a full cycle, so -0.25 and 0.75 are the same offset.
  for (double t : {0.0, 0.1, 0.6, 0.99}) expectNear(p[1].place({0, 0, 0}, t, 0), p[2].place({0, 0, 0}, t, 0));
  expectNear(p[3].place({0, 0, 0}, 0.5, 0), {2, 0, 0});   // half a turn about x = 1, whatever "amount"
  expectNear(p[4].place({1, 0, 0}, 0.25, 2), {0, 1, 2});  // the swing's peak, pulled out by 2
}

// Each text has a fault, paired with a fragment its message must contain. A fragment leaves the
// rest of the wording free to change while still proving that the intended check refused the file.
TEST(Model3D, BadFilesFailWithTheirMessage) {
  struct Case {
    const char* file;
    const char* message;
  };
  // The limits apply in layers. For a spring, 1e7 turns already fails the range of a number, while
  // 2e5 passes that and is refused for the segments it would create.
  const Case cases[] = {
      {"[]", "top level"},
      {"{", "JSON"},
      {R"({})", "\"parts\""},
      {R"({"parts": {}})", "\"parts\""},
      {R"({"view": [], "parts": []})", "\"view\""},
      {R"({"parts": [{"prim": "box", "size": [1, 1, 1], "color": "#000"}]})", "\"id\""},
      {R"({"parts": [{"id": "a", "prim": "cone", "color": "#000"}]})", "Unknown primitive cone"},
      {R"({"parts": [{"id": "a", "prim": "box", "size": [1, 1], "color": "#000"}]})", "fewer than three"},
      {R"({"parts": [{"id": "a", "prim": "box", "color": "#000"}]})", "\"size\""},
      {R"({"parts": [{"id": "a", "prim": "lathe", "profile": [], "color": "#000"}]})", "empty"},
      {R"({"parts": [{"id": "a", "prim": "cyl", "color": "#GG0000"}]})", "colour"},
      {R"({"parts": [{"id": "a", "prim": "cyl", "color": "#"}]})", "colour"},
      {R"({"parts": [{"id": "a", "prim": "cyl", "color": "#000", "metal": 1}]})", "\"metal\""},
      {R"({"parts": [{"id": "a", "prim": "cyl", "color": "#000", "r": "1"}]})", "\"r\""},
      {R"({"parts": [{"id": "a", "prim": "cyl", "color": "#000", "motion": {"axis": [0, 1, 0]}}]})", "\"type\""},
      {R"({"parts": [{"id": "a", "prim": "cyl", "color": "#000", "motion": {"type": "rotate"}}]})", "\"axis\""},
      // Detail and numbers are bounded.
      {R"({"parts": [{"id": "a", "prim": "cyl", "seg": 1e9, "color": "#000"}]})", "\"seg\""},
      {R"({"parts": [{"id": "a", "prim": "cyl", "seg": 0.5, "color": "#000"}]})", "\"seg\""},
      {R"({"parts": [{"id": "a", "prim": "torus", "seg": 2, "color": "#000"}]})", "\"seg\""},
      {R"({"parts": [{"id": "a", "prim": "spring", "turns": 1e7, "color": "#000"}]})", "range"},
      {R"({"parts": [{"id": "a", "prim": "spring", "turns": 2e5, "color": "#000"}]})", "segments"},
      {R"({"parts": [{"id": "a", "prim": "cyl", "r": 1e400, "color": "#000"}]})", "JSON"},  // beyond a double
      {R"({"parts": [{"id": "a", "prim": "cyl", "h": 1e300, "color": "#000"}]})", "range"},
      {R"({"parts": [{"id": "a", "prim": "cyl", "color": "#000", "pos": [0, 1e30, 0]}]})", "range"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.file);
    try {
      Model3D::fromText(k.file);
      // Reached only when nothing was thrown. It records the failure without leaving the loop, so
      // the remaining cases still run.
      ADD_FAILURE() << "loaded";
    } catch (const Model3DFormatError& e) {
      EXPECT_NE(std::string(e.what()).find(k.message), std::string::npos) << e.what();
    }
  }
}

TEST(Model3D, AModelHasAtMostHalfAMillionTriangles) {
  std::string profile;
  // The radius alternates between 0 and 1 while the height climbs by 1, so all steps are equally
  // long and none is split. The 500 points therefore give exactly 499 spans.
  for (int i = 0; i < 500; ++i)
    profile += std::string(i ? "," : "") + "[" + std::to_string(i % 2) + "," + std::to_string(i) + "]";
  // 256 × 499 × 2 = 255,488 triangles a part.
  const std::string part =
      R"({"id": "l", "prim": "lathe", "seg": 256, "profile": [)" + profile + R"(], "color": "#000"})";
  const auto one = Model3D::fromText(QByteArray::fromStdString(R"({"parts": [)" + part + "]}"));
  EXPECT_EQ(one->triangleCount(), 255488u);
  try {
    // Each part is accepted alone, but two make 510,976 triangles. This shows that the limit is on
    // the model's total and not on a single part.
    Model3D::fromText(QByteArray::fromStdString(R"({"parts": [)" + part + "," + part + "]}"));
    ADD_FAILURE() << "loaded";
  } catch (const Model3DFormatError& e) {
    EXPECT_NE(std::string(e.what()).find("500000"), std::string::npos) << e.what();
  }
  // The profile has a limit of its own. At the default 24 segments, 1000 spans would make 48,000
  // triangles, far below the model's limit, so the refusal must come from the number of points.
  std::string tooLong;
  for (int i = 0; i < 1001; ++i) tooLong += std::string(i ? "," : "") + "[1, 0]";
  EXPECT_THROW(Model3D::fromText(QByteArray::fromStdString(R"({"parts": [{"id": "l", "prim": "lathe", "profile": [)" +
                                                           tooLong + R"(], "color": "#000"}]})")),
               Model3DFormatError);
}

TEST(Model3D, LoadsOncePerPathAndRetriesAFailure) {
  QTemporaryDir root;
  QDir(root.path()).mkpath(QStringLiteral("assets/m"));
  AppAssets::setRoot(root.path());
  QStringList reads;
  // The observer holds a reference to the local list, so it has to be removed before the test
  // returns.
  AppAssets::setReadObserver([&](const QString& k) { reads << k; });
  // The cache is emptied so that an earlier load of the same path cannot answer for this one.
  Model3D::clearCacheForTests();
  const QString path = QStringLiteral("assets/m/a.json");
  // The file does not exist yet. This failure must not be remembered, or the load after the file
  // is written would fail too.
  EXPECT_THROW(awaitTask(Model3D::load(path)), AssetReadError);
  {
    // The inner block closes the file, which flushes its contents to disk before the next load
    // reads it.
    QFile f(root.filePath(path));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(R"({"parts": []})");
  }
  const auto a = awaitTask(Model3D::load(path));
  const auto b = awaitTask(Model3D::load(path));
  EXPECT_EQ(a.get(), b.get());
  // Three loads make two reads: the failed one and the first good one. The third is answered from
  // the cache with the same object.
  EXPECT_EQ(reads.size(), 2);
  AppAssets::setReadObserver(nullptr);
  AppAssets::setRoot(std::nullopt);
  // Clearing again keeps the model from the temporary folder out of later tests.
  Model3D::clearCacheForTests();
}

// These loads use the default asset root, so a test that changes the root has to restore it. The
// counts checked are low floors that leave room to edit the models; the actual numbers are printed
// for the reader.
TEST(Model3D, ShippedModelsLoad) {
  for (const char* path : {"assets/academy/models/scene_land_rig.json", "assets/academy/models/mud_pump.json",
                           "assets/academy/models/valve.json"}) {
    SCOPED_TRACE(path);
    const auto m = awaitTask(Model3D::load(QString::fromLatin1(path)));
    EXPECT_GT(m->parts.size(), 3u);
    EXPECT_GT(m->triangleCount(), 100u);
    std::printf("%s: %zu parts, %zu triangles\n", path, m->parts.size(), m->triangleCount());
  }
}

}  // namespace
