/*
 * Covers the way of an agent's JSON request into a trip sheet and back out as a result.
 * TripAgentFill::read turns a request into errors and a list of steps, and each step takes a
 * document and returns the next one. In the full run an action posted on the bus makes the
 * controller apply those steps one after another, with pauses on a fake clock, and then show the
 * live page. TripAgentResult turns the finished document into JSON with a table, problems and next
 * steps. The bus, the owner, the notifier and the running fill are shared by the whole process, so
 * the fixture resets state around each test.
 */
#include "agent/bridge/agent_action_bus.h"
#include "agent/bridge/agent_fill_notifier.h"
#include "agent/bridge/app_screens.h"
#include "core/auth/app_owner.h"
#include "core/diagnostics/detached_task.h"
#include "core/routing/app_navigators.h"
#include "core/routing/navigator.h"
#include "core/utils/json.h"
#include "features/trip_sheet/controllers/trip_controller.h"
#include "features/trip_sheet/models/trip_pieces.h"
#include "features/trip_sheet/services/trip_agent_fill.h"
#include "features/trip_sheet/services/trip_agent_result.h"
#include "features/trip_sheet/services/trip_prefs.h"
#include "support/run_until.h"
#include "trip_test_env.h"

#include <QApplication>
#include <QLabel>
#include <random>

using namespace triptest;
using namespace std::chrono_literals;

namespace {

constexpr auto POOH = TripDirection::pooh;
constexpr auto RIH = TripDirection::rih;
using Trip = AutoSaved<TripController>;

// Dereferences the parse result unchecked, so the text must be valid JSON.
Json parse(const char* text) { return *json::parse(text); }
// EXPECT records a failure but does not leave the function, hence the null return. Callers
// dereference the result, so use it for requests that must be readable.
TripComponentP componentOf(const char* text) {
  auto c = TripAgentFill::component(parse(text));
  EXPECT_TRUE(c.has_value()) << text;
  return c ? *c : nullptr;
}
// Keeps step order and repeats, because one field can be filled by two steps.
QStringList stepKeys(const TripAgentFill& f) {
  QStringList out;
  for (const auto& s : f.steps) out << s.fieldKey;
  return out;
}
// Each step works on the result of the one before. The document passed in stays as it was, which
// lets a test apply several requests to the same starting sheet.
TripDocumentP applied(const TripAgentFill& f, TripDocumentP d) {
  for (const auto& s : f.steps) d = s.apply(d);
  return d;
}
// Lists keys in the object's own order, so comparing with a list pins the order in which a result
// is written as well as its content.
QStringList keysOf(const Json& j) {
  QStringList out;
  for (auto it = j.begin(); it != j.end(); ++it) out << QString::fromStdString(it.key());
  return out;
}

class TripAgentTest : public ::testing::Test {
 protected:
  // The counter gives each test an owner name of its own. Consuming the bus drops an action that
  // was left pending, which a new controller could otherwise pick up.
  void SetUp() override {
    static int n = 0;
    AppOwner::set(QStringLiteral("agent-owner-%1").arg(++n));
    TripPrefs::resetForTesting();
    AgentActionBus::instance().consume();
  }
  void TearDown() override {
    AgentActionBus::instance().consume();
    AppOwner::set(AppOwner::kGuest);
  }
  static void post(const Json& data) {
    AgentActionBus::instance().post(std::make_shared<AgentAction>(data, QStringLiteral("fill_trip_sheet")));
  }
  // Runs the fill's pauses on the fake clock until it is over.
  static void finishFill() {
    // An ASSERT leaves just this helper, not the test that called it. That is why callers wrap the
    // call in ASSERT_NO_FATAL_FAILURE.
    auto run = TripController::runningFill();
    ASSERT_TRUE(run);
    // At most 200 × 50 ms, so 10 s of fake time. Events are processed after each advance so that
    // the waiting fill can go on; the limit turns a fill that hangs into a failure instead of an
    // endless loop.
    for (int i = 0; i < 200 && !run->done(); ++i) {
      triptest::clock().advance(50ms);
      QCoreApplication::processEvents();
    }
    ASSERT_TRUE(run->done());
    // An exception inside the fill is stored in the run. Throwing it again here makes the test
    // fail with it instead of passing over it.
    if (run->error) std::rethrow_exception(run->error);
  }
};

}  // namespace

