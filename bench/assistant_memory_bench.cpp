// The assistant's memory on every model call: shaping a long chat's history, building the
// system instructions, choosing the tool groups and writing the task sheet note.

#include "agent/checks/facts_ledger.h"
#include "agent/conversation_memory.h"
#include "agent/system_prompt.h"
#include "agent/tasks/task_case.h"
#include "agent/tasks/task_list.h"
#include "agent/tasks/task_sheet.h"
#include "agent/tool_selection.h"
#include "core/ai/aichat_engine.h"
#include "core/utils/json.h"

#include <benchmark/benchmark.h>

namespace {

// 2,000 messages, about 400,000 characters, 200 tool calls with their results.
Json longChat() {
  Json h = Json::array();
  for (int i = 0; i < 2000; ++i) {
    // In every ten messages, number 4 is a tool call and number 5 its result; the other eight are
    // plain text. The roles do not strictly alternate: 3 and 4 are both the assistant's, 5 and 6
    // both the user's.
    if (i % 10 == 4) {
      // The count makes each call's input different, while the 700 characters of rows give it its
      // bulk. All calls share the id "t", so a result is tied to its call by following it
      // directly.
      Json input = {{"kind", "dp"}, {"mode", "set"}, {"rows", std::string(700, 'r')}, {"count", i}};
      h.push_back({{"role", "assistant"},
                   {"content",
                    Json::array({{{"type", "tool_use"}, {"id", "t"}, {"name", "manage_tally"}, {"input", input}}})}});
    } else if (i % 10 == 5) {
      h.push_back(
          {{"role", "user"},
           {"content",
            Json::array({{{"type", "tool_result"}, {"tool_use_id", "t"}, {"content", std::string(700, 'x')}}})}});
    } else {
      h.push_back({{"role", i % 2 ? "assistant" : "user"}, {"content", std::string(100, 'm')}});
    }
  }
  return h;
}

BriefBlocks blocks() {
  BriefBlocks b;
  const QString body(3000, u'b');
  b.coreRules = QStringLiteral("## CORE\n") + body + QStringLiteral("\n### RULE 0\nz\n### RULE 2\nt\n### RULE 4\nf");
  b.identity = body + QStringLiteral("You have access to the following tools:\n") + body;
  // The six blocks share one string buffer, as Qt copies a string's characters only when one of
  // its holders changes them.
  b.generalRules = b.replyFormat = b.ruleKeeping = b.liveFill = b.tripSheetBuild = b.tripSheetRows = body;
  b.liveAppRules = body + QStringLiteral("=== ADVANCED KILL SHEET — COMPLETE FLOW ===\n") + body +
                   QStringLiteral("=== WHERE IT COMES FROM ===\n") + body;
  b.taskExecution = body + QStringLiteral("\n- Flag critical values: KMW > 14 ppg, MAASP < 500 psi, SICP < SIDPP.\n");
  b.imageRules = body + QStringLiteral("- Hole size (open hole): x\nThen check the values against EACH OTHER\n") + body;
  return b;
}

void BM_BuildHistory(benchmark::State& state) {
  const Json h = longChat();
  for (auto _ : state) benchmark::DoNotOptimize(ConversationMemory::build(h, true, QStringLiteral("summary")));
}
BENCHMARK(BM_BuildHistory)->Unit(benchmark::kMillisecond);

void BM_SystemPrompt(benchmark::State& state) {
  // Since blocks() returns by value, the conditional yields a temporary, and binding it to this
  // reference keeps it alive until the function ends.
  const BriefBlocks& b = state.range(0) ? BriefBlocks::standard() : blocks();
  PersonalContext ctx;
  ctx.signedIn = true;
  ctx.memoryContext = QString(2000, u'f');
  ctx.summaryContext = QString(2000, u's');
  for (int i = 0; i < 20; ++i) ctx.rules << QStringLiteral("rule %1").arg(i);
  ctx.languageCode = QStringLiteral("ar");
  for (auto _ : state) {
    // The brief and the personal sections are joined into a new string in each pass, so the figure
    // is the cost of both together.
    QString p =
        SystemPrompt::briefFor(b, std::nullopt, QStringLiteral("pulling out"), {ToolGroup::killSheet}, true, true);
    p += SystemPrompt::personalSections(ctx, QStringLiteral("manage_trip_sheet"), 3);
    benchmark::DoNotOptimize(p);
  }
}
BENCHMARK(BM_SystemPrompt)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);  // stand-in blocks, the app's blocks

