// The tank feature's hot paths: a system of 40 tanks with a 5,000-entry log.
//   isDraftDirty          read on every rebuild of the full-screen board editor
//   tank update + JSON    the in-memory change of one tank and the document it writes
//   levelAtVolume         a horizontal silo's circular segment, solved by bisection

#include "core/auth/guest_data.h"
#include "core/platform/preferences.h"
#include "core/utils/json.h"
#include "features/mud_tanks/controllers/mud_tank_controller.h"
#include "features/mud_tanks/models/mud_tank_system.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <memory>

namespace {

MudTankSystem bigSystem(int entries = 5000) {
  MudTankSystem s = MudTankSystem::create("Rig 7 pits");
  for (int i = 0; i < 40; ++i) {
    MudTank t = MudTank::create(QStringLiteral("Pit %1").arg(i + 1), TankShape::rectangular, 12, 8, 9);
    t.currentVolume = 40 + i;
    t.currentLevel = t.levelAtVolume(t.currentVolume);
    t.weight = 10.5;
    t.viscosity = 45;
    t.isActive = i % 3 != 0;
    if (i < 8) t = t.inGroup(QStringLiteral("active"));
    t.boardX = (i % 8) * 0.13 + 0.01;
    t.boardY = (i / 8) * 0.15 + 0.01;
    t.boardWidth = 0.12;
    t.boardHeight = 0.14;
    s.tanks << t;
  }
  s.groups << TankGroupDefinition{"active", "Active system", 0xFFFFC107};
  for (int i = 0; i < entries; ++i) {
    const MudTank& a = s.tanks[i % 40];
    const MudTank& b = s.tanks[(i + 1) % 40];
    const bool transfer = i % 4 == 0;
    s.operationsLog << MudTankOperationEntry::fromTank(
        i % 10 == 0 ? std::optional<QString>("MW: 10.00 → 10.50 ppg") : std::nullopt, a, transfer ? &b : nullptr,
        transfer ? std::optional<QString>(b.id) : std::nullopt,
        transfer ? std::optional<QString>(b.name) : std::nullopt, 12.5,
        transfer ? TankOpType::transfer : TankOpType::pump);
  }
  return s;
}

// The controller over the guest's store in a temporary preferences file, holding the system.
struct Loaded {
  QTemporaryDir dir;
  std::unique_ptr<JsonFilePreferences> prefs;
  std::unique_ptr<MudTankController> controller;
  QString id;
  Loaded() {
    prefs = std::make_unique<JsonFilePreferences>(dir.filePath("prefs.json"));
    Preferences::setInstance(prefs.get());
    const MudTankSystem s = bigSystem();
    id = s.id;
    Json records = Json::object();
    records[id.toStdString()] = s.toJson();
    GuestData::writeCollection(MudTankController::kCollection, records);
    controller = std::make_unique<MudTankController>();
  }
  ~Loaded() {
    controller.reset();
    Preferences::setInstance(nullptr);
  }
};

void BM_IsDraftDirtyClean(benchmark::State& state) {
  Loaded l;
  l.controller->startDraft(l.id);
  for (auto _ : state) benchmark::DoNotOptimize(l.controller->isDraftDirty(l.id));
  state.counters["log"] = double(l.controller->systemById(l.id)->operationsLog.size());
}
BENCHMARK(BM_IsDraftDirtyClean)->Unit(benchmark::kMicrosecond);

void BM_IsDraftDirtyAfterOneMove(benchmark::State& state) {
  Loaded l;
  l.controller->startDraft(l.id);
  const QString tank = l.controller->systemById(l.id)->tanks[5].id;
  auto moved = l.controller->updateTankBoardLayout(l.id, tank, 0.4, 0.4, 0.12, 0.14);
  for (auto _ : state) benchmark::DoNotOptimize(l.controller->isDraftDirty(l.id));
}
BENCHMARK(BM_IsDraftDirtyAfterOneMove)->Unit(benchmark::kMicrosecond);

// The worst case of the comparison: two equal systems that share no list (a snapshot read
// back from its own document), compared field by field to the last entry.
void BM_EqualSystemsSharingNothing(benchmark::State& state) {
  const MudTankSystem a = bigSystem();
  const MudTankSystem b = *MudTankSystem::fromJson(*json::parse(json::dump(a.toJson())));
  for (auto _ : state) benchmark::DoNotOptimize(a == b);
}
BENCHMARK(BM_EqualSystemsSharingNothing)->Unit(benchmark::kMicrosecond);

void BM_TankUpdateWithItsDocument(benchmark::State& state) {
  const MudTankSystem s = bigSystem(int(state.range(0)));
  MudTank t = s.tanks[3];  // a member of the combine group: the group is levelled too
  double v = 0;
  for (auto _ : state) {
    MudTankSystem copy = s;
    t.currentVolume = 50 + (v += 0.25);
    copy.replaceTank(t);
    const Json doc = copy.touched().toJson();
    benchmark::DoNotOptimize(doc);
  }
}
// 5,000 entries, and the 1,500 a log keeps at most.
BENCHMARK(BM_TankUpdateWithItsDocument)
    ->Arg(5000)
    ->Arg(MudTankController::kMaxLogEntries)
    ->Unit(benchmark::kMillisecond);

// The same through the controller (held in a draft, so the store is not written) and the
// document's text as the store receives it.
void BM_ControllerUpdateAndDocumentText(benchmark::State& state) {
  Loaded l;
  l.controller->startDraft(l.id);
  MudTank t = l.controller->systemById(l.id)->tanks[12];
  double v = 0;
  for (auto _ : state) {
    t.currentVolume = 30 + (v += 0.25);
    auto done = l.controller->updateTank(l.id, t);
    const QString text = json::dump(l.controller->systemById(l.id)->toJson());
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_ControllerUpdateAndDocumentText)->Unit(benchmark::kMillisecond);

void BM_HorizontalSiloLevelAtVolume(benchmark::State& state) {
  MudTank t = MudTank::create("Silo", TankShape::horizontalSilo);
  t.diameter = 8;
  t.length = 20;
  t.depth = 8;
  t.capacityPerFt = tankgeometry::horizontalSiloCapacityPerFt(8, 20);
  double v = 0;
  for (auto _ : state) {
    v = v > 170 ? 1 : v + 7.3;
    benchmark::DoNotOptimize(t.levelAtVolume(v));
  }
}
BENCHMARK(BM_HorizontalSiloLevelAtVolume)->Unit(benchmark::kNanosecond);

}  // namespace