TEST_F(TripAgentTest, ValuesReadAsTheRequestMeansThem) {
  struct Case {
    const char* job;
    std::optional<TripJobType> want;
  };
  // Free wording in any of these spellings maps to a job type. An unknown word, a number and null
  // all give no value rather than a default.
  const Case jobs[] = {{R"("POOH")", TripJobType::pooh},
                       {R"("short trip")", TripJobType::wiper},
                       {R"("csg run")", TripJobType::casing},
                       {R"("workover")", TripJobType::tubing},
                       {R"("Run In Hole")", TripJobType::rih},
                       {R"("Liner on DP")", TripJobType::liner},
                       {R"("banana")", std::nullopt},
                       {R"(12)", std::nullopt},
                       {R"(null)", std::nullopt}};
  for (const Case& c : jobs) {
    const Json v = parse(c.job);
    EXPECT_EQ(TripAgentFill::jobType(&v), c.want) << c.job;
  }
  const TripDocumentP d = doc({});
  auto jobOf = [&](const char* req) { return applied(TripAgentFill::read(parse(req), *d), d)->jobType; };
  auto errorsOf = [&](const char* req) { return TripAgentFill::read(parse(req), *d).errors; };
  EXPECT_EQ(errorsOf(R"({"job_type":"banana"})"), QStringList{"job_type"});
  // An unreadable job type does not block the operation from setting the direction, but it is
  // still reported as an error, as the next check shows.
  EXPECT_EQ(jobOf(R"({"job_type":"banana","operation":"rih"})"), TripJobType::rih);
  EXPECT_EQ(errorsOf(R"({"job_type":"banana","operation":"rih"})"), QStringList{"job_type"});
  EXPECT_EQ(jobOf(R"({"operation":"pull out"})"), TripJobType::pooh);
  EXPECT_EQ(jobOf(R"({"operation":"RIH"})"), TripJobType::rih);
  auto modeOf = [&](const char* req) { return TripAgentFill::read(parse(req), *d).startMode; };
  EXPECT_EQ(modeOf(R"({"mode":"W"})"), TripMode::wet);
  // An unknown mode ends up as dry. The key "condition" is read as a mode too.
  EXPECT_EQ(modeOf(R"({"mode":"damp"})"), TripMode::dry);
  EXPECT_EQ(modeOf(R"({"condition":"wet"})"), TripMode::wet);
  // Numbers: a text the parser reads counts, a figure past the doubles does not.
  const Json fine = parse(R"("1,234.5")"), huge = parse(R"("1e400")"), word = parse(R"("lots")");
  EXPECT_EQ(TripAgentFill::number(&fine), 1234.5);
  // 1e400 lies beyond the largest double, about 1.8e308, so it would become infinity and spread
  // through every sum.
  EXPECT_FALSE(TripAgentFill::number(&huge));
  EXPECT_FALSE(TripAgentFill::number(&word));
  // A negative or unreadable tolerance is no step.
  EXPECT_TRUE(stepKeys(TripAgentFill::read(parse(R"({"tolerance_bbl":-2})"), *d)).isEmpty());
  EXPECT_TRUE(stepKeys(TripAgentFill::read(parse(R"({"tolerance_bbl":"1e400"})"), *d)).isEmpty());
  EXPECT_EQ(applied(TripAgentFill::read(parse(R"({"tolerance_bbl":"3.5"})"), *d), d)->tolerance, 3.5);
}

