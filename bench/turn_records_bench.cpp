// The records of an assistant turn on their hot paths: the facts of a long chat, the
// unsourced figures of a long reply, the screen of a request, the trace's JSON form and
// a cache lookup over many entries. Bounds: 5 ms, 5 ms, 20 µs, 1 ms and 2 ms.

#include "agent/bridge/app_screens.h"
#include "agent/checks/facts_ledger.h"
#include "agent/checks/request_check.h"
#include "agent/checks/turn_trace.h"
#include "agent/checks/value_sources.h"
#include "agent/memory/qa_cache.h"
#include "core/utils/json.h"

#include <benchmark/benchmark.h>

#include <QStringList>
#include <chrono>

namespace {

// Builds messages that differ in name, depth and mud weight: message 12 reads Well Alpha-12, TVD
// 10012 ft and MW 12.2 ppg. Names and TVDs do not repeat within a list, while the weight runs
// through ten values, 12.0 to 12.9. Two benchmarks below take their load from this wording, so a
// change here moves both of their times.
QStringList chat(int messages) {
  QStringList out;
  for (int i = 0; i < messages; ++i)
    out << QStringLiteral(
               "Well Alpha-%1: TVD: %2 ft, MW = 12.%3 ppg, sidpp 450 psi and the shoe depth 9,800 ft; "
               "can you run the kill sheet and tell me the ICP and FCP for this well please")
               .arg(i)
               .arg(10000 + i)
               .arg(i % 10);
  return out;
}

}  // namespace

static void BM_FactsOf300Messages(benchmark::State& state) {
  // Made before the loop: only the loop over state is timed, so building the messages does not
  // count.
  const QStringList messages = chat(300);
  for (auto _ : state) benchmark::DoNotOptimize(FactsLedger::fromUserTexts(messages));
}
BENCHMARK(BM_FactsOf300Messages)->Unit(benchmark::kMillisecond);

static void BM_UnsourcedFiguresOfALongReply(benchmark::State& state) {
  ValueSources sources;
  for (const QString& t : chat(200)) sources.addUser(t);
  QString reply;
  // Grows by whole lines until it holds at least 30,000 characters, so it may end slightly over.
  // The mud weights, 12.1 to 12.9, also occur in the chat above; the depths start at 9000 and stay
  // below the chat's TVDs of 10000 and up. The reply thus mixes figures the user gave with figures
  // the user did not.
  for (int i = 0; reply.size() < 30000; ++i)
    reply += QStringLiteral("%1. Circulate at %2 spm with %3 ppg mud to %4 ft; pit gain %5 bbl\n")
                 .arg(i)
                 .arg(30 + i % 50)
                 .arg(12.1 + (i % 9) / 10.0)
                 .arg(9000 + i)
                 .arg(i % 20);
  for (auto _ : state) benchmark::DoNotOptimize(sources.unsourcedFigures(reply));
}
BENCHMARK(BM_UnsourcedFiguresOfALongReply)->Unit(benchmark::kMillisecond);

static void BM_ScreenOfARequest(benchmark::State& state) {
  QString request = QStringLiteral("please could you take the numbers I gave you earlier and ");
  while (request.size() < 480) request += QStringLiteral("check them again with the well data ");
  // The cut leaves exactly 480 characters of filler, even if it falls inside a word, and the
  // closing words bring the request to 504. They stand last, behind all the filler.
  request = request.left(480) + QStringLiteral(" then open the bha tally");
  for (auto _ : state) benchmark::DoNotOptimize(AppScreens::match(request));
}
BENCHMARK(BM_ScreenOfARequest)->Unit(benchmark::kMicrosecond);

