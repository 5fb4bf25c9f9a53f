// The assistant's floating button against every control of the worksheets and of the pages
// around them (the dashboard with its banner, a tally with rows chosen, the trip set-up), in
// the whole shell at 1280 x 720 and at 1920 x 1080, in English and in Arabic (right to left):
// nothing that stays put is under it, and whatever scrolls can be scrolled clear of it.
#include "core/auth/app_owner.h"
#include "core/cloud/firebase_ready.h"
#include "core/diagnostics/detached_task.h"
#include "core/routing/navigator.h"
#include "core/theme/app_theme_controller.h"
#include "features/assistant/floating_agent_button.h"
#include "features/kill_sheet/advanced/advanced_surface_sheet_controller.h"
#include "features/trip_sheet/controllers/trip_controller.h"
#include "features/tallies/models/tally_sheet.h"
#include "features/tallies/screens/tally_editor_screen.h"
#include "features/tallies/controllers/tally_editor_controller.h"
#include "features/trip_sheet/screens/lite_trip_setup_screen.h"
#include "features/trip_sheet/screens/live_trip_sheet_screen.h"
#include "features/trip_sheet/screens/trip_mode_selection_screen.h"
#include "fakes/language_switch.h"
#include "fakes/memory_preferences.h"
#include "fakes/screen_shots.h"
#include "root/kestrove_app.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>
#include <functional>

namespace {

void pump() {
  for (int i = 0; i < 12; ++i) {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// Where a control shows what it shows, in the window: a label only where its text stands.
QRect shownRectOf(QWidget* w, QWidget* window) {
  QRect r = w->visibleRegion().boundingRect();
  if (auto* l = qobject_cast<QLabel*>(w); l && !l->text().isEmpty() && l->pixmap().isNull()) {
    const int flags = int(l->alignment()) | (l->wordWrap() ? int(Qt::TextWordWrap) : 0);
    r &= l->fontMetrics().boundingRect(l->contentsRect(), flags, l->text());
  }
  return r.isEmpty() ? QRect() : QRect(w->mapTo(window, r.topLeft()), r.size());
}

bool isControl(QWidget* w) {
  if (auto* l = qobject_cast<QLabel*>(w)) return !l->text().isEmpty();
  if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) ||
      qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w))
    return true;
  // A painted control: a view the user taps or tabs to that names itself (a dashboard tile,
  // the assistant's tips with their Try).
  return !qobject_cast<QAbstractScrollArea*>(w) && (w->focusPolicy() & Qt::ClickFocus) &&
         !w->accessibleName().isEmpty();
}

// The controls of the top page under the button, after every scrolling area of the page has
// been taken to its end.
QStringList underTheButton(KestroveApp& app) {
  auto* b = app.findChild<FloatingAgentButton*>();
  if (!b || !b->isVisible()) return {QStringLiteral("(no button)")};
  QWidget* page = app.mainNavigator()->top()->widget();
  // Again until the ends hold: a bar that hides as its page scrolls lengthens the page.
  for (int round = 0; round < 4; ++round) {
    bool moved = false;
    for (auto* s : page->findChildren<QAbstractScrollArea*>())
      if (s->isVisible() && s->verticalScrollBar()->value() != s->verticalScrollBar()->maximum()) {
        s->verticalScrollBar()->setValue(s->verticalScrollBar()->maximum());
        moved = true;
      }
    pump();
    if (!moved) break;
  }
  const QRect button(b->mapTo(&app, b->shownRect().topLeft().toPoint()), QSize(58, 58));
  QStringList hits;
  for (QWidget* w : page->findChildren<QWidget*>()) {
    if (!w->isVisible() || !isControl(w)) continue;
    if (shownRectOf(w, &app).intersects(button))
      hits << QStringLiteral("%1 %2").arg(QString::fromLatin1(w->metaObject()->className()), w->objectName());
  }
  // The cells of tables and lists are controls too (a reading to tap, a row's status).
  for (QAbstractItemView* v : page->findChildren<QAbstractItemView*>()) {
    if (!v->isVisible() || !v->model()) continue;
    const QRect seen(v->viewport()->mapTo(&app, QPoint(0, 0)), v->viewport()->size());
    const QAbstractItemModel& m = *v->model();
    for (int r = 0; r < std::min(m.rowCount(), 2000); ++r)
      for (int c = 0; c < m.columnCount(); ++c) {
        const QRect cell = v->visualRect(m.index(r, c));
        if (cell.isEmpty()) continue;
        const QRect inApp = QRect(v->viewport()->mapTo(&app, cell.topLeft()), cell.size()) & seen;
        if (inApp.intersects(button)) hits << QStringLiteral("%1 cell %2, %3").arg(v->objectName()).arg(r).arg(c);
      }
  }
  return hits;
}