TEST_F(TripAgentTest, TankLimitsFollowTheCapacity) {
  const TripDocumentP d =
      doc({})->with([](TripDocument& x) { x.tripTanks = FixedList<TripTank>({x.tripTanks[0].withLimits(40, 3, 38)}); });
  // The full limit keeps its distance from the capacity: 40 − 38 = 2 bbl, so a capacity of 60
  // gives 58. The empty limit is measured from the bottom and stays at 3.
  const TripTank a = applied(TripAgentFill::read(parse(R"({"tank_capacity":60})"), *d), d)->activeTripTank();
  EXPECT_EQ(a.capacity, 60);
  EXPECT_EQ(a.fullLimit, 58);
  EXPECT_EQ(a.emptyLimit, 3);
  // A limit asked for by itself leaves the capacity alone, and the tank keeps its id, so it is
  // changed in place rather than replaced.
  const TripTank b = applied(TripAgentFill::read(parse(R"({"tank_full_limit":50})"), *d), d)->activeTripTank();
  EXPECT_EQ(b.capacity, 40);
  EXPECT_EQ(b.fullLimit, 50);
  EXPECT_EQ(b.id, d->activeTripTank().id);
  // A starting level above what the tank holds, its own or the one asked for, is named and
  // left out.
  const TripAgentFill over = TripAgentFill::read(parse(R"({"initial_trip_tank_volume":1400})"), *d);
  EXPECT_EQ(over.errors, QStringList{"initial_trip_tank_volume"});
  EXPECT_FALSE(over.tankStart);
  // The level is checked against the capacity in the same request: 50 would not fit the old 40 but
  // fits 60, while 61 does not.
  EXPECT_EQ(TripAgentFill::read(parse(R"({"tank_capacity":60,"initial_trip_tank_volume":50})"), *d).tankStart, 50);
  EXPECT_FALSE(TripAgentFill::read(parse(R"({"tank_capacity":60,"initial_trip_tank_volume":61})"), *d).tankStart);
}

TEST_F(TripAgentTest, RequestedComponents) {
  const TripComponentP dp = componentOf(R"({"name":"DP","od":5,"id":4.276})");
  EXPECT_EQ(dp->kind, TripComponentKind::drillPipe);
  // Without a weight the steel comes from the pipe's section: (5² − 4.276²) / 1029.4 = 6.7158 /
  // 1029.4 = 0.0065240 bbl/ft. No count was given, so the length is 0, while a stand is still 93
  // ft long.
  EXPECT_NEAR(dp->steelDisplacement, 0.0065240, 5e-8);
  EXPECT_NEAR(dp->closedEndDisplacement, 25 / 1029.4, 1e-12);
  EXPECT_EQ(dp->length, 0);
  EXPECT_EQ(dp->unitLength, 93);
  const TripComponentP heavy = componentOf(R"({"name":"DP","od":5,"id":4.276,"weight":19.5})");
  // A weight takes the place of the section: 19.5 / 2747 = 0.0070987 bbl/ft. The closed-end figure
  // is then that steel plus the bore, 4.276² / 1029.4, and no longer 5² / 1029.4.
  EXPECT_NEAR(heavy->steelDisplacement, 0.0070987, 5e-8);
  EXPECT_NEAR(heavy->closedEndDisplacement, 19.5 / 2747 + 4.276 * 4.276 / 1029.4, 1e-12);
  const TripComponentP mixed = componentOf(R"({"name":"DP","stands":30,"joints":2,"average_length":31})");
  // 30 stands of three 31 ft joints make 2790 ft, and two single joints add 62 ft. Each stand and
  // each single is one piece, hence 32 lengths, and the unit stays the stand of 93 ft.
  EXPECT_NEAR(mixed->length, 2852, 1e-9);
  EXPECT_EQ(mixed->unit, TripUnit::stand);
  EXPECT_EQ(mixed->unitLength, 93);
  EXPECT_EQ(mixed->unitLengths.size(), 32u);
  // The size is put in front of the name unless the name already carries it, so it does not appear
  // twice.
  EXPECT_EQ(componentOf(R"({"name":"DP","size":5})")->name, "5 DP");
  EXPECT_EQ(componentOf(R"({"name":"5\" DP","size":5})")->name, "5\" DP");
  const TripComponentP collar = componentOf(R"({"component_type":"collar"})");
  EXPECT_EQ(collar->name, "collar");
  EXPECT_EQ(collar->kind, TripComponentKind::collar);
  // With joints alone the component is counted in joints, not stands.
  EXPECT_EQ(componentOf(R"({"name":"Casing 9 5/8","joints":100})")->unit, TripUnit::joint);
  EXPECT_EQ(componentOf(R"({"name":"DP","sequence":[{"type":"stand","count":4},2]})")->rowUnits, 4);
  // A diameter alone does not make a component: nothing here names it.
  EXPECT_FALSE(TripAgentFill::component(parse(R"({"od":5})")));
  // Counts past what a component can carry are refused, not laid out.
  EXPECT_FALSE(TripAgentFill::component(parse(R"({"name":"DP","stands":1e9,"joints":2})")));
  EXPECT_FALSE(
      TripAgentFill::component(parse(R"({"name":"DP","sequence":[{"count":1e12},{"type":"joint","count":1}]})")));
  const auto f =
      TripAgentFill::read(parse(R"({"components":[{"name":"DP","stands":1e9,"joints":2},{"od":5},"x"]})"), *doc({}));
  // An error names the field and not the entry, so the same key can appear more than once.
  EXPECT_EQ(f.errors, (QStringList{"components", "components"}));
}