void BM_GroupsFor(benchmark::State& state) {
  QString all;
  // The 300 lines come to about 16,400 characters of earlier text; the message passed beside them
  // is short.
  for (int i = 0; i < 300; ++i) all += QStringLiteral("please work out the numbers for message %1 of the job\n").arg(i);
  for (auto _ : state)
    benchmark::DoNotOptimize(
        ToolSelection::groupsFor(std::nullopt, all, false, QStringLiteral("and the next one"), {}));
}
BENCHMARK(BM_GroupsFor)->Unit(benchmark::kMicrosecond);

void BM_TaskSheetNote(benchmark::State& state) {
  TaskSheet sheet;
  sheet.request = QStringLiteral("make the casing tally from the photos");
  QList<ReadingTable> tables;
  for (int i = 0; i < 12; ++i)
    tables << ReadingTable{QStringLiteral("r%1").arg(i), {"Joint", "Length"}, {{"1", "9.5"}}};
  sheet.setReadings(tables);
  QStringList texts;
  for (int i = 0; i < 80; ++i) texts << QStringLiteral("field%1: %2 ft").arg(i).arg(i * 10);
  // The facts are read from the 80 texts here, before the loop, so only the writing of the note is
  // timed.
  sheet.facts = FactsLedger::fromUserTexts(texts);
  for (auto _ : state) benchmark::DoNotOptimize(sheet.note());
}
BENCHMARK(BM_TaskSheetNote)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

// Texts of 1 MB from a user's paste: each reader finishes well within a turn.
const QString& megabyte() {
  // The only words come after a single run of 1,048,576 letters, so a reader must get through the
  // whole run to reach the count of 10. The string is made on the first call and kept for the
  // later ones.
  static const QString big = QString(1 << 20, u'k') + QStringLiteral(" add 10 more joints to the tally ");
  return big;
}

const QString& arabicMegabyte() {
  // The phrase is 30 characters long, so 35,000 copies make 1,050,000, just enough for the cut to
  // 1,048,576. A shorter phrase would need more copies to fill the megabyte.
  static const QString big = QString::fromUtf16(u"عمق البئر ٥٫٥ ppg و ١٢٬٥٠٠ ft ").repeated(35000).left(1 << 20);
  return big;
}

void BM_MegabyteGroups(benchmark::State& state) {
  const QString& text = state.range(0) ? arabicMegabyte() : megabyte();
  // The text is passed both as the earlier text and as the message, so both places get the full
  // megabyte, unlike in BM_GroupsFor.
  for (auto _ : state) benchmark::DoNotOptimize(ToolSelection::groupsFor(std::nullopt, text, false, text, {}));
}
BENCHMARK(BM_MegabyteGroups)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);  // one letter repeated, Arabic

void BM_MegabyteTriggers(benchmark::State& state) {
  // One pass tries the triggers of every group in turn, so the figure is their sum and grows when
  // a group is added.
  for (auto _ : state)
    for (ToolGroup g : ToolSelection::allGroups())
      benchmark::DoNotOptimize(ToolSelection::triggersOf(g).matches(megabyte()));
}
BENCHMARK(BM_MegabyteTriggers)->Unit(benchmark::kMillisecond);

void BM_MegabyteCounts(benchmark::State& state) {
  // The three readers are timed together; to see which one has become slower, time them apart.
  for (auto _ : state) {
    benchmark::DoNotOptimize(TaskSheet::expectedCount(megabyte()));
    benchmark::DoNotOptimize(TaskList::of(0, megabyte(), QStringLiteral("manage_tally"), {megabyte()}));
    benchmark::DoNotOptimize(CaseCause::of(0, false, {}, 0, megabyte(), true, QStringLiteral("manage_tally"), 0));
  }
}
BENCHMARK(BM_MegabyteCounts)->Unit(benchmark::kMillisecond);

}  // namespace
