// What the assistant's stream readers hold in memory when a server sends a block that never
// ends, and how much of it the server gets to push before the reader closes the connection:
//   - the engine's events (SSE): one "data:" line of 300 MB, and 300 MiB of "data: x "
//     without a line feed;
//   - the knowledge answer's lines (NDJSON): 300 MB without a line feed;
//   - a stream of 300 MB that its reader does not touch for 3 s;
//   - for scale, the same 300 MB as one whole answer of the non-streaming path (capped at
//     8 MiB, as the app's larger answers are).
// Each case runs in a process of its own (peak memory is per process) against a loopback
// server in a third process that pushes as fast as the reader takes. Figures: the reader's
// peak resident memory above its start ("peak_MiB"), what the server got out before the
// connection closed ("sent_MiB"), the longest the event loop went without a turn
// ("stall_ms"), and how the read ended.
//
//   build-bench/bench/stream_memory_bench
#include <benchmark/benchmark.h>

#include "core/ai/ai_errors.h"
#include "core/ai/aichat_engine.h"
#include "core/ai/assistant_answer_service.h"
#include "core/cloud/cloud_start.h"
#include "core/config/app_http.h"
#include "core/config/firebase_endpoints.h"
#include "core/utils/json.h"
#include "fakes/data_layer_env.h"
#include "support/event_loop.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr qint64 kBody = 300LL * 1000 * 1000;

// The far side: answers one request with the case's body, written as fast as it is taken,
// and says on its way out how much went out before the reader hung up.
const char kServer[] = R"PY(
import socket, sys
kind, total = sys.argv[1], int(sys.argv[2])
server = socket.socket()
server.bind(("127.0.0.1", 0))
server.listen(1)
print(server.getsockname()[1], flush=True)
conn, _ = server.accept()
request = b""
while b"\r\n\r\n" not in request:
    request += conn.recv(65536)
head, _, body = request.partition(b"\r\n\r\n")
length = 0
for line in head.split(b"\r\n"):
    if line.lower().startswith(b"content-length:"):
        length = int(line.split(b":")[1])
while len(body) < length:
    body += conn.recv(65536)
types = {"unread": b"text/event-stream", "sse-line": b"text/event-stream", "sse-words": b"text/event-stream", "ndjson": b"application/x-ndjson",
         "whole": b"application/json"}
first = {"unread": b"", "sse-line": b"data: ", "sse-words": b"", "ndjson": b"", "whole": b""}[kind]
unit = {"unread": b"x", "sse-line": b"x", "sse-words": b"data: x ", "ndjson": b"x", "whole": b"x"}[kind]
chunk = unit * (65536 // len(unit))
conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: " + types[kind] + b"\r\nConnection: close\r\n\r\n")
sent = 0
try:
    conn.sendall(first)
    sent = len(first)
    while sent < total:
        piece = chunk[: total - sent]
        conn.sendall(piece)
        sent += len(piece)
except OSError:
    pass
print("sent", sent, flush=True)
)PY";

qint64 statusKib(const char* field) {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith(field)) return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong();
  return 0;
}