TEST_F(TripAgentTest, ComponentsGoOnTopOfTheStringBottomUp) {
  const TripComponentP c = comp("C", TripComponentKind::drillPipe, 930, 93, 1, 0.0076);
  const TripDocumentP d = doc({c});
  const TripDocumentP one = applied(TripAgentFill::read(parse(R"({"components":[{"name":"A"},{"name":"B"}]})"), *d), d);
  QStringList names;
  for (const auto& x : one->components) names << x->name;
  // Index 0 is the top of the string. The request lists its components from the bottom up, so A
  // goes on C first and B then goes on A.
  EXPECT_EQ(names, (QStringList{"B", "A", "C"}));
  Json withString = parse(R"({"components":[{"name":"A"},{"name":"B"}]})");
  // These entries have the component's own saved form, not the looser form of a request. They
  // replace the string on the sheet, so C is gone below, and the requested A and B go on top of X
  // and Y.
  withString["_string_components"] = Json::array({comp("X", TripComponentKind::drillPipe, 93, 93, 1, 0.0076)->toJson(),
                                                  comp("Y", TripComponentKind::collar, 30, 30, 1, 0.03)->toJson()});
  const auto f = TripAgentFill::read(withString, *d);
  EXPECT_EQ(stepKeys(f), (QStringList{"components.list", "components.list"}));
  names.clear();
  const TripDocumentP both = applied(f, d);
  for (const auto& x : both->components) names << x->name;
  EXPECT_EQ(names, (QStringList{"B", "A", "X", "Y"}));
  EXPECT_TRUE(f.startsSheet);
  EXPECT_TRUE(f.resetsRows);
}

TEST_F(TripAgentTest, TheRequestFollowsTheUsersOwnWords) {
  auto with = [](const char* request, const char* message) {
    return TripAgentFill::withRequest(parse(request), QString::fromUtf8(message));
  };
  // The 5000 ft in the message is where the run goes, not where it starts. The start therefore
  // becomes 0, and the figure that was set aside is kept under its own key.
  const Json ignored = with(R"({"job_type":"casing","start_depth_ft":5000})", "run the 9 5/8 casing in to 5000 ft");
  EXPECT_EQ(ignored["start_depth_ft"], 0);
  EXPECT_EQ(ignored["_start_ignored"], 5000);
  // A start counts as the user's own when the message speaks of starting at about that depth. A
  // thousands comma, 4999.7 for 5000, and Arabic words with Arabic digits all match.
  for (const char* kept :
       {"run the casing in, start at 5,000 ft", "casing run starting at 4999.7 ft", "run casing ابتداء من ٥٠٠٠ قدم"}) {
    const Json k = with(R"({"job_type":"casing","start_depth_ft":5000})", kept);
    EXPECT_EQ(k["start_depth_ft"], 5000) << kept;
    EXPECT_FALSE(k.contains("_start_ignored")) << kept;
  }
  // Pulling out keeps its start depth even though the message does not mention it.
  EXPECT_EQ(with(R"({"job_type":"pooh","start_depth_ft":5000})", "pull out from the bottom")["start_depth_ft"], 5000);
  // A message that names both directions settles nothing, so the request's job type stands.
  EXPECT_EQ(with(R"({"job_type":"rih"})", "pull out, then run in again")["job_type"], "rih");
  EXPECT_EQ(with(R"({})", "trip in to bottom")["job_type"], "rih");
  // One clear direction in the message overrules the request, and the mode is taken from it as
  // well.
  const Json out = with(R"({"job_type":"rih"})", "pull out of hole wet");
  EXPECT_EQ(out["job_type"], "pooh");
  EXPECT_EQ(out["mode"], "wet");
  // The same words with a liner in them no longer overrule the job type.
  EXPECT_EQ(with(R"({"job_type":"rih"})", "pull out of hole wet with the liner")["job_type"], "rih");
  const Json op = with(R"({"operation":"rih"})", "pooh dry");
  EXPECT_EQ(op["job_type"], "pooh");
  // The operation is removed once the job type is set, so the request cannot carry two directions
  // that disagree.
  EXPECT_FALSE(op.contains("operation"));
  EXPECT_EQ(with(R"({})", "for the well Alpha-7 at 9000 ft")["well_name"], "Alpha-7");
  // A well name found in the message fills a gap; it does not replace one that the request gives.
  EXPECT_EQ(with(R"({"well_name":"Given"})", "for the well Alpha-7")["well_name"], "Given");
  // A number followed by a unit is a depth and not a name, whereas a bare 12 is accepted as a
  // name.
  EXPECT_EQ(AppScreens::wellNameIn("for the well 3000 ft deep"), std::nullopt);
  EXPECT_EQ(AppScreens::wellNameIn("for the well 12 please"), QStringLiteral("12"));
  EXPECT_EQ(AppScreens::wellNameIn("well name is the A-3"), std::nullopt);
}

