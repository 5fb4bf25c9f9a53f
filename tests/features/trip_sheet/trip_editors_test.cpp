#include "core/diagnostics/detached_task.h"
#include "core/routing/app_routes.h"
#include "features/datasheets/models/tubular_spec.h"
#include "features/trip_sheet/screens/add_trip_component_screen.h"
#include "features/trip_sheet/screens/live_trip_sheet_screen.h"
#include "features/trip_sheet/screens/trip_dashboard_screen.h"
#include "features/trip_sheet/screens/trip_mode_selection_screen.h"
#include "features/trip_sheet/services/trip_prefs.h"
#include "features/trip_sheet/widgets/generate_trip_dialog.h"
#include "trip_screens_host.h"

#include <QRadioButton>

using namespace triptest;

namespace {

class TripEditorsTest : public ::testing::Test {
 protected:
  void SetUp() override { TripPrefs::resetForTesting(); }
};

// Opens the editor as the dashboard does and hands back what it was saved with.
struct Editing {
  std::optional<TripComponentP> result;
  bool done = false;
  AddTripComponentScreen* screen = nullptr;
  Editing(ScreensHost& host, TripComponentP c, std::optional<QString> type) {
    startDetached(
        [](Editing* self, QWidget* at, TripComponentP c, std::optional<QString> type) -> QCoro::Task<void> {
          auto editing = AddTripComponentScreen::edit(at, c, type);
          self->result = co_await editing;
          self->done = true;
        }(this, host.top(), std::move(c), std::move(type)),
        "test");
    ScreensHost::pump();
    screen = qobject_cast<AddTripComponentScreen*>(host.top());
  }
};

}  // namespace

TEST_F(TripEditorsTest, StandsAndExtraJointsMakeTwelveUnitsOf992Feet) {
  UnitsScope units;
  ScreensHost host;
  Editing e(host, nullptr, QStringLiteral("Drill Pipe"));
  ASSERT_TRUE(e.screen);
  ScreensHost::type(e.screen, "trip.comp.name", "5in DP");
  ScreensHost::type(e.screen, "trip.comp.od", "5");
  ScreensHost::type(e.screen, "trip.comp.id", "4.276");
  EXPECT_EQ(ScreensHost::find<QLineEdit>(e.screen, "trip.comp.metal")->text(), "0.00652");  // (5² − 4.276²) / 1029.4
  ScreensHost::click(e.screen, "trip.comp.mode.standsAndJoints");
  ScreensHost::type(e.screen, "trip.comp.quickStands", "10");
  ScreensHost::type(e.screen, "trip.comp.quickExtra", "2");
  ScreensHost::type(e.screen, "trip.comp.avg", "31");
  ScreensHost::click(e.screen, "trip.comp.save");
  ASSERT_TRUE(runUntil([&] { return e.done; }, 5000));
  ASSERT_TRUE(e.result && *e.result);
  const TripComponent& c = **e.result;
  EXPECT_DOUBLE_EQ(c.length, 992);
  EXPECT_EQ(c.unit, TripUnit::stand);
  ASSERT_EQ(c.unitLengths.size(), 12u);
  EXPECT_DOUBLE_EQ(c.unitLengths.front(), 93);
  EXPECT_DOUBLE_EQ(c.unitLengths.back(), 31);
  EXPECT_EQ(c.kind, TripComponentKind::drillPipe);
}

