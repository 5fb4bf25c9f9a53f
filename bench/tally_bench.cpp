// The tally editor recomputes a tally on every edit (from the changed row down where it
// can); commit and redraw must fit a 16 ms frame. Figures for a 3,000-joint drill-pipe
// tally, a combined string of a BHA, 3,000 filled joints and a casing part, and the paste
// parser on large pastes.

#include "core/platform/preferences.h"
#include "core/units/units_controller.h"
#include "core/utils/json.h"
#include "features/tallies/calc/string_build_calc.h"
#include "features/tallies/calc/tally_checks.h"
#include "features/tallies/calc/tally_math.h"
#include "features/tallies/services/tally_paste_parser.h"

#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>
#include <vector>

namespace {

// Members are destroyed in reverse order, so the units controller goes first, then the
// preferences, and last the temporary directory that holds prefs.json. Keep that order when adding
// a member.
struct Setup {
  QTemporaryDir dir;
  std::unique_ptr<JsonFilePreferences> prefs;
  std::unique_ptr<UnitsController> units;
  Setup() {
    prefs = std::make_unique<JsonFilePreferences>(dir.filePath("prefs.json"));
    // setInstance gets a plain pointer while this struct keeps ownership. The preferences are
    // installed before the units controller is constructed, so its constructor already runs with
    // them in place.
    Preferences::setInstance(prefs.get());
    units = std::make_unique<UnitsController>();
    UnitsController::setInstance(units.get());
  }
};
// Built on the first call and kept until the process exits, so the benchmarks share one set of
// instances and the installed pointers outlive every run. Each benchmark calls this before it
// touches a tally.
Setup& setup() {
  static Setup s;
  return s;
}

// Gives the same tally for the same count, so runs can be compared. Lengths cycle through 17
// values from 29.50 to 31.58, about 30.54 on average, which the target depth follows with 30.5 a
// joint: 91,500 for 3,000.
TallySheet drillPipe(int joints) {
  TallySheet s;
  s.kind = TallyKind::drillPipe;
  s.standSize = 3;
  s.header.mudWeight = 10.5;
  s.header.targetDepth = joints * 30.5;
  s.header.lengthBelow = 700;
  PipeSpec spec;
  spec.label = "5 in 19.5# S135";
  spec.od = 5;
  spec.id = 4.276;
  spec.weight = 22.6;
  spec.grade = "S135";
  s.spec = spec;
  for (int i = 0; i < joints; ++i) {
    StringItem r = StringItem::make(ItemType::joint);
    r.length = 29.5 + (i % 17) * 0.13;
    r.serial = QStringLiteral("DP%1").arg(i + 1);
    // Indexes 5, 102, 199 and so on: 31 spares among 3,000 joints.
    if (i % 97 == 5) r.status = ItemStatus::spare;
    s.items.append(r);
  }
  return s;
}

// A custom formula column on every row and 300 per-cell formulas.
TallySheet withFormulas(int joints) {
  TallySheet s = drillPipe(joints);
  s.customColumns.append(CustomColumn{"m", "Length m", "={length@+0}*0.3048", "m"});
  for (int i = 0; i < 300; ++i) {
    // Spreads the formulas evenly: with 3,000 joints the step is 10, so they land on rows 0, 10,
    // up to 2990, a hundred of each form. The integer division needs at least 300 joints, or the
    // step is 0 and all of them fall on row 0.
    StringItem& r = s.items[i * (joints / 300)];
    if (i % 3 == 0) r.formulas.set("remarks", "={runningTotal@+0}-{runningTotal@-1}");
    else if (i % 3 == 1) r.formulas.set("c:m", "=ROUND({length@+0}*0.3048,2)");
    else r.formulas.set("serial", "=\"DP-\"&{number@+0}");
  }
  return s;
}

// Wrapped as the optional that compute takes. Callers work it out before their loop, so choosing
// the columns is not timed.
std::optional<QStringList> columnsOf(const TallySheet& s) { return TallyEngine::defaultColumns(s); }

void BM_ComputeDrillPipe3000(benchmark::State& state) {
  setup();
  const TallySheet s = drillPipe(3000);
  const auto columns = columnsOf(s);
  for (auto _ : state) benchmark::DoNotOptimize(TallyMath::compute(s, {}, columns));
}
BENCHMARK(BM_ComputeDrillPipe3000)->Unit(benchmark::kMillisecond);

void BM_ComputeDrillPipe3000Formulas(benchmark::State& state) {
  setup();
  const TallySheet s = withFormulas(3000);
  const auto columns = columnsOf(s);
  for (auto _ : state) benchmark::DoNotOptimize(TallyMath::compute(s, {}, columns));
}
BENCHMARK(BM_ComputeDrillPipe3000Formulas)->Unit(benchmark::kMillisecond);

// A length changed in the middle of the formula tally, worked out again from the changed
// row down and, in the same round, in full: the two times alternate in one process, so
// that the machine's load falls on both alike. Each round checks that both give the same
// string length and formula column, and that the rows above the edit were kept.
void BM_RecomputeFromTheEditAgainstInFull(benchmark::State& state) {
  setup();
  TallySheet s = withFormulas(3000);
  const auto columns = columnsOf(s);
  TallyRecompute again;
  // An untimed first calculation, so that the first timed round already has an earlier result to
  // start from.
  again.compute(s, {}, columns);
  std::vector<double> kept, full;
  int n = 0;
  for (auto _ : state) {
    // Moves over rows 1500 to 1506 with lengths from 30.00 to 30.10. A row comes up again 7 rounds
    // later, when n % 11 has shifted by 7, so its length really changes each time.
    s.items[1500 + n % 7].length = 30 + (n % 11) * 0.01;
    ++n;
    auto t0 = std::chrono::steady_clock::now();
    const TallyCalc a = again.compute(s, {}, columns);
    auto t1 = std::chrono::steady_clock::now();
    const TallyCalc b = TallyMath::compute(s, {}, columns);
    auto t2 = std::chrono::steady_clock::now();
    kept.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    full.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
    // Only the recompute from the edit counts as the benchmark's time; the full calculation shows
    // up in the counters alone.
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    // Row 1500 is the topmost row edited, with 1,500 rows above it, so no round may keep fewer.
    if (again.keptRows() < 1500) state.SkipWithError("the rows above the edit were not kept");
    // No tolerance is applied: the partial result must equal the full one, in the computed cells
    // as well.
    if (a.stringLength != b.stringLength || a.customTexts != b.customTexts || !(a.cells == b.cells))
      state.SkipWithError("the two calculations differ");
  }
  // Takes its list by value, so sorting leaves the caller's order alone. An even count gives the
  // upper of the two middle values.
  const auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
  };
  state.counters["kept_ms"] = median(kept);
  state.counters["full_ms"] = median(full);
  // Below 1 the recompute from the edit is the cheaper one: 4 ms against 10 ms gives 0.4.
  state.counters["kept_over_full"] = median(full) > 0 ? median(kept) / median(full) : 0;
}
BENCHMARK(BM_RecomputeFromTheEditAgainstInFull)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ChecksDrillPipe3000(benchmark::State& state) {
  setup();
  const TallySheet s = drillPipe(3000);
  const TallyCalc c = TallyMath::compute(s);
  const TallySettings settings;
  // The checks get the sheet that the calculation returned, not the input s, so sheet and figures
  // belong together.
  for (auto _ : state) benchmark::DoNotOptimize(TallyChecks::of(c.sheet, c, settings));
}
BENCHMARK(BM_ChecksDrillPipe3000)->Unit(benchmark::kMillisecond);