TEST_F(TripAgentTest, AFillRunsStepByStepInFrontOfTheUser) {
  QWidget window;
  auto* nav = new Navigator(&window);
  AppNavigators::setMain(nav);
  startDetached(nav->push(std::make_unique<Route>(RouteSettings{"/", {}}, new QLabel("home"))), "test");
  // A plain label stands in for the live page, so the fill can push a page without building the
  // real one.
  TripController::setLivePage([] { return new QLabel(QStringLiteral("live")); });
  Trip c;
  QCoreApplication::processEvents();

  // Only the well name, on a sheet without components: one step, no start, no page.
  QStringList lit;
  // Records each change of the highlighted field, with "-" when none is lit.
  QObject::connect(&AgentFillNotifier::instance(), &ChangeNotifier::changed, &window,
                   [&] { lit << AgentFillNotifier::instance().value().value_or(QStringLiteral("-")); });
  post(parse(R"({"well_name":"W-9","job_type":"nonsense"})"));
  ASSERT_NO_FATAL_FAILURE(finishFill());
  EXPECT_EQ(c.trip()->wellName, "W-9");
  // The bad job type is reported while the well name beside it is still filled in: one bad field
  // does not stop the rest.
  EXPECT_EQ(TripController::lastFillErrors(), QStringList{"job_type"});
  EXPECT_TRUE(c.trip()->rows.empty());
  EXPECT_EQ(nav->topPage()->name(), "/");
  // Time has to pass before the list is compared, since the closing "-" appears when the highlight
  // goes out.
  triptest::clock().advance(1s);
  EXPECT_EQ(lit, (QStringList{"general_info.well_name", "-"}));

  // Components: the steps, then the sheet starts and the live page shows.
  const int before = c.undoSteps();
  // A stand is 3 × 31 = 93 ft, so ten stands are 930 ft, the same as the start depth. With one
  // stand per row that gives ten rows below the baseline.
  post(parse(R"({"components":[{"name":"DP","od":5,"id":4.276,"stands":10,"average_length":31,"per_row":1}],
                 "start_depth_ft":930,"mode":"wet","initial_trip_tank_volume":45})"));
  ASSERT_NO_FATAL_FAILURE(finishFill());
  EXPECT_TRUE(TripController::lastFillErrors().isEmpty());
  ASSERT_EQ(c.trip()->components.size(), 1);
  EXPECT_EQ(c.trip()->rows.size(), 11);  // the baseline and ten stands
  EXPECT_EQ(c.trip()->rows[1]->mode, TripMode::wet);
  // The requested starting level becomes the reading of row 0.
  EXPECT_EQ(c.trip()->rows[0]->tripTank, 45);
  EXPECT_EQ(nav->topPage()->name(), "/trip_sheet/live");
  EXPECT_GE(c.undoSteps() - before, 4);  // every step is an undo step of its own

  // The well name again on a started sheet: one step, the rows stay, the page stays shown.
  const TripRowP firstRow = c.trip()->rows[1];
  post(parse(R"({"well_name":"W-10"})"));
  ASSERT_NO_FATAL_FAILURE(finishFill());
  // Compares the row objects themselves: the same pointer means that the rows were not planned
  // again.
  EXPECT_EQ(c.trip()->rows[1], firstRow);
  // Home and the live page. A second fill must not push another live page on top of the first.
  EXPECT_EQ(nav->depth(), 2);

  // New components on planned rows without readings: the sheet starts again from them; once
  // any row, the baseline too, holds a reading, the rows stay.
  c.setReading(0, "");
  post(parse(R"({"components":[{"name":"HWDP","od":5,"id":3,"stands":2,"average_length":31}]})"));
  ASSERT_NO_FATAL_FAILURE(finishFill());
  EXPECT_EQ(c.trip()->components.size(), 2);
  EXPECT_NE(c.trip()->rows[1], firstRow);
  c.setReading(0, "45");
  const TripRowP kept = c.trip()->rows[1];
  post(parse(R"({"components":[{"name":"DC","od":6.5,"id":2.8,"stands":1}]})"));
  ASSERT_NO_FATAL_FAILURE(finishFill());
  // Just the planning is held back; the new component still joins the string.
  EXPECT_EQ(c.trip()->components.size(), 3);
  EXPECT_EQ(c.trip()->rows[1], kept);

  // An action taken 31 s after it was posted is consumed and dropped.
  TripController::setLastFillErrors({"kept"});
  // The action is made before the clock moves and posted after it, so its age counts from its
  // construction.
  auto stale = std::make_shared<AgentAction>(parse(R"({"well_name":"Late"})"), QStringLiteral("fill_trip_sheet"));
  triptest::clock().advance(31s);
  // A finished run stays available here, so getting the same one after the post shows that no new
  // fill began.
  const auto last = TripController::runningFill();
  AgentActionBus::instance().post(stale);
  EXPECT_FALSE(AgentActionBus::instance().pending());
  EXPECT_EQ(TripController::runningFill(), last);
  EXPECT_EQ(TripController::lastFillErrors(), QStringList{"kept"});
  EXPECT_EQ(c.trip()->wellName, "W-10");

  // Both settings outlive the test, while the navigator dies with the local window. They must be
  // cleared before the window goes out of scope.
  TripController::setLivePage(nullptr);
  AppNavigators::setMain(nullptr);
}

