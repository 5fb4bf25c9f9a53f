// The document store's offline queue at scale: 5,000 batches written while the store is
// unreachable, then drained on the emulator. Start the emulators with
// scripts/cloud_emulators.sh and pass the state file as KESTROVE_EMULATOR_STATE.
//
// Counters:
//   write_ms_*     the UI thread's time for one write: the call itself plus the handling of
//                  the failed send it starts (median, 99th percentile, worst), and the
//                  same over the last 500 writes (queue 4,500 to 5,000 long)
//   drain_s        from the return of the network until the queue is empty
//   emulator_s     5,000 commits of the same writes sent one after another straight
//                  through the same proxy: the emulator's own commit rate
//   drain_ratio    drain_s / emulator_s
#include "core/utils/json.h"
#include "plugins/cloud/cloud_client.h"
#include "plugins/cloud/firestore_values.h"
#include "plugins/cloud/runner_clock.h"
#include "support/fault_proxy.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

constexpr int kBatches = 5000;

template <typename T>
T wait(QCoro::Task<T> task) {
  std::optional<T> out;
  std::exception_ptr error;
  bool done = false;
  auto run = [](QCoro::Task<T> t, std::optional<T>* o, std::exception_ptr* e, bool* d) -> QCoro::Task<void> {
    try {
      *o = co_await t;
    } catch (...) {
      *e = std::current_exception();
    }
    *d = true;
  }(std::move(task), &out, &error, &done);
  while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
  if (error) std::rethrow_exception(error);
  return std::move(*out);
}

// The proxy lives on its own thread, so its work is not counted as the client's.
struct ProxyThread {
  QThread thread;
  QObject home;
  FaultProxy* proxy = nullptr;
  explicit ProxyThread(quint16 upstream) {
    thread.start();
    home.moveToThread(&thread);
    QMetaObject::invokeMethod(
        &home, [&] { proxy = new FaultProxy(upstream); }, Qt::BlockingQueuedConnection);
  }
  ~ProxyThread() {
    QMetaObject::invokeMethod(
        &home, [&] { delete proxy; }, Qt::BlockingQueuedConnection);
    thread.quit();
    thread.wait();
  }
  template <typename F>
  auto on(F f) {
    decltype(f()) r{};
    QMetaObject::invokeMethod(
        &home, [&] { r = f(); }, Qt::BlockingQueuedConnection);
    return r;
  }
  QString origin() {
    return on([&] { return proxy->origin(); });
  }
  void setOffline(bool offline) {
    on([&] {
      proxy->setOffline(offline);
      return true;
    });
  }
};

// Runs the events that are there, without waiting; the time spent doing so.
double busyMs() {
  QElapsedTimer t;
  t.start();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  return t.nsecsElapsed() / 1e6;
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * (v.size() - 1) + 0.5))];
}

Json batchData(int i) {
  Json d = Json::object();
  d["name"] = "Triplex pump " + std::to_string(i);
  d["stroke"] = 12.5 + i % 7;
  d["note"] = std::string(200, 'x');
  return d;
}

// The sealed backend's key beside its state file, which every call to it carries.
QByteArray backendKey(const QString& statePath) {
  QFile f(QFileInfo(statePath).absolutePath() + QStringLiteral("/key"));
  return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray();
}

