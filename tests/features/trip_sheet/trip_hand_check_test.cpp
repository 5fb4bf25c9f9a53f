// Three trips whose volumes are worked out here from the pipe's OD and ID alone:
// steel (OD² − ID²) / 1029.4 bbl/ft, closed end OD² / 1029.4 (steel plus the bore ID² /
// 1029.4), and the hole-fill rule written out by hand: pulling out the hole should take the
// steel that came out, running in the tank should gain it; a positive difference is mud
// lost to the well.

#include "core/auth/app_owner.h"
#include "features/trip_sheet/calc/trip_sync.h"
#include "features/trip_sheet/controllers/trip_controller.h"
#include "trip_test_env.h"

using namespace triptest;

namespace {

using Trip = AutoSaved<TripController>;

double steel(double od, double id) { return (od * od - id * id) / 1029.4; }
double closedEnd(double od, double id) { return steel(od, id) + id * id / 1029.4; }

// A component whose displacements the engine works out from the sizes (as for a string
// taken from a tally).
TripComponentP pipe(const char* name, TripComponentKind kind, double od, double id, double length, double unitLength,
                    int perRow) {
  TripComponent c = TripComponent::ofKind(name, kind, 0, unitLength);
  c.innerDiameter = id;
  c.length = length;
  c.rowUnits = perRow;
  c.source = "tally:hand check";
  return TripSync::withSize(TripComponent::make(c), od);
}

class TripHandCheck : public ::testing::Test {
 protected:
  void SetUp() override { AppOwner::set("trip-hand-check"); }
  void TearDown() override { AppOwner::set(AppOwner::kGuest); }
};

}  // namespace

TEST_F(TripHandCheck, DryPullOutWithARefill) {
  Trip c;
  c.loadTrip(doc({pipe("5in DP", TripComponentKind::drillPipe, 5, 4.276, 2790, 93, 5)}));
  c.startSheet();
  ASSERT_EQ(depths(*c.trip()), (std::vector<double>{2790, 2325, 1860, 1395, 930, 465, 0}));
  c.setReading(0, "50.0");
  c.setReading(1, "47.0");
  c.setRefill(2, "10");
  c.setReading(2, "54.2");
  c.setReading(3, "50.0");
  c.setReading(4, "44.0");
  const double e = 465 * steel(5, 4.276);  // 3.0337 bbl a row of five stands
  EXPECT_NEAR(e, 3.0337, 5e-5);
  const double meas[] = {50.0 - 47.0, 47.0 + 10 - 54.2, 54.2 - 50.0, 50.0 - 44.0};
  const TripStatus want[] = {TripStatus::ok, TripStatus::ok, TripStatus::ok, TripStatus::losses};
  const auto& res = c.results();
  double cum = 0;
  for (int i = 1; i <= 4; ++i) {
    const double diff = meas[i - 1] - e;
    cum += diff;
    EXPECT_NEAR(res[i].theo, e, 1e-9) << i;
    EXPECT_NEAR(*res[i].meas, meas[i - 1], 1e-9) << i;
    EXPECT_NEAR(*res[i].intDiff, diff, 1e-9) << i;
    EXPECT_NEAR(*res[i].cumDiff, cum, 1e-9) << i;
    EXPECT_EQ(res[i].status, want[i - 1]) << i;
  }
  EXPECT_NEAR(cum, 3.8653, 5e-4);
  const TripSummary s = c.summary();
  EXPECT_EQ(s.rowsRecorded, 4);
  EXPECT_NEAR(s.totalExpected, 6 * e, 1e-9);  // the planned rows count in the expected total
  EXPECT_NEAR(s.totalActual, 3.0 + 2.8 + 4.2 + 6.0, 1e-9);
  EXPECT_EQ(s.status, TripStatus::losses);
}

