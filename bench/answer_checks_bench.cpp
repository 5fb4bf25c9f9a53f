// The checks around a reply and a screen tool's input: the last pass over a long reply,
// the provenance of a large tool input, the screen tables, the sanity review of a well's
// input and the kill-sheet numbers of a long reply.

#include "agent/answers/answer_gate.h"
#include "agent/answers/answer_number_check.h"
#include "agent/answers/data_sanity.h"
#include "agent/bridge/agent_lookups.h"
#include "agent/answers/input_parents.h"
#include "agent/bridge/screen_tables.h"
#include "agent/checks/turn_proof.h"
#include "agent/checks/value_sources.h"
#include "core/l10n/app_strings.h"
#include "core/utils/json.h"
#include "fakes/memory_preferences.h"
#include "core/units/units_controller.h"

#include <benchmark/benchmark.h>

namespace {

// 30,000 characters with 3 tables and 40 figures; 200 texts recorded as sources.
void BM_AnswerGateFinish(benchmark::State& state) {
  // The reply opens with three small tables, and the steps below fill it up to the 30,000
  // characters. Both %1 marks of a table take the same t, so the second table reads "1 ft" and
  // "12.1 ppg".
  QString reply;
  for (int t = 0; t < 3; ++t)
    reply += QStringLiteral("| Item | Value |\n|---|---|\n| Depth | %1 ft |\n| MW | 12.%1 ppg |\n\n").arg(t);
  // The arguments are the step number, a pump rate that cycles through 30 to 69, and the sum. The
  // sum is one too high in each step whose number divides by 7: step 6 says 2 + 6 = 8, but step 7
  // says 2 + 7 = 10. The reply therefore mixes right and wrong arithmetic.
  for (int i = 0; reply.size() < 30000; ++i)
    reply += QStringLiteral("Step %1: circulate at %2 spm, then 2 + %1 = %3. ")
                 .arg(i)
                 .arg(30 + i % 40)
                 .arg(2 + i + (i % 7 == 0));
  // The same forty rates, 30 to 69 spm, that the steps above cycle through, so a rate quoted in
  // the reply has its figure here.
  QStringList figures;
  for (int i = 0; i < 40; ++i) figures << QStringLiteral("%1 spm").arg(30 + i);
  ValueSources sources;
  for (int i = 0; i < 200; ++i) sources.addUser(QStringLiteral("reading %1 at %2 ft").arg(i).arg(1000 + i));
  const QString table = QStringLiteral("| Result | Value |\n| --- | --- |\n| Kill mud weight (ppg) | 10.96 |");
  for (auto _ : state)
    benchmark::DoNotOptimize(AnswerGate::finish(reply, QStringLiteral("general"), {"depth"}, false, figures,
                                                {"Assumed: x"}, TurnProof(), AppStrings::english(), table));
}
BENCHMARK(BM_AnswerGateFinish)->Unit(benchmark::kMillisecond);

// Type and size are fixed, so two rows made with one weight differ in nothing but their pipe ID.
TubularRow pipe(double weight, double id) {
  TubularRow r;
  r.type = QStringLiteral("drill pipe");
  r.size = QStringLiteral("5");
  r.nominalWeight = weight;
  r.pipeId = id;
  return r;
}

// A 40-field live kill sheet input, two data-sheet cases for the pipe ID.
void BM_InputParentsCheck(benchmark::State& state) {
  MemoryPreferences prefs;
  prefs.install();
  Json known = Json::object();
  // These 36 fields and the four below make the 40. Each has its own value, from 100 for field_0
  // to 135 for field_35, so one field's number cannot stand in for another's.
  for (int i = 0; i < 36; ++i) known["field_" + std::to_string(i)] = 100 + i;
  known["dp_od"] = 5;
  known["dp_weight"] = 19.5;
  // No text below states 4.5, and it equals neither ID of the two data-sheet rows, 4.276 and 4.0.
  // The weight 19.5 and the depth 10000 are in every text.
  known["dp_id"] = 4.5;
  known["tvd"] = 10000;
  const Json input = Json{{"screen", "advanced_kill_sheet"}, {"known_fields", known}};
  // The texts name field_0 to field_19 with their values. The values of field_20 to field_35, 120
  // to 135, are in none of them, so the input holds both stated and unstated numbers.
  QStringList texts;
  for (int i = 0; i < 20; ++i)
    texts << QStringLiteral("TVD 10000 ft, field_%1 %2, 5 in 19.5 lb/ft pipe").arg(i).arg(100 + i);
  const ValueCases cases({}, {pipe(19.5, 4.276), pipe(19.5, 4.0)});
  // The sources and the offered cases are made anew in each pass, so no pass starts with what an
  // earlier one recorded. The time therefore includes recording the twenty texts. The context
  // holds the addresses of both, so they are declared before it and outlive it.
  for (auto _ : state) {
    ValueSources sources;
    for (const QString& t : texts) sources.addUser(t);
    QHash<QString, QList<ValueCase>> offered;
    DoorContext ctx{texts, &sources, &cases, false, {}, &offered};
    benchmark::DoNotOptimize(InputParents::check(QStringLiteral("navigate_and_fill"), input, ctx));
  }
}
BENCHMARK(BM_InputParentsCheck)->Unit(benchmark::kMillisecond);

void BM_ScreenTables(benchmark::State& state) {
  MemoryPreferences prefs;
  prefs.install();
  // An entry's position is the benchmark's argument, so adding or removing one means changing the
  // DenseRange below, whose last index is 6 for these seven entries.
  const std::pair<const char*, const char*> results[] = {
      {"navigate_and_fill",
       R"({"calculated_results": {"kill_mud_weight_ppg": 10.96, "initial_circulating_pressure_psi": 900,
        "final_circulating_pressure_psi": 600, "maasp_psi": 1500, "maasp_after_kill_psi": 1300, "drill_string_strokes": 1200,
        "annular_strokes": 3400, "total_strokes": 4600, "total_volume_bbl": 460.5}})"},
      {"calculate_hole_volumes", R"({"well_depth_ft": 10000, "string_length_ft": 9900, "empty_hole_volume_bbl": 700,
        "string_capacity_bbl": 170, "annulus_volume_bbl": 480, "total_system_volume_bbl": 650, "bottoms_up_strokes": 4800,
        "bottoms_up_time_min": 48})"},
      {"calculate_mud_pump", R"({"pump_type": "triplex", "pump_output_bbl_per_stroke": 0.1, "efficiency_pct": 97})"},
      {"manage_trip_sheet",
       R"({"rows_recorded": 12, "rows_total": 40, "total_expected_bbl": 12.5, "total_actual_bbl": 13.1})"},
      {"convert_units", R"({"value": 5000, "from_unit": "psi", "result": 344.7, "to_unit": "bar"})"},
      {"calculate_formula", R"({"formula": "x", "result": 5200})"},
      {"display_mud_tanks",
       R"({"systems": [{"tanks": [{"name": "Pit 1", "current_volume_bbl": 120, "capacity_bbl": 300},
        {"name": "Pit 2", "current_volume_bbl": 80, "capacity_bbl": 300, "mud_weight_ppg": 12}]}]})"}};
  // The JSON is parsed once, ahead of the loop, so only the building of the tables is timed.
  const auto& [tool, text] = results[state.range(0)];
  const Json result = Json::parse(text);
  const QString name = QString::fromLatin1(tool);
  for (auto _ : state) benchmark::DoNotOptimize(ScreenTables::of(name, result, AppStrings::english()));
  state.SetLabel(tool);
}
BENCHMARK(BM_ScreenTables)->DenseRange(0, 6)->Unit(benchmark::kMicrosecond);