TEST_F(TripEditorsTest, ACatalogueRowFillsTheEditorAndMarksItsSource) {
  UnitsScope units;
  ScreensHost host;
  TubularData row;
  row.id = "hw1";
  row.type = "HWDP";
  row.size = "5\"";
  row.pipeID = 3;
  row.fluidCapacity = 0.0087;
  row.nominalWeight = 49.3;
  TripScreens::setTubulars([row] { return QList<TubularData>{row}; });
  Editing e(host, nullptr, QStringLiteral("Heavy Weight DP"));
  ASSERT_TRUE(e.screen);
  EXPECT_TRUE(e.screen->findChild<QWidget*>("trip.comp.picker"));
  ScreensHost::type(e.screen, "trip.comp.capacity", "0.5");  // typed, then replaced by the pick
  e.screen->pickTubular(TubularSpec::from(row));
  ScreensHost::pump();
  EXPECT_EQ(ScreensHost::find<QLineEdit>(e.screen, "trip.comp.od")->text(), "5");
  EXPECT_EQ(ScreensHost::find<QLineEdit>(e.screen, "trip.comp.id")->text(), "3");
  EXPECT_EQ(ScreensHost::find<QLineEdit>(e.screen, "trip.comp.capacity")->text(), "0.00870");
  EXPECT_EQ(ScreensHost::find<QLineEdit>(e.screen, "trip.comp.metal")->text(), "");  // none in the row: typed by hand
  EXPECT_TRUE(ScreensHost::find<QLineEdit>(e.screen, "trip.comp.name")->text().startsWith("HWDP 5\""));
  ScreensHost::type(e.screen, "trip.comp.metal", "0.0155");
  ScreensHost::type(e.screen, "trip.comp.quickJoints", "3");
  ScreensHost::click(e.screen, "trip.comp.save");
  ASSERT_TRUE(runUntil([&] { return e.done; }, 5000));
  ASSERT_TRUE(e.result && *e.result);
  EXPECT_EQ((*e.result)->source, "datasheet");
  EXPECT_EQ((*e.result)->kind, TripComponentKind::hwdp);
  EXPECT_DOUBLE_EQ((*e.result)->steelDisplacement, 0.0155);
  TripScreens::setTubulars(nullptr);
}

TEST_F(TripEditorsTest, GeneratingStartsTheSheetFromTheTypedLevel) {
  UnitsScope units;
  ScreensHost host;
  host.controller.loadTrip(doc({comp("5in DP", TripComponentKind::drillPipe, 930, 93, 5, 0.0076)}));
  struct Case {
    const char* level;
    const char* tolerance;
    std::optional<double> baseline;
    double storedTolerance;
  } cases[] = {{"45", "0", 45.0, 0}, {"38.5", "2.5", 38.5, 2.5}};
  for (const Case& k : cases) {
    startDetached(showGenerateTripDialog(host.top(), host.controller), "test");
    DialogBody* gen = host.dialog("trip.genDialog");
    ASSERT_TRUE(gen);
    ScreensHost::type(gen, "trip.gen.level", QString::fromUtf8(k.level));
    ScreensHost::type(gen, "trip.gen.tolerance", QString::fromUtf8(k.tolerance));
    ScreensHost::click(gen, "trip.gen.go");
    const TripDocumentP d = host.controller.trip();
    ASSERT_GE(d->rows.size(), 3) << k.level;
    EXPECT_EQ(d->rows[0]->tripTank, k.baseline) << k.level;
    EXPECT_DOUBLE_EQ(d->tolerance, k.storedTolerance) << k.level;
  }
  EXPECT_EQ(host.nav->stack().size(), 1u);  // openLive false: no live page pushed
}

TEST_F(TripEditorsTest, TheHomeTileOpensTheChoiceOfSheetTypeAndTheRouteTheDashboard) {
  UnitsScope units;
  ScreensHost host;
  TripScreens::registerRoutes();
  auto entry = AppRoutes::entry(TripDashboardScreen::kRoute);
  ASSERT_TRUE(entry);
  entry(host.top());
  ScreensHost::pump();
  EXPECT_TRUE(qobject_cast<TripModeSelectionScreen*>(host.top()));
  EXPECT_TRUE(host.topName().isEmpty());  // a plain page
  ASSERT_TRUE(AppRoutes::hasScreen(TripDashboardScreen::kRoute));
  std::unique_ptr<QWidget> page(
      AppRoutes::table().at(TripDashboardScreen::kRoute)(RouteSettings{TripDashboardScreen::kRoute, {}}));
  EXPECT_TRUE(page->findChild<TripDashboardScreen*>() || qobject_cast<TripDashboardScreen*>(page.get()));
  AppRoutes::registerEntry(TripDashboardScreen::kRoute, nullptr);
}
