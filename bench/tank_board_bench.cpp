// The tank board's hot paths, at the view's size of a laptop screen (1280 x 720):
//   paint of 60 tanks      one frame of the whole board with graph paper and every card: as a
//                          pan or a drag paints it (cards from their kept images) and after a
//                          zoom step (every card painted afresh)
//   one drag update        the dragged tank moved and the frame painted (the controller
//                          hears nothing until the gesture ends)
//   graph paper at 0.1     the paper alone, zoomed all the way out (and at the fit of 60 tanks)
// Each round pans the view by a pixel, so the paper the board keeps while the view stands
// still is drawn afresh every time.
// A frame must stay under 16 ms, a drag update (to its painted frame) under 16 ms, the zoomed-out paper under 5 ms.

#include "core/platform/preferences.h"
#include "features/mud_tanks/controllers/mud_tank_controller.h"
#include "features/mud_tanks/controllers/mud_type_provider.h"
#include "features/mud_tanks/widgets/mud_tank_board_view.h"
#include "features/mud_tanks/widgets/mud_tank_settings_provider.h"
#include "fakes/memory_preferences.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QPainter>
#include <memory>

namespace {

// Painting text needs a GUI application; one offscreen instance for the whole run.
void ensureApp() {
  // Kept to the end of the process: the benchmark's own statics go first.
  static QApplication* app = nullptr;
  if (app) return;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "tank_board_bench";
  static char* argv[] = {name, nullptr};
  app = new QApplication(argc, argv);
}

struct Board {
  MemoryPreferences prefs;
  std::unique_ptr<MudTankController> tanks;
  std::unique_ptr<MudTypeProvider> types;
  std::unique_ptr<MudTankSettingsProvider> settings;
  std::unique_ptr<MudTankBoardView> view;
  MudTankSystem system = MudTankSystem::create("Rig 7 pits");

  explicit Board(int count = 60) {
    ensureApp();
    prefs.install();
    tanks = std::make_unique<MudTankController>();
    types = std::make_unique<MudTypeProvider>();
    settings = std::make_unique<MudTankSettingsProvider>();
    const char* muds[] = {"wbm", "obm", "brine", "water"};
    for (int i = 0; i < count; ++i) {
      MudTank t = MudTank::create(QStringLiteral("Pit %1").arg(i + 1), TankShape::rectangular, 12, 8, 9);
      if (i % 5 == 1) t.tankShape = TankShape::verticalSilo;
      if (i % 5 == 3) t.tankShape = TankShape::horizontalSilo;
      t.currentVolume = 10 + i * 1.5;
      t.deadVolume = 4;
      t.isActive = i % 4 != 0;
      t.mudTypeId = QString::fromLatin1(muds[i % 4]);
      t.showAgitator = i % 3 == 0;
      t.agitatorName = QStringLiteral("Agitator %1").arg(i);
      const BoardRect r = MudTankBoardView::defaultRect(i);
      t.boardX = r.x;
      t.boardY = r.y;
      t.boardWidth = r.width;
      t.boardHeight = r.height;
      system.tanks << t;
    }
    MudTankBoardView::Options o;
    o.mode = BoardInteractionMode::edit;
    o.panEnabled = o.scaleEnabled = true;
    view = std::make_unique<MudTankBoardView>(system.id, system, MudTankScope{*tanks, *types, *settings}, o,
                                              MudTankBoardView::Actions{});
    view->resize(1280, 720);
    view->canvas()->resize(1280, 720);
    // The fit the view makes after its first layout: all 60 tanks in the frame.
    view->autoFitTanks(1280, 720);
  }
  ~Board() {
    view.reset();
    settings.reset();
    types.reset();
    tanks.reset();
    Preferences::setInstance(nullptr);
  }
};

void BM_PaintBoardOf60Tanks(benchmark::State& state) {
  Board b;
  QImage img(1280, 720, QImage::Format_ARGB32_Premultiplied);
  double d = 1;
  for (auto _ : state) {
    b.view->transform()->pan(d = -d, 0);  // a full frame: the paper is drawn afresh too
    QPainter p(&img);
    b.view->paintBoard(p, img.size());
  }
  state.counters["scale"] = b.view->transform()->scale();
}
BENCHMARK(BM_PaintBoardOf60Tanks)->Unit(benchmark::kMillisecond);

// The paper is kept while the view stands still; these move the view by a pixel each time,
// so every round draws it afresh, as a pan does.
void BM_GraphPaperAtTheFit(benchmark::State& state) {
  Board b;
  BoardTransform t;
  t.setValue(b.view->transform()->value());
  QImage img(1280, 720, QImage::Format_ARGB32_Premultiplied);
  double d = 1;
  for (auto _ : state) {
    t.pan(d = -d, 0);
    QPainter p(&img);
    MudTankBoardView::paintGraphPaper(p, t, QRectF(0, 0, 1280, 720));
  }
}
BENCHMARK(BM_GraphPaperAtTheFit)->Unit(benchmark::kMillisecond);

// A frame after a zoom step: every card is painted afresh, not taken from the kept images.
void BM_PaintBoardOf60TanksAfterAZoom(benchmark::State& state) {
  Board b;
  QImage img(1280, 720, QImage::Format_ARGB32_Premultiplied);
  const double s = b.view->transform()->scale();
  bool up = false;
  for (auto _ : state) {
    b.view->transform()->scaleTo((up = !up) ? s * 1.001 : s, QPointF(640, 360));
    QPainter p(&img);
    b.view->paintBoard(p, img.size());
  }
}
BENCHMARK(BM_PaintBoardOf60TanksAfterAZoom)->Unit(benchmark::kMillisecond);

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
 public:
  int paints = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++paints;
    return false;
  }
};

// A drag step up to its frame: the tank moves, the board asks for an update, and the
// window's update request paints the canvas into the window's backing store, as the
// event loop does after the mouse event.
void BM_OneDragUpdate(benchmark::State& state) {
  Board b;
  b.view->show();
  QApplication::processEvents();
  PaintCounter counter;
  b.view->canvas()->installEventFilter(&counter);
  QWidget* window = b.view->window();
  const QString id = b.system.tanks[17].id;
  double d = 1;
  for (auto _ : state) {
    d = -d;
    b.view->applyDrag(id, d, d, QPoint(640, 360));
    QCoreApplication::sendPostedEvents(window, QEvent::UpdateRequest);
  }
  state.counters["paints_per_step"] = double(counter.paints) / double(state.iterations());
  if (counter.paints < state.iterations()) state.SkipWithError("a drag step was not painted");
}
BENCHMARK(BM_OneDragUpdate)->Unit(benchmark::kMicrosecond);

void BM_GraphPaperAtScaleOneTenth(benchmark::State& state) {
  ensureApp();
  BoardTransform t;
  t.setValue(BoardTransform::scaledThenTranslated(0.1, -(MudTankBoardView::kOrigin - 6400),
                                                  -(MudTankBoardView::kOrigin - 3600)));
  QImage img(1280, 720, QImage::Format_ARGB32_Premultiplied);
  double d = 1;
  for (auto _ : state) {
    t.pan(d = -d, 0);
    QPainter p(&img);
    MudTankBoardView::paintGraphPaper(p, t, QRectF(0, 0, 1280, 720));
  }
}
BENCHMARK(BM_GraphPaperAtScaleOneTenth)->Unit(benchmark::kMillisecond);

}  // namespace