TEST_F(TripAgentTest, ResultMapOfASheet) {
  // No rows.
  const Json empty = TripAgentResult::of(*doc({comp("DP", TripComponentKind::drillPipe, 930, 93, 1, 0.0076)}));
  EXPECT_EQ(keysOf(empty), (QStringList{"job_type", "direction", "mode", "components", "string_length_ft",
                                        "tolerance_bbl", "rows_total", "rows_recorded", "baseline_trip_tank_bbl",
                                        "net_discrepancy_bbl", "total_expected_bbl", "total_actual_bbl", "status"}));
  EXPECT_EQ(empty["rows_total"], 0);
  // An unread baseline is null and not 0, which would read as an empty tank.
  EXPECT_TRUE(empty["baseline_trip_tank_bbl"].is_null());
  EXPECT_EQ(keysOf(empty["components"][0]),
            (QStringList{"name", "size", "od_in", "id_in", "steel_displacement_bbl_ft",
                         "closed_end_displacement_bbl_ft", "length_ft", "unit", "units", "unit_length_ft", "per_row"}));
  // 930 ft / 93 ft = 10 stands.
  EXPECT_EQ(empty["components"][0]["units"], "10 stds");
  // The errors key exists when errors are passed in; the key list above, made without them, does
  // not have it.
  EXPECT_EQ(TripAgentResult::of(*doc({}), {"job_type", "components"})["errors"],
            Json::array({"job_type", "components"}));

  // 30 planned rows, nothing read: rows 0 to 20, next row 1.
  Trip c;
  // 2790 ft / 93 ft = 30 stands at one per row, plus the baseline: 31 rows.
  c.loadTrip(doc({comp("DP", TripComponentKind::drillPipe, 2790, 93, 1, 0.0076)}));
  c.startSheet();
  ASSERT_EQ(c.trip()->rows.size(), 31);
  Json planned = TripAgentResult::of(*c.trip());
  QStringList lines = QString::fromStdString(planned["table"].get<std::string>()).split('\n');
  // Two heading lines come before the data, so data row n of the table is line n + 2.
  EXPECT_EQ(lines.size(), 2 + 21);
  EXPECT_TRUE(lines[2].startsWith("| 0 | "));
  EXPECT_TRUE(lines.back().startsWith("| 20 | "));
  EXPECT_EQ(planned["next_row"]["row_number"], 1);
  // Rows 1 to 20 read: the table ends at row 21, the first unread, and starts at 2.
  for (int i = 0; i <= 20; ++i) c.setReading(i, QString::number(60 - 0.7 * i));
  const Json read = TripAgentResult::of(*c.trip());
  lines = QString::fromStdString(read["table"].get<std::string>()).split('\n');
  EXPECT_EQ(lines.size(), 2 + 20);
  EXPECT_TRUE(lines[2].startsWith("| 2 | "));
  EXPECT_TRUE(lines.back().startsWith("| 21 | "));
  EXPECT_EQ(read["next_row"]["row_number"], 21);
  EXPECT_EQ(read["next_row"]["direction"], "pooh");
}

