// The academy's hot paths:
//   frame of the land-rig scene   one painted frame at 1280 x 720 (placement, projection,
//                                 culling, shading, sort, fill) — under 12 ms
//   frame of 50,000 triangles     a generated model — under 25 ms
//   the same frame through GL     the painter's sorted triangle list filled by OpenGL in an
//                                 offscreen context (Mesa's llvmpipe here), as the peer; where no
//                                 context can be made the row says so
//   scene model load              read and mesh generation — under 30 ms
//   catalogue of 2,000 items      build from the files' text — under 50 ms
//   search per keystroke          over those 2,000 items — under 5 ms

#include "core/platform/app_assets.h"
#include "core/utils/json.h"
#include "features/academy/academy_catalog.h"
#include "features/academy/model3d/model3d.h"
#include "features/academy/model3d/model3d_painter.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QPainter>
#include <memory>

namespace {

// Makes the application on the first call and returns at once on later ones. The object is never
// deleted, so it stays valid for each row that runs afterwards.
void ensureApp() {
  static QGuiApplication* app = nullptr;
  if (app) return;
  // Has to come before the constructor below, which picks the platform plugin. A value already in
  // the environment is kept, which is how the GL row can be run with xcb.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // QGuiApplication holds argc by reference and expects argv to live as long as it does, so all
  // three are static and not locals of this call.
  static int argc = 1;
  static char name[] = "academy_bench";
  static char* argv[] = {name, nullptr};
  app = new QGuiApplication(argc, argv);
}

// Parsed on the first call and shared afterwards. paintFrame gets it as an argument, so the parse
// is over before the timed loop starts, and it also comes before ensureApp.
std::shared_ptr<const Model3D> scene() {
  static const auto model =
      Model3D::fromText(*AppAssets::read(QStringLiteral("assets/academy/models/scene_land_rig.json")));
  return model;
}

// 42 springs of 1,200 triangles: about 50,000.
std::shared_ptr<const Model3D> generated() {
  static const auto model = [] {
    QByteArray text = R"({"view": {"yaw": 20, "pitch": 20, "zoom": 1}, "parts": [)";
    // Lays the springs out on a grid of 7 by 6 with 0.8 between neighbours, centred on the origin.
    // Spring 41 has column 41 % 7 = 6 and row 41 / 7 = 5 (whole division), which puts it at x 2.4,
    // z 2.0; spring 0 is at -2.4, -2.0.
    for (int i = 0; i < 42; ++i) {
      if (i) text += ',';
      text += QStringLiteral(R"({"id": "s%1", "prim": "spring", "R": 0.3, "r": 0.04, "turns": 6, "h": 1.2,)"
                             R"( "pos": [%2, 0, %3], "color": "#7D8790"})")
                  .arg(i)
                  .arg((i % 7) * 0.8 - 2.4)
                  .arg((i / 7) * 0.8 - 2.0)
                  .toUtf8();
    }
    text += "]}";
    return Model3D::fromText(text);
  }();
  return model;
}

// Fixed angles give the painter rows and the GL row the same view. paintFrame replaces the phase
// on each frame, while the GL row keeps 0.25.
ModelPaintSettings settingsFor(std::shared_ptr<const Model3D> m) {
  ModelPaintSettings s;
  s.model = std::move(m);
  s.yaw = 0.5;
  s.pitch = 0.35;
  s.phase = 0.25;
  return s;
}

void paintFrame(benchmark::State& state, const std::shared_ptr<const Model3D>& model) {
  ensureApp();
  // Allocated once, outside the loop, so the frame time holds no allocation of the target.
  // Premultiplied ARGB32 is a format Qt's raster engine draws to without conversion.
  QImage image(1280, 720, QImage::Format_ARGB32_Premultiplied);
  std::size_t drawn = 0;
  double phase = 0;
  for (auto _ : state) {
    ModelPaintSettings s = settingsFor(model);
    s.phase = phase;
    // Moves the animation on by a hundredth per frame, so the frames timed are not all the same
    // pose. The phase stays in [0, 1): 0.50 goes to 0.51, and a phase that would reach 1 goes back
    // to 0.
    phase = phase + 0.01 < 1 ? phase + 0.01 : 0;
    QPainter p(&image);
    const ModelFrame frame = ModelPainter(s).paint(p, QSizeF(1280, 720));
    drawn = frame.triangles.size();
    benchmark::DoNotOptimize(image.constBits());
  }
  // An empty frame would be very quick and pass for a good result, so it is reported as an error.
  if (drawn == 0) state.SkipWithError("the frame drew no triangle");
  state.counters["triangles drawn"] = double(drawn);
}

void BM_RigSceneFrame(benchmark::State& state) { paintFrame(state, scene()); }
BENCHMARK(BM_RigSceneFrame)->Unit(benchmark::kMillisecond);

void BM_Generated50kFrame(benchmark::State& state) { paintFrame(state, generated()); }
BENCHMARK(BM_Generated50kFrame)->Unit(benchmark::kMillisecond);

// The peer: the painter's sorted, projected triangles filled by OpenGL, read back as an image
// (as the painter's frame is one), each frame's triangles sent again.
void BM_Generated50kFrameThroughGl(benchmark::State& state) {
  ensureApp();
  QOffscreenSurface surface;
  surface.create();
  QOpenGLContext context;
  // Both steps can fail where the platform has no OpenGL. The row then ends with its message
  // before any GL call, since those need a current context.
  if (!context.create() || !context.makeCurrent(&surface)) {
    state.SkipWithError("no OpenGL context can be made on this platform (run under Xvfb with QT_QPA_PLATFORM=xcb)");
    return;
  }
  // Needs the current context to be built and also to be freed. Declared after the context, it is
  // destroyed first, while the context still exists.
  QOpenGLFramebufferObject fbo(1280, 720);
  QOpenGLFunctions* gl = context.functions();
  QImage scratch(1280, 720, QImage::Format_ARGB32_Premultiplied);
  QPainter sp(&scratch);
  // The painter runs once, before the loop, only for its triangle list; the pixels in scratch are
  // not used. Projection and sorting are therefore outside this row's time, which covers clear,
  // upload, draw and read-back.
  const ModelFrame frame = ModelPainter(settingsFor(generated())).paint(sp, QSizeF(1280, 720));
  sp.end();
  std::vector<float> xy;
  xy.reserve(frame.triangles.size() * 6);
  for (const auto& t : frame.triangles)
    for (int k : {t.a, t.b, t.c}) {
      // Turns pixels into OpenGL's -1 to 1 range. The y axis is flipped because image rows count
      // downwards: the pixel (960, 180) becomes (0.5, 0.5), and the top left corner (0, 0) becomes
      // (-1, 1).
      xy.push_back(float(frame.points[std::size_t(k)].x() / 640.0 - 1));
      xy.push_back(float(1 - frame.points[std::size_t(k)].y() / 360.0));
    }
  // All vertices get depth 0 and no depth test is enabled, so later triangles cover earlier ones.
  // The picture depends on the painter's sorted order being kept in xy.
  const char* vs = "attribute vec2 p; void main() { gl_Position = vec4(p, 0.0, 1.0); }";
  const char* fs = "void main() { gl_FragColor = vec4(0.5, 0.55, 0.6, 1.0); }";
  auto compile = [gl](GLenum type, const char* src) {
    const GLuint s = gl->glCreateShader(type);
    gl->glShaderSource(s, 1, &src, nullptr);
    gl->glCompileShader(s);
    return s;
  };
  const GLuint program = gl->glCreateProgram();
  gl->glAttachShader(program, compile(GL_VERTEX_SHADER, vs));
  gl->glAttachShader(program, compile(GL_FRAGMENT_SHADER, fs));
  // Takes effect only at the next link, so it must stand before glLinkProgram. It ties p to
  // location 0, the one the vertex array calls below use.
  gl->glBindAttribLocation(program, 0, "p");
  gl->glLinkProgram(program);
  fbo.bind();
  // The initial viewport follows the surface, not the framebuffer object, so it is set to the full
  // 1280 x 720 here.
  gl->glViewport(0, 0, 1280, 720);
  gl->glUseProgram(program);
  GLuint buffer = 0;
  gl->glGenBuffers(1, &buffer);
  gl->glBindBuffer(GL_ARRAY_BUFFER, buffer);
  gl->glEnableVertexAttribArray(0);
  for (auto _ : state) {
    gl->glClearColor(0.94f, 0.95f, 0.97f, 1);
    gl->glClear(GL_COLOR_BUFFER_BIT);
    gl->glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(xy.size() * sizeof(float)), xy.data(), GL_STREAM_DRAW);
    // Records the buffer bound at this moment. Stride 0 means tightly packed pairs, and the null
    // pointer is offset 0 in that buffer.
    gl->glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    // The count is in vertices, two floats each: one triangle is 6 floats and 3 vertices.
    gl->glDrawArrays(GL_TRIANGLES, 0, GLsizei(xy.size() / 2));
    // Reading the pixels back makes OpenGL finish the frame. Without it the loop could time little
    // more than the queueing of commands.
    const QImage out = fbo.toImage();
    benchmark::DoNotOptimize(out.constBits());
  }
  state.counters["triangles drawn"] = double(frame.triangles.size());
  state.SetLabel(reinterpret_cast<const char*>(gl->glGetString(GL_RENDERER)));
}
BENCHMARK(BM_Generated50kFrameThroughGl)->Unit(benchmark::kMillisecond);

void BM_SceneModelLoad(benchmark::State& state) {
  // Read once before the loop, so an iteration times fromText and not the file access.
  const QByteArray text = *AppAssets::read(QStringLiteral("assets/academy/models/scene_land_rig.json"));
  for (auto _ : state) benchmark::DoNotOptimize(Model3D::fromText(text));
}
BENCHMARK(BM_SceneModelLoad)->Unit(benchmark::kMillisecond);

// 2,000 items in 20 families of 10 categories of 10 items, with their English texts.
std::pair<QByteArray, QByteArray> catalogueOf2000() {
  QByteArray cat =
      R"({"rigGroups": [{"id": "on_land", "items": [{"id": "conventional_land_rig", "drawing": "d.svg", "sources": []}]}], "families": [)";
  QByteArray en = R"({"groups": {"on_land": {"title": "On land", "intro": "Land rigs"}}, "families": {)";
  QByteArray items = R"("items": {"conventional_land_rig": {"name": "Land rig", "does": "Drills on land"})";
  // Runs on through all three loops and so keeps the item ids unique: family 3, category 4, item 5
  // is i345. The ids in cat and in items must agree, and both use this n.
  int n = 0;
  for (int f = 0; f < 20; ++f) {
    if (f) cat += ',', en += ',';
    cat += QStringLiteral(R"({"id": "f%1", "categories": [)").arg(f).toUtf8();
    en += QStringLiteral(R"("f%1": {"title": "Family %1", "intro": "Family %1 of the rig"})").arg(f).toUtf8();
    for (int c = 0; c < 10; ++c) {
      if (c) cat += ',';
      cat += QStringLiteral(R"({"id": "c%1_%2", "items": [)").arg(f).arg(c).toUtf8();
      for (int i = 0; i < 10; ++i, ++n) {
        if (i) cat += ',';
        cat +=
            QStringLiteral(
                R"({"id": "i%1", "drawing": "d.svg", "sources": [{"label": "Manual", "url": "https://example.org"}]})")
                .arg(n)
                .toUtf8();
        // Starts with a comma because conventional_land_rig is already the first entry. The pieces
        // are gathered apart from en, whose families object is still open at this point.
        items += QStringLiteral(
                     R"(, "i%1": {"name": "Mud pump part %1", "does": "Moves drilling fluid through the string %1",)"
                     R"( "how": "A crank turns and the pistons push mud", "types": "Duplex, triplex"})")
                     .arg(n)
                     .toUtf8();
      }
      cat += "]}";
    }
    cat += "]}";
  }
  cat += R"(], "explore": {"drawing": "d.svg", "aspect": 1.5, "points": []}})";
  en += "}, " + items + "}}";
  return {cat, en};
}

void BM_CatalogueOf2000(benchmark::State& state) {
  const auto [cat, en] = catalogueOf2000();
  std::size_t count = 0;
  for (auto _ : state) {
    const auto c = AcademyCatalog::fromJson(cat, "{}", en);
    count = c->items().size();
  }
  // A lower bound and not an equality, since the text also holds conventional_land_rig beside the
  // 2,000 generated items.
  if (count < 2000) state.SkipWithError("fewer items than written");
  state.counters["items"] = double(count);
}
BENCHMARK(BM_CatalogueOf2000)->Unit(benchmark::kMillisecond);

void BM_SearchPerKeystroke(benchmark::State& state) {
  const auto [cat, en] = catalogueOf2000();
  const auto c = AcademyCatalog::fromJson(cat, "{}", en);
  const QString typed = QStringLiteral("triplex pump 1999");
  int at = 1;
  std::size_t found = 0;
  for (auto _ : state) {
    found = c->search(typed.left(at)).size();
    // Goes through the prefix lengths 1 to 17 and round again, as if the query were being typed:
    // 16 gives 17, and 17 % 17 + 1 gives 1. The query is never empty, and the reported time is a
    // mean over all lengths reached.
    at = at % typed.size() + 1;
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_SearchPerKeystroke)->Unit(benchmark::kMillisecond);

}  // namespace