// One read as the app does it, in this process: the outcome.
QString readOnce(const QString& kind, int port) {
  const QString origin = QStringLiteral("http://127.0.0.1:%1").arg(port);
  CloudOptions o = CloudStart::options();
  o.projectId = QStringLiteral("demo-bench");
  o.emulators = CloudEmulators::onHost(QStringLiteral("127.0.0.1"), 9, 9, 9, port);
  CloudStart::setOptions(o);
  FirebaseEndpoints::setConfig({o.projectId, QStringLiteral("us-central1"), QUrl(origin)});
  QString outcome = QStringLiteral("ended");
  try {
    if (kind.startsWith(QLatin1String("sse"))) {
      AiChatEndpoints::setBaseUrlForTesting(origin + QStringLiteral("/engine/"));
      AiChatEngine engine([]() -> QCoro::Task<QString> { co_return QStringLiteral("bench-token"); });
      AiChatEngine::Turn turn;
      turn.chatId = QStringLiteral("c1");
      turn.mode = QStringLiteral("deep");
      turn.text = QStringLiteral("Plan the kill");
      loop::run(engine.send(turn, [](const Json&) { return true; }), 600);
    } else if (kind == QLatin1String("unread")) {
      AppHttpRequest r;
      r.url = QUrl(origin + QStringLiteral("/unread"));
      auto stream = loop::run(AppHttpStream::open(std::move(r), {}), 60);
      QDeadlineTimer d(3000);
      while (!d.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      stream->close();
    } else if (kind == QLatin1String("ndjson")) {
      loop::run(AssistantAnswerService::instance().ask({}, {}, QStringLiteral("fast"), nullptr,
                                                       QStringLiteral("What is ECD?")),
                600);
    } else {
      AppHttpRequest r;
      r.url = QUrl(origin + QStringLiteral("/whole"));
      r.timeout = std::chrono::minutes(10);
      r.maxBytes = 8 << 20;  // the cap of the app's larger answers
      loop::run(AppHttp::send(std::move(r)), 600);
    }
  } catch (const AiChatEngineException& e) {
    outcome = e.code();
  } catch (const AiFormatError& e) {
    outcome = e.message();
  } catch (const AppHttpError& e) {
    outcome = QString::fromStdString(e.what());
  } catch (const std::exception& e) {
    outcome = QString::fromStdString(e.what());
  }
  return outcome;
}

// The child: the server started, the read made, the figures printed as one line.
int child(const QString& kind) {
  DataLayerEnv env;
  env.signIn(QStringLiteral("u1"));
  QProcess server;
  server.start(QStringLiteral("python3"),
               {QStringLiteral("-c"), QString::fromLatin1(kServer), kind, QString::number(kBody)});
  if (!server.waitForStarted(10000) || !server.waitForReadyRead(10000)) return 2;
  const int port = server.readLine().trimmed().toInt();
  // The longest the loop went without a turn, sampled every millisecond.
  QElapsedTimer sinceTurn;
  sinceTurn.start();
  qint64 stall = 0;
  QTimer beat;
  QObject::connect(&beat, &QTimer::timeout, [&] { stall = std::max(stall, sinceTurn.restart()); });
  beat.start(1);
  const qint64 before = statusKib("VmRSS:");
  const QString outcome = readOnce(kind, port);
  const qint64 peak = statusKib("VmHWM:");
  beat.stop();
  server.waitForFinished(60000);
  qint64 sent = -1;
  for (const QByteArray& line : server.readAllStandardOutput().split('\n'))
    if (line.startsWith("sent ")) sent = line.mid(5).toLongLong();
  std::printf("peak_kib=%lld sent=%lld stall_ms=%lld outcome=%s\n", static_cast<long long>(peak - before),
              static_cast<long long>(sent), static_cast<long long>(stall), qPrintable(outcome.left(80)));
  return 0;
}

void BM_HostileStream(benchmark::State& state, const char* kind) {
  QString line;
  for (auto _ : state) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--case"), QString::fromLatin1(kind)});
    p.waitForFinished(600000);
    line = QString::fromUtf8(p.readAllStandardOutput()).trimmed().section(u'\n', -1);
  }
  const auto value = [&](const QString& key) { return line.section(key + u'=', 1).section(u' ', 0, 0).toDouble(); };
  state.counters["peak_MiB"] = value(QStringLiteral("peak_kib")) / 1024;
  state.counters["sent_MiB"] = value(QStringLiteral("sent")) / (1 << 20);
  state.counters["stall_ms"] = value(QStringLiteral("stall_ms"));
  state.SetLabel(line.section(QStringLiteral("outcome="), 1).toStdString());
}

BENCHMARK_CAPTURE(BM_HostileStream, sse_one_data_line_300MB, "sse-line")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HostileStream, sse_words_300MiB_no_line_feed, "sse-words")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HostileStream, ndjson_300MB_no_line_feed, "ndjson")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HostileStream, stream_not_read_for_3s, "unread")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HostileStream, whole_answer_300MB_for_scale, "whole")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (const int at = args.indexOf(QStringLiteral("--case")); at >= 0) return child(args.value(at + 1));
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
