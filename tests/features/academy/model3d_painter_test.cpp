#include "features/academy/model3d/model3d_painter.h"

#include "features/academy/model3d/model3d.h"

#include <gtest/gtest.h>

#include "core/platform/app_assets.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <set>

namespace {

constexpr QRgb kBackground = 0xFFEFF3F7;

struct Painted {
  QImage image;
  ModelFrame frame;
};

Painted paint(const std::shared_ptr<const Model3D>& model, ModelPaintSettings s = {}, QSize size = {200, 160}) {
  s.model = model;
  Painted out{QImage(size, QImage::Format_ARGB32), {}};
  QPainter p(&out.image);
  out.frame = ModelPainter(s).paint(p, QSizeF(size));
  return out;
}

// Two boxes facing the eye (yaw and pitch 0: the eye looks down -z): "back" large, "front"
// smaller and nearer.
std::shared_ptr<const Model3D> twoBoxes() {
  return Model3D::fromText(R"({"parts": [
    {"id": "back", "prim": "box", "size": [2, 2, 0.2], "color": "#2060A0", "metal": false},
    {"id": "front", "prim": "box", "size": [0.6, 0.6, 0.2], "pos": [0, 0, 0.5], "color": "#20A060", "metal": false}]})");
}

TEST(ModelPainter, AModelWithoutPartsDrawsOnlyTheBackground) {
  const Painted p = paint(Model3D::fromText(R"({"parts": []})"));
  for (int y = 0; y < p.image.height(); y += 7)
    for (int x = 0; x < p.image.width(); x += 7) ASSERT_EQ(p.image.pixel(x, y), kBackground);
  EXPECT_EQ(p.frame.hit({100, 80}), nullptr);
  EXPECT_EQ(ModelFrame{}.hit({0, 0}), nullptr);  // a tap before any paint
}

TEST(ModelPainter, ATapGivesThePartDrawnLast) {
  const auto m = twoBoxes();
  const Painted p = paint(m);
  ASSERT_FALSE(p.frame.triangles.empty());
  const Part3D* centre = p.frame.hit({100, 80});
  ASSERT_NE(centre, nullptr);
  EXPECT_EQ(centre->id, QStringLiteral("front"));
  const Part3D* edge = p.frame.hit({100 - 40, 80});  // only the big box reaches there
  ASSERT_NE(edge, nullptr);
  EXPECT_EQ(edge->id, QStringLiteral("back"));
  EXPECT_EQ(p.frame.hit({2, 2}), nullptr);
  EXPECT_NE(p.image.pixel(100, 80), p.image.pixel(60, 80));
  EXPECT_EQ(p.image.pixel(2, 2), kBackground);
}

// A long triangle running from behind a small square far out towards the eye has its
// centre nearer than the square's: sorted by centres alone it would be drawn over the
// square where it passes behind it. The square stays in front, and a tap there finds it.
TEST(ModelPainter, AFaceBehindAnotherNeverShowsOverIt) {
  auto model = std::make_shared<Model3D>();
  Part3D front;
  front.id = QStringLiteral("front");
  front.color = 0xFF20A060;
  front.metal = false;
  front.mesh.vertices = {{-1.2, -0.2, 0.5}, {-0.8, -0.2, 0.5}, {-0.8, 0.2, 0.5}, {-1.2, 0.2, 0.5}};
  front.mesh.indices = std::make_shared<const std::vector<int>>(std::vector<int>{0, 1, 2, 0, 2, 3});
  Part3D slab;
  slab.id = QStringLiteral("slab");
  slab.color = 0xFF303030;
  slab.metal = false;
  slab.mesh.vertices = {{-1.5, -0.3, -0.5}, {3, 0, 3}, {-1.5, 0.3, -0.5}};  // its centre at z = 2/3
  slab.mesh.indices = std::make_shared<const std::vector<int>>(std::vector<int>{0, 1, 2});
  model->parts = {front, slab};
  const Painted p = paint(model);
  // The square's centre on screen: x = -1 at the scale and perspective of the painter.
  const double R = model->radius(), S = 160 / (2.3 * R), D = 4 * R;
  const QPointF centre(100 - 1.0 * S * D / (D - 0.5), 80);
  const Painted squareAlone = [&] {
    auto alone = std::make_shared<Model3D>(*model);
    alone->parts.pop_back();
    return paint(alone);
  }();
  ASSERT_NE(squareAlone.image.pixel(centre.toPoint()), kBackground);
  EXPECT_EQ(p.image.pixel(centre.toPoint()), squareAlone.image.pixel(centre.toPoint()));
  ASSERT_TRUE(p.frame.hit(centre));
  EXPECT_EQ(p.frame.hit(centre)->id, QStringLiteral("front"));
  // Further right the long triangle is seen, nearer than anything else there.
  const QPointF right(100 + 1.0 * S * D / (D - 1.6), 80);
  ASSERT_TRUE(p.frame.hit(right));
  EXPECT_EQ(p.frame.hit(right)->id, QStringLiteral("slab"));
}