void BM_OfflineQueue5000ThenDrain(benchmark::State& state) {
  const QByteArray statePath = qgetenv("KESTROVE_EMULATOR_STATE");
  QFile f(QString::fromUtf8(statePath));
  if (statePath.isEmpty() || !f.open(QIODevice::ReadOnly)) {
    state.SkipWithError("set KESTROVE_EMULATOR_STATE to the emulators' state.json");
    return;
  }
  const Json s = Json::parse(f.readAll().toStdString(), nullptr, false);
  if (!s.is_object() || !s.contains("firestore")) {
    state.SkipWithError("the emulators are not running");
    return;
  }
  for (auto _ : state) {
    ProxyThread proxy(static_cast<quint16>(s["firestore"].get<int>()));
    CloudOptions o;
    o.apiKey = "bench";
    o.appId = "bench";
    o.projectId = QString::fromStdString(s["projectId"].get<std::string>());
    o.storageBucket = QString::fromStdString(s["bucket"].get<std::string>());
    o.emulators = CloudEmulators::onHost("127.0.0.1", s["auth"], s["firestore"], s["storage"], s["functions"]);
    o.emulators->firestore = QUrl(proxy.origin());
    o.emulators->key = backendKey(f.fileName());
    RunnerClock clock;
    RunnerTimers timers;
    QTemporaryDir dir;
    CloudClient::Environment env{&clock, &timers, &timers, nullptr, dir.filePath("cache")};
    CloudClient client(env);
    wait([](CloudClient* c, CloudOptions o) -> QCoro::Task<bool> {
      co_await c->initializeDefaultApp(o);
      co_return true;
    }(&client, o));
    int answers = 0;
    client.transport()->observer = [&answers](const HttpResponse&) { ++answers; };
    const QString email = "bench" + QUuid::createUuid().toString(QUuid::Id128).left(10) + "@example.com";
    const CloudUser user = wait(client.auth()->signUp(email, "bench-pass-1"));
    const QString base = "users/" + user.uid + "/bench/";
    FirestoreClient& store = *client.firestore();

    // Offline: every write is queued; the send it starts fails at once.
    proxy.setOffline(true);
    std::vector<QCoro::Task<void>> pending;
    pending.reserve(kBatches);
    std::vector<double> writeMs;
    writeMs.reserve(kBatches);
    for (int i = 0; i < kBatches; ++i) {
      const int before = answers;
      QElapsedTimer t;
      t.start();
      pending.push_back(store.setDocument(base + QStringLiteral("d%1").arg(i % 200), batchData(i), true));
      double ms = t.nsecsElapsed() / 1e6;
      // The failed send comes back (when one was started); its handling counts too.
      QElapsedTimer guard;
      guard.start();
      while (answers == before && guard.elapsed() < 50) {
        ms += busyMs();
        std::this_thread::sleep_for(std::chrono::microseconds(50));
      }
      ms += busyMs();
      writeMs.push_back(ms);
    }
    const std::vector<double> last(writeMs.end() - 500, writeMs.end());

    // Back online: the queue drains. Watched through the answers the client gets (the
    // queue's own count is read once they are all in: it costs a read of the queue in
    // clients that do not keep one).
    proxy.setOffline(false);
    const int answersBefore = answers;
    QElapsedTimer drain;
    drain.start();
    store.resumeSending();
    while (answers - answersBefore < kBatches && drain.elapsed() < 900000)
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    while (store.queuedCount() > 0 && drain.elapsed() < 900000)
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    const double drainS = drain.elapsed() / 1000.0;
    const bool drained = store.queuedCount() == 0;

    // The emulator's own rate: the same commits, one after another, through the same proxy.
    QString token = wait(client.auth()->idToken()).token;
    const CloudConfig config = *CloudConfig::from(o);
    QElapsedTimer direct;
    direct.start();
    for (int i = 0; i < kBatches; ++i) {
      DocumentWrite w;
      w.path = base + QStringLiteral("e%1").arg(i % 200);
      w.data = batchData(i);
      w.merge = true;
      HttpRequest req;
      req.method = "POST";
      QUrl url = config.firestore;
      url.setPath(config.firestore.path() + u'/' + config.documentsRoot() + QStringLiteral(":commit"));
      req.url = url;
      req.headers = {{"Content-Type", "application/json"}, {"Authorization", "Bearer " + token.toUtf8()}};
      req.body = QByteArray::fromStdString(
          Json{{"writes", Json::array({firestore_values::encodeWrite(w, config.documentsRoot())})}}.dump());
      const HttpResponse r = wait(client.transport()->sendOnce(std::move(req)));
      if (!r.ok()) {
        state.SkipWithError("a direct commit failed");
        return;
      }
    }
    const double emulatorS = direct.elapsed() / 1000.0;

    state.counters["write_ms_median"] = percentile(writeMs, 0.5);
    state.counters["write_ms_p99"] = percentile(writeMs, 0.99);
    state.counters["write_ms_max"] = percentile(writeMs, 1.0);
    state.counters["last500_ms_median"] = percentile(last, 0.5);
    state.counters["last500_ms_max"] = percentile(last, 1.0);
    state.counters["drain_s"] = drainS;
    state.counters["drained"] = drained ? 1 : 0;
    state.counters["emulator_s"] = emulatorS;
    state.counters["drain_ratio"] = drainS / std::max(0.001, emulatorS);
  }
}
BENCHMARK(BM_OfflineQueue5000ThenDrain)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}