void BM_JsonReadWriteDrillPipe3000(benchmark::State& state) {
  setup();
  const TallySheet s = drillPipe(3000);
  // One round is the whole trip: sheet to JSON, to text, parsed and back to a sheet.
  for (auto _ : state) {
    const QString text = json::dump(s.toJson());
    const auto j = json::parse(text);
    benchmark::DoNotOptimize(TallySheet::fromJson(*j));
  }
}
BENCHMARK(BM_JsonReadWriteDrillPipe3000)->Unit(benchmark::kMillisecond);

void BM_StringBuild(benchmark::State& state) {
  setup();
  TallySheet bha;
  bha.kind = TallyKind::bha;
  for (int i = 0; i < 30; ++i) {
    StringItem r = StringItem::make(i == 0 ? ItemType::bit : i == 20 ? ItemType::jar : ItemType::drillCollar);
    r.length = i == 0 ? 1.0 : 30.0;
    r.od = 6.5;
    r.id = 2.8125;
    bha.items.append(r);
  }
  TallySheet casing;
  casing.kind = TallyKind::casing;
  casing.standSize = 1;
  for (int i = 0; i < 100; ++i) {
    StringItem r = StringItem::make(i == 0 ? ItemType::floatShoe : i == 3 ? ItemType::floatCollar : ItemType::joint);
    r.length = i == 0 || i == 3 ? 1.5 : 40.0;
    casing.items.append(r);
  }
  StringBuild b;
  b.header.mudWeight = 11;
  // Round allowances for the three parts: 4,000 for the casing (98 joints of 40 and two pieces of
  // 1.5, 3,923), 900 for the BHA (1 + 29 x 30 = 871) and 29 for each drill-pipe joint, 91,900 in
  // all.
  b.header.targetDepth = 4000 + 900 + 3000 * 29;
  b.segments = {BuildSegment::make(casing, false, true), BuildSegment::make(bha),
                BuildSegment::make(drillPipe(3000), true)};
  for (auto _ : state) benchmark::DoNotOptimize(StringBuildCalc::compute(b));
}
BENCHMARK(BM_StringBuild)->Unit(benchmark::kMillisecond);

QString pasteOf(int lines) {
  QString text;
  // 22 characters a line is enough for the sizes used: lines numbered up to 99999 take at most 21,
  // line breaks included, so the text grows without reallocating.
  text.reserve(lines * 22);
  for (int i = 0; i < lines; ++i)
    text += QStringLiteral("%1\t%2\tDP%3\r\n").arg(i + 1).arg(29.5 + (i % 17) * 0.13, 0, 'f', 2).arg(i + 1);
  return text;
}

void BM_Paste(benchmark::State& state) {
  setup();
  const QString text = pasteOf(static_cast<int>(state.range(0)));
  const TallyPasteParser parser{TallySettings{}};
  for (auto _ : state) benchmark::DoNotOptimize(parser.parse(text));
  // Hands the line count to the linear fit that Complexity(oN) makes over the three sizes.
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_Paste)->Arg(3000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace
