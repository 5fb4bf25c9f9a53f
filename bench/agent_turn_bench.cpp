// The assistant's turn at its sizes of use:
//   - a 20 MB streamed gateway reply of text deltas, read from the loopback stand-in
//     through the app's HTTP stream and the gateway stream reader, beside `curl -N`
//     reading the same stream from the same server (the ratio is reported);
//   - the history made valid for a request: 300 entries holding 2 MB of tool results;
//   - the model router on a 40-entry history.
//
//   cmake --build build-bench --target agent_turn_bench && build-bench/bench/agent_turn_bench

#include <benchmark/benchmark.h>

#include "agent/service/agent_service.h"
#include "agent/service/gateway_stream.h"
#include "agent/service/gateway_turn.h"
#include "agent/service/open_chat.h"
#include "agent/model/model_router.h"
#include "core/cloud/cloud_start.h"
#include "core/config/app_http.h"
#include "core/runtime/clock.h"
#include "core/utils/json.h"
#include "fakes/memory_preferences.h"
#include "support/ai_stand_in.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <cstdio>

namespace {

// 20 MiB, which is 20,971,520 bytes. The finished reply is a little longer, so BM_StreamedReply
// can take any smaller count as a reply cut short.
constexpr qsizetype kReplyBytes = 20LL << 20;

// The reply: short text deltas (about 30 characters, as a model streams them; the text
// stays under the reader's 8 MiB bound), sent in 64 KiB pieces.
QList<QByteArray> replyPieces() {
  QByteArray all;
  // The spare 4,096 bytes take the event that crosses the target and the closing one, so the
  // buffer does not have to grow.
  all.reserve(kReplyBytes + 4096);
  const std::string words = "the kill mud weight is ";
  // With a six-digit i an event is 117 bytes, 29 of them text. The reply is thus about 180,000
  // events with some 5.2 million characters of text, well under 8 MiB. Longer words would raise
  // that share, so check the bound when changing them.
  for (int i = 0; all.size() < kReplyBytes; ++i)
    all += "data: " +
           QByteArray::fromStdString(Json{{"type", "content_block_delta"},
                                          {"index", 0},
                                          {"delta", Json{{"type", "text_delta"}, {"text", words + std::to_string(i)}}}}
                                         .dump()) +
           "\n\n";
  all += "data: {\"type\":\"message_delta\",\"delta\":{\"stop_reason\":\"end_turn\"}}\n\n";
  QList<QByteArray> pieces;
  // Cuts at fixed offsets with no regard to events, so one event can lie across two pieces and the
  // reader has to join it. There are 320 full pieces and a short last one.
  for (qsizetype at = 0; at < all.size(); at += 65536) pieces << all.mid(at, 65536);
  return pieces;
}

struct Server {
  AiStandIn standIn;
  Server() {
    standIn.install();
    standIn.on("POST", "/stream", AiStandIn::Reply::events(replyPieces()), {}, /*authenticated=*/false);
  }
  QString url() const { return standIn.origin() + QStringLiteral("/stream"); }
};

Server& server() {
  static Server s;
  return s;
}

// The address is taken by value because the coroutine may outlive the caller's argument. The text
// goes out through a pointer, whose target must live until the coroutine ends.
QCoro::Task<qsizetype> readStream(QString url, QString* text) {
  AppHttpRequest request;
  request.method = "POST";
  request.url = QUrl(url);
  request.body = "{}";
  auto opening = AppHttpStream::open(std::move(request), AppHttpStream::Limits{std::nullopt, std::chrono::seconds(45)});
  std::unique_ptr<AppHttpStream> stream = co_await opening;
  GatewayStreamReader reader;
  qsizetype bytes = 0;
  for (;;) {
    auto next = stream->next();
    const QByteArray chunk = co_await next;
    // An empty chunk marks the end of the stream. The loop also stops when the reader refuses
    // more; that chunk is already in bytes, but the rest of the reply is not, which the check in
    // BM_StreamedReply notices.
    if (chunk.isEmpty()) break;
    bytes += chunk.size();
    if (!reader.feed(chunk)) break;
  }
  *text = reader.text();
  co_return bytes;
}

// Seconds of the last round of each row, for the ratio main prints. A row that did not run leaves
// its 0.
double appSeconds = 0, curlSeconds = 0;

void BM_StreamedReply(benchmark::State& state) {
  const QString url = server().url();
  qsizetype bytes = 0;
  QString text;
  for (auto _ : state) {
    QElapsedTimer t;
    t.start();
    bool done = false;
    // Hands over pointers to locals of this round. That works because the loop below does not
    // leave the round until the flag is set, after the last write.
    auto run = [](QString u, qsizetype* out, QString* txt, bool* flag) -> QCoro::Task<void> {
      *out = co_await readStream(u, txt);
      *flag = true;
    };
    auto task = run(url, &bytes, &text, &done);
    while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
    appSeconds = double(t.nsecsElapsed()) / 1e9;
  }
  state.SetBytesProcessed(state.iterations() * bytes);
  state.counters["text_chars"] = double(text.size());
  // Guards against a flattering time: a stream that broke off early would look fast.
  if (bytes < kReplyBytes) state.SkipWithError("the reply was not read to its end");
}
BENCHMARK(BM_StreamedReply)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_CurlPeer(benchmark::State& state) {
  const QString url = server().url();
  for (auto _ : state) {
    QProcess curl;
    QElapsedTimer t;
    t.start();
    // Sends the same POST body as readStream and throws the output away. The time includes
    // starting the process.
    curl.start(QStringLiteral("curl"), {"-N", "-s", "-o", "/dev/null", "-X", "POST", "-d", "{}", url});
    // Runs events while waiting. waitForFinished would block this thread without its event loop,
    // and whatever is served from that loop would stand still.
    while (curl.state() != QProcess::NotRunning)
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
    curlSeconds = double(t.nsecsElapsed()) / 1e9;
    if (curl.exitCode() != 0) state.SkipWithError("curl failed");
  }
}
BENCHMARK(BM_CurlPeer)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

Json toolEntries(int count, int resultBytes) {
  Json history = Json::array();
  const std::string result(resultBytes, 'r');
  // Adds three entries a round: a request, a tool call and the result with the call's id. The size
  // is tested only between rounds, so pairs are never split: 300 gives 300 entries from 100
  // rounds, but 40 gives 42.
  for (int i = 0; history.size() < size_t(count); ++i) {
    const std::string id = "t" + std::to_string(i);
    history.push_back(Json{{"role", "user"}, {"content", "fill the tally row " + std::to_string(i)}});
    history.push_back(Json{
        {"role", "assistant"},
        {"content",
         Json::array(
             {Json{{"type", "tool_use"}, {"id", id}, {"name", "manage_tally"}, {"input", Json{{"kind", "dp"}}}}})}});
    history.push_back(
        Json{{"role", "user"},
             {"content", Json::array({Json{{"type", "tool_result"}, {"tool_use_id", id}, {"content", result}}})}});
  }
  return history;
}

void BM_HistoryForModel(benchmark::State& state) {
  AgentService service(false);
  OpenChat& chat = service.chat();
  const Json history = toolEntries(300, (2 << 20) / 100);  // 100 results of 20 KiB
  for (const Json& e : history) chat.modelHistory.append(e);
  GatewayTurn turn(service, service.turn());
  size_t sent = 0;
  // The same turn is asked again on each round, so the figure holds only while historyForModel
  // leaves the chat's history as it found it. The two counters below show the stored and the sent
  // number of entries.
  for (auto _ : state) sent = turn.historyForModel().size();
  state.counters["entries"] = double(chat.modelHistory.size());
  state.counters["sent"] = double(sent);
}
BENCHMARK(BM_HistoryForModel)->Unit(benchmark::kMillisecond);

void BM_ModelRouterRoute(benchmark::State& state) {
  const Json history = toolEntries(40, 400);
  const QString request = QStringLiteral("and change the second joint to 31.2 ft, then save it");
  QString model;
  for (auto _ : state) benchmark::DoNotOptimize(model = ModelRouter::route(request, history, false, false, false));
}
BENCHMARK(BM_ModelRouterRoute)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  MemoryPreferences prefs;
  // Installed before any benchmark runs, so that the services made there find the in-memory
  // preferences.
  prefs.install();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  // With a filter that leaves out one row its time is 0, so nothing is printed and nothing is
  // divided by zero. A ratio above 1 means the app took longer than curl.
  if (appSeconds > 0 && curlSeconds > 0)
    std::printf("20 MB reply: app %.3f s, curl -N %.3f s, ratio %.2f\n", appSeconds, curlSeconds,
                appSeconds / curlSeconds);
  benchmark::Shutdown();
  // Done while the application and the preferences, both locals of main, still exist.
  CloudStart::resetForTesting();
  return 0;
}