// A well with three sections and a twelve-part string, as navigate_and_fill sends it.
void BM_ReviewTool(benchmark::State& state) {
  Json input =
      Json::parse(R"({"md": 12000, "tvd": 11800, "shoe_md": 9000, "mud_weight_original": 12.5, "pump_output": 0.1,
      "well_sections": [{"type": "Casing", "od": 13.375, "id": 12.415, "md": 4000},
                        {"type": "Casing", "od": 9.625, "id": 8.681, "md": 9000},
                        {"type": "Open hole", "od": 8.5, "md": 12000}]})");
  // Two collars and ten drill pipes of length 1000 add up to 12000, the well's md. The capacities
  // follow from the IDs as ID squared / 1029.4: 4.276 gives 0.01776 and 2.8125 gives 0.0077.
  Json parts = Json::array();
  for (int i = 0; i < 12; ++i)
    parts.push_back(Json{{"type", i < 2 ? "Collar" : "DP"},
                         {"description", std::to_string(10 + i) + " jts"},
                         {"od", i < 2 ? 6.5 : 5},
                         {"id", i < 2 ? 2.8125 : 4.276},
                         {"length", 1000},
                         {"capacity", i < 2 ? 0.0077 : 0.01776}});
  input["string_components"] = parts;
  for (auto _ : state) benchmark::DoNotOptimize(DataSanity::reviewTool(QStringLiteral("navigate_and_fill"), input));
}
BENCHMARK(BM_ReviewTool)->Unit(benchmark::kMicrosecond);

// The three kill-sheet figures of a 30,000-character reply, the formulas worked out by hand.
void BM_AnswerNumbers(benchmark::State& state) {
  // This callback takes the place of the formula lookup. It reads its inputs by position, so their
  // order matters, and a title that matches neither name gets the capacity formula, the square of
  // the first input / 1029.4. It captures nothing, so it stays valid however long it is kept.
  AgentLookups::setFormula(
      [](const QString& title, const std::vector<std::pair<QString, double>>& in) -> std::optional<double> {
        if (title == u"Kill Mud Density (ppg)") return in[0].second / (in[1].second * 0.052) + in[2].second;
        if (title == u"Hydrostatic Pressure (psi)") return in[0].second * 0.052 * in[1].second;
        return in[0].second * in[0].second / 1029.4;
      });
  QString reply;
  while (reply.size() < 30000)
    reply += QStringLiteral(
        "The kill mud weight 11.5 ppg at TVD 10,000 ft; hydrostatic 5200 psi; capacity 0.0178 bbl/ft for 4.276 in "
        "ID. ");
  // With these inputs the formulas above give 500 / (10,000 * 0.052) + 10 = 10.96 ppg, where the
  // reply says 11.5, and 10 * 0.052 * 10,000 = 5200 psi, as the reply says. The capacity agrees
  // too: 4.276 squared / 1029.4 rounds to 0.0178.
  const QString question = QStringLiteral("SIDPP 500 psi, TVD 10,000 ft, mud weight 10 ppg");
  for (auto _ : state) benchmark::DoNotOptimize(checkAnswerNumbers(reply, question));
}
BENCHMARK(BM_AnswerNumbers)->Unit(benchmark::kMillisecond);

}  // namespace