TEST_F(TripHandCheck, WetRunInWithAReZero) {
  Trip c;
  c.loadTrip(doc({pipe("3.5in tubing", TripComponentKind::tubing, 3.5, 2.992, 620, 31, 5)})->with([](TripDocument& x) {
    x.jobType = TripJobType::tubing;
    x.firstMode = TripMode::wet;
  }));
  c.startSheet();
  ASSERT_EQ(depths(*c.trip()), (std::vector<double>{0, 155, 310, 465, 620}));
  EXPECT_EQ(c.trip()->rows[1]->mode, TripMode::wet);
  c.setReading(0, "10.0");
  c.setReading(1, "11.8");
  c.reZero(1, 5.0);  // the tank is emptied to 5 bbl after the reading
  EXPECT_EQ(c.tankLevelNow(), 5.0);
  EXPECT_NEAR(c.trip()->rows[2]->refill, 11.8 - 5.0, 1e-12);
  c.setReading(2, "6.9");
  c.setReading(3, "9.0");
  c.setReading(4, "13.0");
  const double e = 155 * closedEnd(3.5, 2.992);  // 155 ft of closed-end tubing: 3.5² / 1029.4 a foot
  EXPECT_NEAR(e, 155 * 12.25 / 1029.4, 1e-12);
  // Running in the tank gains the steel and the bore: measured is the gain plus what was
  // taken out of the tank.
  const double meas[] = {11.8 - 10.0, 6.9 - 5.0, 9.0 - 6.9, 13.0 - 9.0};
  const TripStatus want[] = {TripStatus::ok, TripStatus::ok, TripStatus::ok, TripStatus::gainSwab};
  const auto& res = c.results();
  double cum = 0;
  for (int i = 1; i <= 4; ++i) {
    const double diff = e - meas[i - 1];
    cum += diff;
    EXPECT_NEAR(*res[i].meas, meas[i - 1], 1e-9) << i;
    EXPECT_NEAR(*res[i].intDiff, diff, 1e-9) << i;
    EXPECT_NEAR(*res[i].cumDiff, cum, 1e-9) << i;
    EXPECT_EQ(res[i].status, want[i - 1]) << i;
  }
  EXPECT_NEAR(cum, 4 * e - 9.8, 1e-9);
}

TEST_F(TripHandCheck, WetPullOutAcrossTwoComponents) {
  Trip c;
  const auto dp = pipe("5in DP", TripComponentKind::drillPipe, 5, 4.276, 465, 93, 5);
  const auto dc = pipe("6.5in DC", TripComponentKind::collar, 6.5, 2.8125, 186, 93, 1);
  c.loadTrip(doc({dp, dc}));
  c.startSheet();
  c.setCondition(TripMode::wet);
  ASSERT_EQ(depths(*c.trip()), (std::vector<double>{651, 186, 93, 0}));
  EXPECT_EQ(c.trip()->rows[1]->componentId, dp->id);
  EXPECT_EQ(c.trip()->rows[2]->componentId, dc->id);
  EXPECT_EQ(c.trip()->rows[3]->mode, TripMode::wet);
  c.setReading(0, "30.0");
  c.setReading(1, "18.6");
  c.setReading(3, "10.2");  // row 2 is not read: rows 2 and 3 are one interval
  const double e1 = 465 * closedEnd(5, 4.276);
  const double e23 = 2 * 93 * closedEnd(6.5, 2.8125);
  EXPECT_NEAR(e1, 465 * 25 / 1029.4, 1e-12);
  const auto& res = c.results();
  EXPECT_NEAR(*res[1].intDiff, (30.0 - 18.6) - e1, 1e-9);
  EXPECT_EQ(res[2].status, TripStatus::noReading);
  EXPECT_NEAR(*res[3].meas, 18.6 - 10.2, 1e-9);
  EXPECT_NEAR(*res[3].intDiff, (18.6 - 10.2) - e23, 1e-9);
  EXPECT_NEAR(*res[3].cumDiff, (30.0 - 10.2) - e1 - e23, 1e-9);
  EXPECT_EQ(res[3].status, TripStatus::ok);
  EXPECT_NEAR(*res[3].cumDiff, 0.8731, 5e-4);
}