TEST_F(TripAgentTest, TheBaselineLineAndTheStringsProblems) {
  // With neither displacement known, the advice asks for the size. When the steel is known and
  // just the closed-end figure is missing, as in the second component, it asks for the ID.
  auto noSize = TripComponent::make([] {
    TripComponent x = TripComponent::ofKind("Jar", TripComponentKind::bha, 0, 30);
    x.steelKnown = false;
    x.closedEndKnown = false;
    return x;
  }());
  EXPECT_EQ(TripAgentResult::problemsOf(*noSize), QStringList{"Jar: no pipe size, its displacement is not counted"});
  EXPECT_EQ(TripAgentResult::fixOf(*noSize), QStringLiteral("Set the Jar's size"));
  auto noWet = comp("DP", TripComponentKind::drillPipe, 93, 93, 1, 0.0076)->with([](TripComponent& x) {
    x.closedEndKnown = false;
  });
  EXPECT_EQ(TripAgentResult::problemsOf(*noWet),
            QStringList{"DP: no ID, its closed-end (wet) displacement is not counted"});
  EXPECT_EQ(TripAgentResult::fixOf(*noWet), QStringLiteral("Give the DP's ID"));
  const Json r = TripAgentResult::of(*doc({noSize}));
  EXPECT_EQ(r["components"][0]["size"], "\u2014");
  // The fix for the component comes first and the open offer to change something comes last.
  EXPECT_EQ(r["sure_next_steps"], Json::array({"Set the Jar's size", "Tell me what to change"}));
  // A whole depth loses its decimals but must keep its own zeros: trimming them carelessly would
  // turn 12000 into 12.
  EXPECT_EQ(TripAgentResult::depth(12000), "12000");
  EXPECT_EQ(TripAgentResult::depth(11999.5), "11999.5");
  const QString t = TripAgentResult::table(*doc({}, {row(12000, POOH, TripMode::dry, std::nullopt, 40)}));
  EXPECT_TRUE(t.split('\n')[2].contains("| 12000 | 40.0 |")) << t.toStdString();
}