struct Sheet {
  const char* route;
  std::function<void(KestroveApp&)> fill;           // what the sheet holds before it opens
  const char* press = nullptr;                      // a button pressed once it is open (its results)
  std::function<QWidget*(KestroveApp&)> page = {};  // a page pushed as it is, not by its name
};

void textbookWell(KestroveApp& app) {
  AdvancedSurfaceSheetController& c = app.advancedSurfaceSheet();
  c.setCurrentMudWeight("10");
  c.setSidpp("500");
  c.setWellTvdInput("10000");
  c.setShoeTvdInput("5000");
  c.setLotPressure("1000");
  c.setShoeTestMw("10");
  AdvancedMudPump p;
  p.output = "0.1";
  p.scrReadings = {AdvancedScrReading{"30", "600"}};
  p.selectedScrIndex = 0;
  c.addMudPump(p);
  AdvancedDrillStringSection collar, dp;
  collar.od = "6.5";
  collar.typeId("2.8125");
  collar.length = "600";
  dp.od = "5";
  dp.typeId("4.276");
  dp.length = "9400";
  c.addDrillString(collar);
  c.addDrillString(dp);
}

void trippingOut(KestroveApp& app) {
  TripComponent dp = TripComponent::ofKind("5in DP", TripComponentKind::drillPipe, 0.0076, 93);
  dp.length = 3069;
  dp.rowUnits = 1;
  dp.od = 5;
  TripDocument d;
  d.isSaved = false;
  d.components = FixedList<TripComponentP>({TripComponent::make(std::move(dp))});
  app.trip().loadTrip(TripDocument::make(std::move(d)));
  app.trip().startSheet();
  app.trip().setReading(0, "40");
  for (int i = 1; i < 12; ++i) app.trip().setReading(i, QString::number(40 - 0.7 * i));
}

// A pipe tally of 40 joints with three of them chosen: the selection bar at its foot.
QWidget* tallyWithRowsChosen(KestroveApp&) {
  TallySheet sheet;
  sheet.kind = TallyKind::drillPipe;
  sheet.standSize = 3;
  for (int i = 0; i < 40; ++i) {
    StringItem r = StringItem::make(ItemType::joint);
    r.length = 30 + i / 10.0;
    r.serial = QStringLiteral("DP%1").arg(i + 1);
    sheet.items << r;
  }
  TallyEditorOptions o;
  o.sheet = sheet;
  auto* screen = new TallyEditorScreen(o);
  for (int i : {2, 3, 4}) screen->controller().toggleSelected(screen->controller().sheet().items[i].key);
  return screen;
}

}  // namespace

TEST(AssistantButtonClearance, NoWorksheetControlStaysUnderTheButton) {
  MemoryPreferences prefs;
  prefs.install();
  FirebaseReady::resetForTesting();
  AppOwner::set(AppOwner::kGuest);
  const Sheet sheets[] = {
      {"/dashboard", {}},
      {"/volumes", {}},
      {"/kill_sheet", {}},
      {"/kill_sheet/general", {}, "lite_calculate"},
      {"/kill_sheet/surface", {}},
      {"/kill_sheet/advanced", textbookWell, "advanced_calculate"},
      {"/trip_sheet", {}},
      {"/trip_sheet/live", trippingOut, nullptr,
       [](KestroveApp& app) -> QWidget* { return new LiveTripSheetScreen(app.trip()); }},
      {"/formulas", {}},
      {"/unit_converter", {}},
      {"/units", {}},
      {"/datasheets", {}},
      {"/mud_pumps", {}},
      {"/mud_tanks", {}},
      {"/tallies", {}},
      {"/tallies/drill_pipe", {}},
      {"/tallies/drill_pipe-chosen", {}, nullptr, tallyWithRowsChosen},
      {"/trip_sheet/mode",
       {},
       nullptr,
       [](KestroveApp& app) -> QWidget* { return new TripModeSelectionScreen(&app.trip()); }},
      {"/trip_sheet/lite",
       {},
       nullptr,
       [](KestroveApp& app) -> QWidget* { return new LiteTripSetupScreen(app.trip()); }},
  };
  for (const char* code : {"en", "ar"}) {
    for (const bool dark : {false, true}) {
      if (dark && !shots::enabled()) continue;  // the dark pass is for the pictures
      LanguageSwitch speaking(QString::fromLatin1(code));
      KestroveApp app;
      app.theme().setThemeMode(dark ? ThemeMode::dark : ThemeMode::light);
      app.show();
      for (const QSize size : {QSize(1280, 720), QSize(1920, 1080)}) {
        app.resize(size);
        pump();
        Navigator* nav = app.mainNavigator();
        for (const Sheet& s : sheets) {
          if (s.fill) s.fill(app);
          if (s.page)
            startDetached(
                nav->push(std::make_unique<Route>(RouteSettings{QString::fromLatin1(s.route), {}}, s.page(app))),
                "test");
          else startDetached(nav->pushNamed(QString::fromLatin1(s.route)), "test");
          pump();
          if (s.press)
            if (auto* b = nav->top()->widget()->findChild<QAbstractButton*>(QString::fromLatin1(s.press))) {
              b->click();
              pump();
            }
          // The button has come to rest on its corner's side (it glides there after the first frame).
          if (auto* b = app.findChild<FloatingAgentButton*>()) b->finishSnap();
          pump();
          EXPECT_EQ(underTheButton(app).join(", ").toStdString(), "")
              << s.route << " at " << size.width() << " x " << size.height() << " in " << code;
          if (shots::enabled()) {
            QString name = QStringLiteral("clearance%1-%2").arg(QString::fromLatin1(s.route)).arg(size.width());
            name.replace('/', '_');
            app.grab().save(shots::fileFor(name, QString::fromLatin1(code), dark));
          }
          nav->popUntil([nav](Route* r) { return r == nav->stack().front(); });
          pump();
        }
      }
      app.theme().setThemeMode(ThemeMode::light);
    }
  }
}

