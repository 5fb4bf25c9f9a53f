// The kill sheets' saved-sheet list and reports at the sizes a busy crew reaches: the fact
// chips of 1,000 saved maps (target under 20 ms), each report builder for a sheet of 40
// items with a 2,000-row step-down schedule, the picture stubbed to return at once (target
// under 5 ms each), and the listing of 1,000 saved kill sheets on the device store.
#include "core/auth/app_owner.h"
#include "core/platform/preferences.h"
#include "core/cloud/firebase_ready.h"
#include "core/utils/json.h"
#include "features/files/memory_cloud.h"
#include "features/files/services/cloud_files_service.h"
#include "features/files/services/zephyl_service.h"
#include "features/files/services/zephyl_sheet_store.h"
#include "features/kill_sheet/calculations/advanced_annulus.h"
#include "features/kill_sheet/calculations/advanced_calculations.h"
#include "features/kill_sheet/calculations/lite_annulus.h"
#include "features/kill_sheet/calculations/lite_calculations.h"
#include "features/kill_sheet/calculations/surface_calculations.h"
#include "features/kill_sheet/advanced/advanced_surface_sheet_controller.h"
#include "features/kill_sheet/export/kill_sheet_reports.h"
#include "features/kill_sheet/services/kill_sheet_facts.h"
#include "features/kill_sheet/services/kill_sheet_workspaces.h"
#include "core/l10n/app_strings.h"
#include "fakes/data_layer_env.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <map>

namespace {

class BenchPreferences final : public Preferences {
 public:
  std::optional<Json> value(const QString& key) const override {
    auto it = data_.find(key);
    return it == data_.end() ? std::nullopt : std::optional<Json>(it->second);
  }
  bool setValue(const QString& key, const Json& v) override {
    data_[key] = v;
    return true;
  }
  bool remove(const QString& key) override { return data_.erase(key) > 0; }
  QStringList keys() const override { return {}; }