TEST_F(TripAgentTest, NoRowsToPlanIsExplainedToTheCharacter) {
  auto dp = comp("DP", TripComponentKind::drillPipe, 9000, 93, 1, 0.0076);
  // Start and end are both 9000 ft, so the pull has no distance to cover and just the baseline row
  // exists.
  const TripDocumentP out = doc({dp}, {row(9000, POOH)})->with([](TripDocument& x) { x.endDepth = 9000; });
  const auto e1 = TripAgentResult::noRowsError(*out);
  ASSERT_TRUE(e1);
  EXPECT_EQ((*e1)["error"],
            "The trip sheet has no rows to plan: it pulls out from 9000 ft to 9000 ft, so there is nothing to "
            "pull. Nothing was planned. Call perform_action fill_trip_sheet again with sheet \"current\" and "
            "start_depth_ft set to the start the user gave.");
  EXPECT_EQ(keysOf(*e1),
            (QStringList{"error", "field", "start_depth_ft", "string_length_ft", "end_depth_ft", "direction"}));
  auto dp2 = comp("DP", TripComponentKind::drillPipe, 12000, 93, 1, 0.0076);
  // The start equals the 12000 ft string, so no pipe is left to run in.
  const TripDocumentP in = doc({dp2}, {row(12000, RIH)})->with([](TripDocument& x) { x.startDepth = 12000; });
  const auto e2 = TripAgentResult::noRowsError(*in);
  ASSERT_TRUE(e2);
  EXPECT_EQ((*e2)["error"],
            "The trip sheet has no rows to plan: it runs in from 12000 ft and the string is 12000 ft long, so it "
            "is already at its deepest. Nothing was planned. A run in starts at 0 ft unless the user gave the "
            "start depth; the shoe or the end depth is not the start. Call perform_action fill_trip_sheet again "
            "with sheet \"current\" and start_depth_ft set to the start the user gave (0 when none).");
  EXPECT_EQ((*e2)["direction"], "rih");
  EXPECT_FALSE(e2->contains("end_depth_ft"));
  // A sheet without even a baseline is a different case and gives no such error.
  EXPECT_FALSE(TripAgentResult::noRowsError(*doc({dp})));
}

// Random requests: the fill reads them into steps and errors, never more.
TEST_F(TripAgentTest, RandomRequestsNeverBreakTheFill) {
  // A fixed seed makes the same 400 requests on each run, so a failure can be repeated.
  std::mt19937 rng(77);
  // clang-format off
  const std::vector<std::string> keys{"well_name", "job_type", "operation", "mode", "components", "_string_components",
                                      "stands", "joints", "sequence", "tank_capacity", "tolerance_bbl", "open_hole_units",
                                      "start_depth_ft", "initial_trip_tank_volume", "name", "od", "id", "per_row",
                                      "average_length", "joints_per_stand", "length_ft", "type", "count"};
  // clang-format on
  std::function<Json(int)> value = [&](int depth) -> Json {
    // Below depth 2 just the five plain kinds can be drawn, which ends the recursion. Above that,
    // case 5 makes a list, and 6 and 7 both make an object.
    switch (rng() % (depth > 2 ? 5 : 8)) {
      case 0: return nullptr;
      case 1:
        // Up to 1e6 either side of zero, times 1e-10 to 1e19. This reaches about 1e25, far outside
        // the range of an int, so counts and depths must be checked before they are cast.
        return static_cast<double>(static_cast<int>(rng() % 2000001) - 1000000) *
               std::pow(10.0, static_cast<int>(rng() % 30) - 10);
      case 2: return "1e400";
      case 3: return std::string(1 + rng() % 5, static_cast<char>('a' + rng() % 26));
      case 4: return rng() % 2 == 0;
      case 5: {
        Json a = Json::array();
        // The limit is drawn again on each pass, so lists lean towards short ones and hold at most
        // three values.
        for (unsigned i = 0; i < rng() % 4; ++i) a.push_back(value(depth + 1));
        return a;
      }
      default: {
        Json o = Json::object();
        for (unsigned i = 0; i < rng() % 6; ++i) o[keys[rng() % keys.size()]] = value(depth + 1);
        return o;
      }
    }
  };
  const TripDocumentP d = doc({comp("DP", TripComponentKind::drillPipe, 930, 93, 1, 0.0076)}, {row(930, POOH)});
  for (int round = 0; round < 400; ++round) {
    Json request = Json::object();
    // At least one key is set, and a key drawn twice keeps its later value.
    for (unsigned i = 0; i < 1 + rng() % 8; ++i) request[keys[rng() % keys.size()]] = value(0);
    const TripAgentFill f = TripAgentFill::read(request, *d);
    for (const QString& e : f.errors) ASSERT_TRUE(e == "job_type" || e == "components") << e.toStdString();
    const TripDocumentP after = applied(f, d);
    ASSERT_TRUE(after);
    // Each stand or joint takes an entry in the list, so an unchecked count would show here as a
    // list past the limit.
    for (const auto& c : after->components) ASSERT_LE(static_cast<int>(c->unitLengths.size()), TripPieces::kMaxPieces);
    (void)TripAgentFill::withRequest(request, QString::fromStdString(request.dump()));
    (void)TripAgentResult::of(*after, f.errors);
  }
}