// The dashboard keeps a band at its foot for the button resting in its corner: no tile stands
// under the button at any window size, in either reading direction, whether the page is
// scrolled to its top, half way or to its end. A button dragged higher up does not cut the page
// short: the tiles keep the whole window and scroll clear of it at their end.
TEST(AssistantButtonClearance, NoDashboardTileIsUnderTheButtonScrolledOrNot) {
  FirebaseReady::resetForTesting();
  AppOwner::set(AppOwner::kGuest);
  auto tilesUnder = [](KestroveApp& app, const QRect& button) {
    QStringList hits;
    for (QWidget* w : app.findChildren<QWidget*>()) {
      if (!w->isVisible() || !w->objectName().startsWith(QStringLiteral("tile:"))) continue;
      const QRect seen = w->visibleRegion().boundingRect();
      if (!seen.isEmpty() && QRect(w->mapTo(&app, seen.topLeft()), seen.size()).intersects(button))
        hits << w->objectName();
    }
    return hits.join(QStringLiteral(", ")).toStdString();
  };
  for (const char* code : {"en", "ar"}) {
    for (const bool dark : {false, true}) {
      if (dark && !shots::enabled()) continue;  // the dark pass is for the pictures
      MemoryPreferences prefs;                  // the button in its corner again: the drag below saves its place
      prefs.install();
      LanguageSwitch speaking(QString::fromLatin1(code));
      KestroveApp app;
      app.theme().setThemeMode(dark ? ThemeMode::dark : ThemeMode::light);
      app.show();
      for (const QSize size :
           {QSize(1280, 720), QSize(1024, 640), QSize(800, 600), QSize(1366, 768), QSize(1920, 1080)}) {
        app.resize(size);
        pump();
        auto* b = app.findChild<FloatingAgentButton*>();
        ASSERT_TRUE(b && b->isVisible());
        b->finishSnap();
        pump();
        auto* scroll = app.findChild<QAbstractScrollArea*>(QStringLiteral("dashboardScroll"));
        ASSERT_TRUE(scroll);
        QScrollBar* bar = scroll->verticalScrollBar();
        const QRect button(b->mapTo(&app, b->shownRect().topLeft().toPoint()), QSize(58, 58));
        for (const int part : {0, 1, 2}) {
          bar->setValue(bar->maximum() * part / 2);
          pump();
          EXPECT_EQ(tilesUnder(app, button), "")
              << code << " at " << size.width() << " x " << size.height() << ", scrolled " << part << "/2";
        }
        if (shots::enabled() && size == QSize(1280, 720)) {
          bar->setValue(0);
          pump();
          app.grab().save(shots::fileFor(QStringLiteral("dashboard-button-band"), QString::fromLatin1(code), dark));
        }
      }
      // Dragged to the middle of the right edge: the viewport reaches the window's foot again.
      app.resize(1280, 720);
      pump();
      auto* b = app.findChild<FloatingAgentButton*>();
      b->beginDrag();
      b->dragBy(QPointF(0, -300));
      b->endDrag();
      b->finishSnap();
      pump();
      auto* scroll = app.findChild<QAbstractScrollArea*>(QStringLiteral("dashboardScroll"));
      const QWidget* v = scroll->viewport();
      EXPECT_EQ(v->mapTo(&app, QPoint(0, v->height())).y(), 720) << code;
      scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
      pump();
      const QRect raised(b->mapTo(&app, b->shownRect().topLeft().toPoint()), QSize(58, 58));
      EXPECT_LT(raised.top(), 400);
      EXPECT_EQ(tilesUnder(app, raised), "") << code << " with the button dragged up";
      app.theme().setThemeMode(ThemeMode::light);
    }
  }
}