TEST(ModelPainter, FacesFacingTheEyeAreFilledWithoutGaps) {
  // The front face of a box is 32 triangles; no pixel inside it may show the background.
  const auto m = Model3D::fromText(R"({"parts": [{"id": "b", "prim": "box", "size": [2, 2, 2], "color": "#808080"}]})");
  ModelPaintSettings s;
  s.yaw = 0.3;
  s.pitch = 0.2;
  const Painted p = paint(m, s, {300, 300});
  for (int y = 110; y < 190; ++y)
    for (int x = 110; x < 190; ++x) ASSERT_NE(p.image.pixel(x, y), kBackground) << x << "," << y;
}

TEST(ModelPainter, OnlyTheSelectedPartMovesTowardsTheAccent) {
  const auto m = twoBoxes();
  const Painted plain = paint(m);
  ModelPaintSettings s;
  s.selectedId = QStringLiteral("front");
  const Painted sel = paint(m, s);
  EXPECT_EQ(sel.image.pixel(60, 80), plain.image.pixel(60, 80));
  EXPECT_NE(sel.image.pixel(60, 80), kBackground);
  const QRgb c = plain.image.pixel(100, 80), t = sel.image.pixel(100, 80);
  auto expect = [](int from, int to) { return int(std::round(from + (to - from) * 0.45)); };
  EXPECT_EQ(qRed(t), expect(qRed(c), 0xF0));
  EXPECT_EQ(qGreen(t), expect(qGreen(c), 0x64));
  EXPECT_EQ(qBlue(t), expect(qBlue(c), 0x22));
}

TEST(ModelPainter, ShadingMatchesTheHandCalculation) {
  // A plain box seen straight on: the front face's normal is (0, 0, 1); diffuse =
  // 0.75·(0.5/|L1|) + 0.25·0 with L1 = (-0.45, 0.75, 0.5); no highlight without metal.
  const auto m = Model3D::fromText(
      R"({"parts": [{"id": "b", "prim": "box", "size": [1, 1, 1], "color": "#808080", "metal": false}]})");
  const Painted p = paint(m);
  const double l1 = std::sqrt(0.45 * 0.45 + 0.75 * 0.75 + 0.5 * 0.5);
  const double k = 0.55 + 0.6 * (0.75 * 0.5 / l1);
  const int v = int(std::round(128 / 255.0 * k * 255));
  EXPECT_EQ(qRed(p.image.pixel(100, 80)), v);
  EXPECT_EQ(qGreen(p.image.pixel(100, 80)), v);
}

TEST(ModelPainter, CutModeShowsTheFarHalfFromInside) {
  const auto m = Model3D::fromText(
      R"({"parts": [{"id": "b", "prim": "box", "size": [1, 1, 1], "color": "#808080", "metal": false}]})");
  ModelPaintSettings s;
  s.cut = true;
  const Painted p = paint(m, s);
  ASSERT_FALSE(p.frame.triangles.empty());
  // The inner back wall faces the eye: lit as a face with normal (0, 0, 1), like the front.
  const Painted whole = paint(m);
  EXPECT_EQ(p.image.pixel(100, 80), whole.image.pixel(100, 80));
  // Nothing of the near half is drawn, so fewer triangles than faces the eye would see... and
  // the far half's faces all survive: 5 faces of 32 triangles lie wholly or partly behind.
  EXPECT_LT(p.frame.triangles.size(), 192u);
}

TEST(ModelPainter, PartsPulledPastTheEyeAreLeftOut) {
  // Exploded far towards the eye: without the near plane these triangles would be drawn
  // mirrored across the view or at enormous coordinates.
  const auto m = Model3D::fromText(R"({"parts": [
    {"id": "stay", "prim": "box", "size": [1, 1, 1], "color": "#808080"},
    {"id": "flown", "prim": "box", "size": [1, 1, 1], "color": "#FF0000", "explode": [0, 0, 1]}]})");
  for (double e : {2.5, 3.4, 3.6, 4.0, 10.0}) {
    SCOPED_TRACE(e);
    ModelPaintSettings s;
    s.explodeFactor = e;
    const Painted p = paint(m, s);
    for (const auto& t : p.frame.triangles) {
      for (int i : {t.a, t.b, t.c}) {
        ASSERT_TRUE(std::isfinite(p.frame.points[size_t(i)].x()));
        ASSERT_LT(std::abs(p.frame.points[size_t(i)].x()), 1e5);
      }
    }
    if (e >= 4.0) {
      for (const auto& t : p.frame.triangles) ASSERT_EQ(t.part, 0);
    }
  }
}

TEST(ModelPainter, DegenerateTrianglesAreNotDrawn) {
  // Every point on the axis: every triangle lies on one line.
  const auto m = Model3D::fromText(
      R"({"parts": [{"id": "l", "prim": "lathe", "profile": [[0, 0], [0, 1], [0, 2]], "color": "#000"}]})");
  EXPECT_TRUE(paint(m).frame.triangles.empty());
}

TEST(ModelPainter, TheLandRigSceneFillsTheViewAndEveryPartCanBeTapped) {
  const auto bytes = AppAssets::read(QStringLiteral("assets/academy/models/scene_land_rig.json"));
  ASSERT_TRUE(bytes.has_value());
  const auto m = Model3D::fromText(*bytes);
  for (const double explode : {0.0, 1.0}) {
    ModelPaintSettings s;
    s.yaw = m->yaw * M_PI / 180;
    s.pitch = m->pitch * M_PI / 180;
    s.zoom = m->zoom;
    s.phase = 0.3;
    s.explodeFactor = explode;
    s.selectedId = QStringLiteral("mud_pump");
    const Painted p = paint(m, s, {1280, 720});
    int covered = 0;
    for (int y = 0; y < 720; y += 4)
      for (int x = 0; x < 1280; x += 4) covered += p.image.pixel(x, y) != kBackground;
    const double share = covered / (320.0 * 180.0);
    EXPECT_GT(share, 0.08);
    EXPECT_LT(share, 0.9);
    std::set<int> parts;
    for (const auto& t : p.frame.triangles) parts.insert(t.part);
    EXPECT_EQ(parts.size(), m->parts.size());
    if (const QByteArray dir = qgetenv("KESTROVE_SHOTS"); !dir.isEmpty()) {
      QDir().mkpath(QString::fromLocal8Bit(dir));
      p.image.save(QString::fromLocal8Bit(dir) + QStringLiteral("/academy-scene-explode%1.png").arg(explode));
    }
  }
}

TEST(ModelFrame, InsideCountsEdgesWhateverTheWinding) {
  const QPointF a(0, 0), b(10, 0), c(0, 10);
  struct Case {
    QPointF p;
    bool in;
  };
  const Case cases[] = {{{2, 2}, true}, {{5, 0}, true},  {{0, 0}, true},
                        {{5, 5}, true}, {{6, 6}, false}, {{-1, 2}, false}};
  for (const Case& k : cases) {
    EXPECT_EQ(ModelFrame::inside(k.p, a, b, c), k.in) << k.p.x() << "," << k.p.y();
    EXPECT_EQ(ModelFrame::inside(k.p, a, c, b), k.in) << k.p.x() << "," << k.p.y();
  }
}

}  // namespace
