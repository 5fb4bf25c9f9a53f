// The chat history and the engine turn's hot paths at their sizes of use:
//   - saving one turn of a 500-message chat beside 49 stored chats (the chat's file, the
//     session list in the preferences file, which must stay small);
//   - loading a stored chat of 2,000 messages, beside `jq -c .` reading the same file;
//   - the engine turn view taking 10,000 "delta" events;
//   - the automatic mode pick of one message.
//
//   cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTROVE_BUILD_BENCH=ON
//   cmake --build build-release --target chat_history_bench && build-release/bench/chat_history_bench

#include <benchmark/benchmark.h>

#include "agent/engine/aichat_turn_view.h"
#include "agent/engine/auto_router.h"
#include "agent/sessions/chat_history_store.h"
#include "agent/sessions/chat_sessions.h"
#include "core/platform/preferences.h"
#include "core/utils/json.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// A stored turn's worth of text: a question and a longer answer.
QList<SessionMessage> chat(int messages, int seed) {
  QList<SessionMessage> out;
  out.reserve(messages);
  for (int i = 0; i < messages; ++i) {
    const bool user = i % 2 == 0;
    SessionMessage m =
        SessionMessage::make(user ? SessionRole::user : SessionRole::assistant,
                             user ? QStringLiteral("What is the kill mud weight for chat %1, step %2?").arg(seed).arg(i)
                                  : QString(600, QLatin1Char('a')) + QString::number(i));
    if (!user) {
      m.answerMode = QStringLiteral("deeper");
      m.sources = {{QStringLiteral("IWCF"), QStringLiteral("https://example.org/iwcf")}};
    }
    out << m;
  }
  return out;
}

// QCoro tasks that do not suspend are done when made; the store without a cloud copy never does.
template <class T>
T now(QCoro::Task<T> task) {
  std::optional<T> out;
  auto drive = [](QCoro::Task<T> t, std::optional<T>* o) -> QCoro::Task<void> { o->emplace(co_await t); };
  auto d = drive(std::move(task), &out);
  while (!out) QCoreApplication::processEvents();
  return std::move(*out);
}
void now(QCoro::Task<void> task) {
  bool done = false;
  auto drive = [](QCoro::Task<void> t, bool* d) -> QCoro::Task<void> {
    co_await t;
    *d = true;
  };
  auto d = drive(std::move(task), &done);
  while (!done) QCoreApplication::processEvents();
}

struct Folder {
  QTemporaryDir dir;
  std::unique_ptr<JsonFilePreferences> prefs;
  std::unique_ptr<ChatHistoryStore> store;
  Folder() {
    prefs = std::make_unique<JsonFilePreferences>(dir.filePath("prefs.json"));
    Preferences::setInstance(prefs.get());
    store = std::make_unique<ChatHistoryStore>(QStringLiteral("u1"), nullptr, dir.filePath("chats"));
  }
  ~Folder() { Preferences::setInstance(nullptr); }
};

void BM_SaveTurnBeside49Chats(benchmark::State& state) {
  Folder f;
  QList<ChatSession> list;
  for (int s = 0; s < 49; ++s) {
    const QList<SessionMessage> c = chat(500, s);
    list = chat_sessions::listed(list, chat_sessions::entryOf(QStringLiteral("s%1").arg(s), c));
    now(f.store->save(list.first(), chat_sessions::toKeep(c), list));
  }
  QList<SessionMessage> open = chat(500, 99);
  const ChatSession entry = chat_sessions::entryOf(QStringLiteral("open"), open);
  list = chat_sessions::listed(list, entry);
  for (auto _ : state) {
    open.last().content += QLatin1Char('.');  // the turn's new answer text
    now(f.store->save(entry, open, list));
  }
  state.counters["prefs_kib"] = double(QFileInfo(f.prefs->path()).size()) / 1024.0;
  state.counters["chat_file_kib"] = double(QFileInfo(f.store->sessionFile("open")).size()) / 1024.0;
}
BENCHMARK(BM_SaveTurnBeside49Chats)->Unit(benchmark::kMillisecond);

void BM_Load2000MessageChat(benchmark::State& state) {
  Folder f;
  const QList<SessionMessage> c = chat(2000, 1);
  const ChatSession entry = chat_sessions::entryOf(QStringLiteral("big"), c);
  now(f.store->save(entry, c, {entry}));
  for (auto _ : state) {
    auto loaded = now(f.store->loadMessages(QStringLiteral("big")));
    benchmark::DoNotOptimize(loaded);
  }
  // The peer: jq reading and writing the same file compactly.
  QElapsedTimer t;
  QProcess jq;
  jq.setStandardOutputFile(QProcess::nullDevice());
  t.start();
  constexpr int kRuns = 5;
  for (int i = 0; i < kRuns; ++i) {
    jq.start(QStringLiteral("jq"),
             {QStringLiteral("-c"), QStringLiteral("."), f.store->sessionFile(QStringLiteral("big"))});
    jq.waitForFinished(30000);
  }
  state.counters["jq_ms"] = double(t.nsecsElapsed()) / 1e6 / kRuns;
  state.counters["file_kib"] = double(QFileInfo(f.store->sessionFile("big")).size()) / 1024.0;
}
BENCHMARK(BM_Load2000MessageChat)->Unit(benchmark::kMillisecond);

void BM_TurnView10000Deltas(benchmark::State& state) {
  QList<Json> events;
  for (int i = 0; i < 10000; ++i) events << Json{{"type", "delta"}, {"seq", i}, {"text", "word "}};
  for (auto _ : state) {
    QList<SessionMessage> messages = chat(40, 3);
    AiChatTurnSetup setup;
    setup.turnName = QStringLiteral("deeper");
    AiChatTurnView view(messages, setup);
    view.showStep(QStringLiteral("understanding"));
    for (const Json& e : events) {
      auto t = view.apply(e);  // a delta never waits
      (void)t;
    }
    view.close();
    benchmark::DoNotOptimize(messages);
  }
}
BENCHMARK(BM_TurnView10000Deltas)->Unit(benchmark::kMillisecond);

void BM_AutoRouterPick(benchmark::State& state) {
  const QStringList requests{QStringLiteral("what is a kick?"), QStringLiteral("and why?"),
                             QStringLiteral("merge these two tallies into one workbook and add a running total"),
                             QStringLiteral("recommend a mud program for the 8 1/2 in section"),
                             QStringLiteral("ما هو وزن طين القتل")};
  int i = 0;
  for (auto _ : state) {
    const AutoPick p = AutoRouter::pick(i % 3, 1, ThinkingMode::deeper, requests[i % requests.size()]);
    benchmark::DoNotOptimize(p);
    ++i;
  }
}
BENCHMARK(BM_AutoRouterPick)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