static void BM_TraceJsonWith60Entries(benchmark::State& state) {
  TurnTrace trace;
  trace.set("reason", Json("chosen"));
  trace.rounds = 12;
  const Json input = Json::parse(R"({"screen":"kill_sheet","known_fields":{"tvd":10000,"mw":"12.5"},"sheet":"new"})");
  // Sixty equal entries. The 400 ms is a duration passed as a value; nothing waits for it.
  for (int i = 0; i < 60; ++i)
    trace.tool("navigate_and_fill", input, R"({"status":"saved","saved":["a","b"],"shown_in_app":true})",
               std::chrono::milliseconds(400));
  for (auto _ : state) benchmark::DoNotOptimize(trace.toJson());
}
BENCHMARK(BM_TraceJsonWith60Entries)->Unit(benchmark::kMillisecond);

static void BM_CacheLookupOver5000Entries(benchmark::State& state) {
  std::vector<Json> entries;
  for (int i = 0; i < 5000; ++i) {
    Json e = Json::object();
    e["answer"] = "answer " + std::to_string(i);
    // Each entry has one keyword of its own that the question lacks, and "what", which the
    // question contains, so all 5,000 share a word with it.
    e["keywords"] = Json::array({"term" + std::to_string(i), "what"});
    e["active"] = true;
    entries.push_back(e);
  }
  QACache::setEntriesForTesting(entries);
  const QString question = QStringLiteral("what is the meaning of a kick during a connection on the rig floor");
  for (auto _ : state) benchmark::DoNotOptimize(QACache::lookup(question));
}
BENCHMARK(BM_CacheLookupOver5000Entries)->Unit(benchmark::kMillisecond);

// Texts of 1 MB through every reader of user text: each under 50 ms.
static QString hugeText(int kind) {
  switch (kind) {
    // Lengths are in UTF-16 units. This phrase has 30, so 35,000 copies make 1,050,000, just
    // enough for the cut at 1,048,576.
    case 0: return QString::fromUtf16(u"عمق البئر ٥٫٥ ppg و ١٢٬٥٠٠ ft ").repeated(35000).left(1 << 20);
    // The emoji takes two units, so the phrase has 8. The cut falls after 131,072 whole phrases
    // and splits no surrogate pair.
    case 1: return QString::fromUtf16(u"😀 kick ").repeated(150000).left(1 << 20);
    default: return QStringLiteral("1 1 ").repeated(262144);
  }
}

static void BM_HugeTextReaders(benchmark::State& state) {
  const QString text = hugeText(int(state.range(1)));
  // Argument 0 picks the reader and argument 1 the text, in the order of the lists given to
  // ArgsProduct: {2, 0} runs unsourcedFigures on the Arabic-Indic text.
  const int reader = int(state.range(0));
  ValueSources sources;
  for (auto _ : state) {
    switch (reader) {
      case 0: benchmark::DoNotOptimize(extractFacts(text)); break;
      // The iterations of one run add the same text to the same sources. Reader 2 works on sources
      // with nothing added, since each run makes its own.
      case 1: sources.add(ValueParent::user, text); break;
      case 2: benchmark::DoNotOptimize(sources.unsourcedFigures(text)); break;
      case 3: benchmark::DoNotOptimize(AppScreens::isScreenJob(text, 1)); break;
      case 4: benchmark::DoNotOptimize(AppScreens::wellNameIn(text)); break;
      case 5: benchmark::DoNotOptimize(QACache::mayAnswer(text, false)); break;
      case 6: benchmark::DoNotOptimize(expectedFiles(text)); break;
      case 7: benchmark::DoNotOptimize(AppScreens::match(text)); break;
      case 8: benchmark::DoNotOptimize(AppScreens::namesFile(text)); break;
      case 9: benchmark::DoNotOptimize(AppScreens::mentionsScreen(text)); break;
    }
  }
}
// reader: extractFacts, ValueSources::add, unsourcedFigures, isScreenJob, wellNameIn, mayAnswer, expectedFiles,
// and the parts of isScreenJob: match, namesFile, mentionsScreen;
// text: Arabic-Indic figures, emoji, "1 1 1".
BENCHMARK(BM_HugeTextReaders)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