 private:
  std::map<QString, Json> data_;
};

template <class T>
T await(QCoro::Task<T> task) {
  std::optional<T> out;
  bool done = false;
  auto run = [](QCoro::Task<T> t, std::optional<T>* o, bool* d) -> QCoro::Task<void> {
    o->emplace(co_await t);
    *d = true;
  };
  auto running = run(std::move(task), &out, &done);
  while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
  return std::move(*out);
}
void await(QCoro::Task<void> task) {
  bool done = false;
  auto run = [](QCoro::Task<void> t, bool* d) -> QCoro::Task<void> {
    co_await t;
    *d = true;
  };
  auto running = run(std::move(task), &done);
  while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
}

QString num(double v) { return QString::number(v); }

// 40 items: 2 casings, 2 holes, 30 string components, 6 pumps; the pump output is chosen
// so that the 100-stroke schedule has 2,000 rows, and the SIDPP so that its pressure still
// drops a whole psi per 100 strokes.
AdvancedSheetState advancedSheet() {
  AdvancedSheetState s;
  s.wellName = "Bench 1";
  s.currentMudWeight = "10";
  s.sidpp = "3000";
  s.sicp = "700";
  s.lotPressure = "1500";
  s.shoeTestMw = "10";
  s.wellTvdInput = s.wellMdInput = "30000";
  s.shoeTvdInput = s.shoeMdInput = "12000";
  for (int i = 0; i < 2; ++i) {
    AdvancedCasingSection c;
    c.shoeSize = i ? "9.625" : "13.375";
    c.typeId(i ? "8.681" : "12.415");
    c.shoeMd = c.shoeTvd = num(6000.0 * (i + 1));
    s.casings.append(c);
    AdvancedHoleSection h;
    h.holeSize = i ? "8.5" : "12.25";
    h.wellMd = h.wellTvd = num(i ? 30000 : 15000);
    s.holes.append(h);
  }
  for (int i = 0; i < 30; ++i) {
    AdvancedDrillStringSection d;
    d.od = "5";
    d.typeId("4.276");
    d.length = "1000";
    s.drillStrings.append(d);
  }
  const double stringVolume = 30000 * 4.276 * 4.276 / 1029.4;
  for (int i = 0; i < 6; ++i) {
    AdvancedMudPump p;
    p.name = QStringLiteral("MP %1").arg(i + 1);
    p.output = num(stringVolume / 199950.0);
    p.scrReadings = {AdvancedScrReading{"30", "450"}};
    p.selectedScrIndex = 0;
    s.mudPumps.append(p);
  }
  s.selectedPumpIndices = {0};
  s.annulars = advancedannulus::generate(s);
  return s;
}

LiteSheetState liteSheet() {
  LiteSheetState s;
  s.wellName = "Bench 2";
  s.currentMudWeight = "10";
  s.sidpp = "3000";
  s.sicp = "700";
  for (int i = 0; i < 2; ++i) {
    LiteCasingSection c;
    c.shoeSize = i ? "9.625" : "13.375";
    c.typeId(i ? "8.681" : "12.415");
    c.shoeMd = c.shoeTvd = num(6000.0 * (i + 1));
    s.casings.append(c);
    LiteHoleSection h;
    h.holeSize = i ? "8.5" : "12.25";
    h.wellMd = h.wellTvd = num(i ? 30000 : 15000);
    s.holes.append(h);
  }
  for (int i = 0; i < 30; ++i) {
    LiteDrillStringSection d;
    d.od = "5";
    d.typeId("4.276");
    d.length = "1000";
    s.drillStrings.append(d);
  }
  const double stringVolume = 30000 * 4.276 * 4.276 / 1029.4;
  for (int i = 0; i < 6; ++i) s.mudPumps.append(LiteMudPump{num(stringVolume / 199950.0), "30", "450"});
  s.annulars = liteannulus::generate(s);
  return s;
}

// 40 items and a schedule every 10 strokes over 20,000 strokes to bit.
KillSheetData classicSheet() {
  KillSheetData d;
  d.wellName = "Bench 3";
  d.sidpp = "3000";
  d.sicp = "700";
  d.currentMudWeight = "10";
  d.totalTvd = d.totalMd = "30000";
  d.shoeMd = d.shoeTvd = "12000";
  d.lotPressure = "1500";
  d.lotMudWeight = "10";
  for (int i = 0; i < 4; ++i) {
    KillSheetWellSectionModel w;
    w.type = i < 2 ? "Casing" : "Open Hole";
    w.od = i < 2 ? "9.625" : "8.5";
    w.id = i < 2 ? "8.681" : "";
    w.md = w.tvd = num(7500.0 * (i + 1));
    d.wellSections.append(w);
  }
  for (int i = 0; i < 30; ++i) {
    KillSheetStringComponentModel c;
    c.od = "5";
    c.id = "4.276";
    c.length = "1000";
    d.stringComponents.append(c);
  }
  const double stringVolume = 30000 * 4.276 * 4.276 / 1029.4;
  for (int i = 0; i < 6; ++i) {
    KillSheetMudPumpModel p;
    p.output = num(stringVolume / 19995.0 / 6);  // the six pumps run together
    p.scrReadings = std::make_shared<const QList<KillSheetScrReading>>(QList<KillSheetScrReading>{{"30", "450"}});
    p.selectedScrIndex = 0;
    d.mudPumps.append(p);
  }
  return d;
}

// 1,000 saved maps of the three kinds, each a little different.
std::vector<Json> savedMaps() {
  std::vector<Json> out;
  AdvancedSheetState a = advancedSheet();
  LiteSheetState l = liteSheet();
  KillSheetData c = classicSheet();
  for (int i = 0; i < 1000; ++i) {
    Json m;
    if (i % 3 == 0) {
      Json casings = Json::array(), holes = Json::array(), strings = Json::array();
      for (const auto& x : a.casings) casings.push_back(x.toJson());
      for (const auto& x : a.holes) holes.push_back(x.toJson());
      for (const auto& x : a.drillStrings) strings.push_back(x.toJson());
      m = Json{{"wellName", "Well " + std::to_string(i)},
               {"currentMudWeight", "10"},
               {"sidpp", std::to_string(500 + i)},
               {"sicp", "700"},
               {"wellTvdInput", ""},
               {"casings", casings},
               {"holes", holes},
               {"drillStrings", strings},
               {"selectedPumpIndices", Json::array({0})}};
    } else if (i % 3 == 1) {
      Json holes = Json::array();
      for (const auto& x : l.holes) holes.push_back(x.toJson());
      m = Json{{"wellName", "Lite " + std::to_string(i)}, {"currentMudWeight", 10.5}, {"sidpp", 480}, {"holes", holes},
               {"mudPumps", Json::array({1, 2})},         {"activeMudPumpIndex", 0}};
    } else {
      m = c.toJson();
      m["sidpp"] = std::to_string(400 + i);
    }
    out.push_back(std::move(m));
  }
  return out;
}

void stubPicture() {
  KillSheetReports::setSchematicRenderer(
      [](const auto&, const auto&, const auto&, DrillStringOrder) { return std::optional<QByteArray>(); });
}

void BM_FactsOf1000SavedMaps(benchmark::State& state) {
  const std::vector<Json> maps = savedMaps();
  for (auto _ : state) {
    int chips = 0;
    for (const Json& m : maps) chips += static_cast<int>(killSheetFacts(m).size());
    benchmark::DoNotOptimize(chips);
  }
}
BENCHMARK(BM_FactsOf1000SavedMaps)->Unit(benchmark::kMillisecond);

void BM_AdvancedReport40Items2000Rows(benchmark::State& state) {
  stubPicture();
  const AdvancedSheetState s = advancedSheet();
  const auto rows = AdvancedCalculations(s).getStepDownSchedule100().size();
  if (rows < 2000) state.SkipWithError("the sheet's schedule is shorter than 2,000 rows");
  for (auto _ : state) benchmark::DoNotOptimize(KillSheetReports::advancedOf(s, AppStrings::english()).sections.size());
  state.counters["schedule_rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_AdvancedReport40Items2000Rows)->Unit(benchmark::kMillisecond);

void BM_LiteReport40Items2000Rows(benchmark::State& state) {
  stubPicture();
  const LiteSheetState s = liteSheet();
  const auto rows = LiteCalculations(s).getStepDownSchedule100().size();
  if (rows < 2000) state.SkipWithError("the sheet's schedule is shorter than 2,000 rows");
  for (auto _ : state) benchmark::DoNotOptimize(KillSheetReports::liteOf(s, AppStrings::english()).sections.size());
  state.counters["schedule_rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_LiteReport40Items2000Rows)->Unit(benchmark::kMillisecond);

void BM_SurfaceReport40Items2000Rows(benchmark::State& state) {
  stubPicture();
  const KillSheetData d = classicSheet();
  const auto rows = SurfaceCalculations(d, 10).stepDownSchedule().size();
  if (rows < 2000) state.SkipWithError("the sheet's schedule is shorter than 2,000 rows");
  for (auto _ : state)
    benchmark::DoNotOptimize(KillSheetReports::surfaceOf(d, 10, AppStrings::english()).sections.size());
  state.counters["schedule_rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_SurfaceReport40Items2000Rows)->Unit(benchmark::kMillisecond);

// 1,000 saved kill sheets in the device store of user "u1", listed through the kill-sheet
// workspace as its saved-sheets page lists them. The cloud is whatever `cloud` is; every
// listing must show all 1,000, and no line may be logged on the way (a log line per call
// is a failure path, not the listing).
struct SavedSheets {
  QTemporaryDir dir;
  std::shared_ptr<IoLocalStore> device = std::make_shared<IoLocalStore>(dir.path());
  std::unique_ptr<ZephylService> service;

  explicit SavedSheets(std::shared_ptr<CloudFiles> cloud) {
    FirebaseReady::markReady();
    AppOwner::set("u1");
    service = std::make_unique<ZephylService>(device, std::move(cloud), [] { return std::optional<QString>("u1"); });
    ZephylService::setInstance(service.get());
    ZephylSheetStore::install();
    const SheetHub hub(SheetKind::advancedKill);
    const std::vector<Json> maps = savedMaps();
    const int logged = loggedLines();
    for (int i = 0; i < 1000; ++i) await(hub.write(QStringLiteral("Kill sheet %1").arg(i), maps[size_t(i)]));
    setupLogged = loggedLines() - logged;
  }
  int setupLogged = 0;
  ~SavedSheets() { ZephylService::setInstance(nullptr); }

  void time(benchmark::State& state) {
    AutoSaved<AdvancedSurfaceSheetController> controller;
    AdvancedKillSheetWorkspace workspace(controller);
    const int logged = loggedLines();
    const auto first = await(workspace.listSaved()).size();
    if (first != 1000) return state.SkipWithError("the listing does not show the 1,000 saved sheets");
    for (auto _ : state) benchmark::DoNotOptimize(await(workspace.listSaved()).size());
    state.counters["log_lines"] = loggedLines() - logged + setupLogged;
    if (loggedLines() != logged) state.SkipWithError("the listing logged lines: it took a failure path");
  }

  // Lines written to the debug console since the process started: counted, the first
  // three shown, so that a failure shows without a wall of lines.
  static int& loggedCount() {
    static int n = 0;
    return n;
  }
  static QtMessageHandler& previousHandler() {
    static QtMessageHandler h = nullptr;
    return h;
  }
  static int loggedLines() {
    static const bool installed = [] {
      previousHandler() = qInstallMessageHandler([](QtMsgType t, const QMessageLogContext& c, const QString& m) {
        if (++loggedCount() <= 3 && previousHandler()) previousHandler()(t, c, m);
      });
      return true;
    }();
    (void)installed;
    return loggedCount();
  }
};

// Signed in with the cloud answering at once with no files: the device listing alone.
void BM_ListSaved1000OnTheDevice(benchmark::State& state) {
  SavedSheets::loggedLines();
  static BenchPreferences prefs;
  Preferences::setInstance(&prefs);
  prefs.setBool("brain_auto_upload", false);
  SavedSheets sheets(std::make_shared<MemoryCloud>());
  sheets.time(state);
}
BENCHMARK(BM_ListSaved1000OnTheDevice)->Unit(benchmark::kMillisecond)->Iterations(5);

// Signed in, every sheet also in the cloud: the cloud file service reads the 1,000 file
// records from the in-memory document store (two pages of 500) and the listing pairs each
// with its device copy.
void BM_ListSaved1000SignedIn(benchmark::State& state) {
  SavedSheets::loggedLines();
  DataLayerEnv env;
  env.prefs.setBool("brain_auto_upload", false);
  DataLayerEnv::Cloud signedIn = env.signIn("u1");
  CloudFilesService::Reach reach;
  reach.timers = &env.clock;
  auto cloud = std::make_shared<CloudFilesService>(reach, CloudFilesService::Limits{});
  SavedSheets sheets(cloud);
  const QList<LocalFile> files = await(sheets.device->list(QStringLiteral("u1")));
  for (int i = 0; i < files.size(); ++i) {
    const LocalFile& f = files[i];
    Json record = Json::object();
    record["name"] = json::toStd(f.name);
    record["size"] = static_cast<long long>(f.size);
    record["mimeType"] = json::toStd(f.mimeType);
    record["path"] = "user_files/u1/" + std::to_string(i);
    record["status"] = "ready";
    record["createdAt"] = i;
    if (!f.folder.isEmpty()) record["folder"] = json::toStd(f.folder);
    await(signedIn.store->setDocument(QStringLiteral("user_files/u1/files/c%1").arg(i), record, false));
  }
  const BrainListing listing = await(sheets.service->listing());
  int paired = 0;
  for (const BrainFile& f : listing.files) paired += f.local && f.cloud ? 1 : 0;
  state.counters["paired"] = paired;
  if (!listing.cloudListed || files.size() < 1000 || paired < 1000)
    return state.SkipWithError("the cloud copies were not listed beside the device's");
  sheets.time(state);
}
BENCHMARK(BM_ListSaved1000SignedIn)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::benchmark::Initialize(&argc, argv);
  ::benchmark::RunSpecifiedBenchmarks();
  ::benchmark::Shutdown();
  return 0;
}
