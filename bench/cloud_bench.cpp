// The cloud client's hot paths. The upload benchmark needs the emulators: start them
// with scripts/cloud_emulators.sh and pass the state file as KESTROVE_EMULATOR_STATE.
#include "core/platform/document_query_eval.h"
#include "core/utils/json.h"
#include "plugins/cloud/cloud_client.h"
#include "plugins/cloud/firestore_client.h"
#include "plugins/cloud/firestore_values.h"
#include "plugins/cloud/local_store.h"
#include "plugins/cloud/runner_clock.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>

namespace {

// Times the cloud client's work at three costs: pure decoding of Firestore REST JSON, local store
// writes in a temporary directory, and a real upload over HTTP. The first three benchmarks need no
// network, since they build their answers with one shared document maker and feed them to the
// decoder or the store. The upload benchmark drives asynchronous client calls from plain
// synchronous code by spinning the Qt event loop until each task ends, so the application object
// in main must exist before the benchmarks run.
const QString kRoot = "projects/p/databases/(default)/documents";

// Builds one document in Firestore's REST form, where each value is wrapped in an object naming
// its type. The mix covers scalars, a timestamp, an array and a nested map, so decoding passes
// through many value kinds; i varies the contents but not the shape.
Json restDocument(const QString& path, int i) {
  Json fields = Json::object();
  fields["name"] = {{"stringValue", "Triplex pump " + std::to_string(i)}};
  // Firestore's JSON carries 64-bit integers as strings, hence to_string. The value cycles through
  // 6, 7 and 8: i = 4 gives 6 + 1 = "7".
  fields["liners"] = {{"integerValue", std::to_string(6 + i % 3)}};
  fields["stroke"] = {{"doubleValue", 12.5 + i}};
  fields["active"] = {{"booleanValue", i % 2 == 0}};
  fields["updatedAt"] = {{"timestampValue", "2026-03-01T14:05:09.123456Z"}};
  fields["tags"] = {{"arrayValue", {{"values", Json::array({{{"stringValue", "rig"}}, {{"stringValue", "mud"}}})}}}};
  fields["size"] = {{"mapValue", {{"fields", {{"od", {{"doubleValue", 5.5}}}, {"id", {{"doubleValue", 4.778}}}}}}}};
  // A fixed 120-character text gives each document some bulk beyond its short fields.
  fields["note"] = {{"stringValue", std::string(120, 'x')}};
  return Json{{"name", (kRoot + "/" + path).toStdString()},
              {"fields", fields},
              {"createTime", "2026-03-01T14:05:09.123456Z"},
              {"updateTime", "2026-03-01T14:05:09.123456Z"}};
}

// Decodes a query answer of 1,000 documents. The answer is built and serialised before the loop,
// so only the step from bytes to documents is timed.
void BM_DecodeRunQuery1000(benchmark::State& state) {
  Json answer = Json::array();
  for (int i = 0; i < 1000; ++i)
    answer.push_back(Json{{"document", restDocument(QStringLiteral("users/u1/mud_pumps/p%1").arg(i), i)},
                          {"readTime", "2026-03-01T14:05:09.123456Z"}});
  const QByteArray body = QByteArray::fromStdString(answer.dump());
  for (auto _ : state) {
    auto docs = FirestoreClient::decodeQueryAnswer(body, kRoot, "users/u1/mud_pumps");
    benchmark::DoNotOptimize(docs);
  }
  state.counters["bytes"] = body.size();
}
BENCHMARK(BM_DecodeRunQuery1000)->Unit(benchmark::kMillisecond);

// Times one queued write at a time. The store stays open across iterations, so later writes meet
// whatever the earlier ones left in it.
void BM_QueuedWriteSynced(benchmark::State& state) {
  QTemporaryDir dir;
  auto store = LocalStore::open(dir.filePath("db"), nullptr);
  int i = 0;
  const QDateTime now = QDateTime::currentDateTimeUtc();
  for (auto _ : state) {
    DocumentWrite w;
    // The paths repeat after 200 writes: i = 200 is p0 again. Long runs therefore hit documents
    // that already have earlier writes, while the changing "liners" value keeps each write
    // different.
    w.path = QStringLiteral("users/u1/mud_pumps/p%1").arg(i % 200);
    w.data = {{"name", "Triplex"}, {"liners", i}, {"at", DocumentStore::serverTimestamp()}};
    w.merge = true;
    benchmark::DoNotOptimize(store->enqueue({w}, now));
    ++i;
  }
}
BENCHMARK(BM_QueuedWriteSynced)->Unit(benchmark::kMillisecond);

// The UI thread's share of one poll round of ten listeners whose documents did not
// change: decode each answer, keep it in the cache, compare it with the last one.
void BM_PollRound10Unchanged(benchmark::State& state) {
  QTemporaryDir dir;
  auto store = LocalStore::open(dir.filePath("db"), nullptr);
  std::vector<QByteArray> answers;
  std::vector<StoredDocument> last;
  for (int i = 0; i < 10; ++i) {
    const QString path = QStringLiteral("users/u1/live/d%1").arg(i);
    answers.push_back(QByteArray::fromStdString(restDocument(path, i).dump()));
    // The baseline is decoded from the same input as the stored answer, so the comparison in the
    // loop has to go through the data and finds no difference.
    last.push_back(firestore_values::decodeDocument(restDocument(path, i), kRoot));
  }
  for (auto _ : state) {
    int changed = 0;
    for (int i = 0; i < 10; ++i) {
      // Parses straight from the byte array's memory through a pointer range, with no std::string
      // copy added to the measured time.
      const Json body = Json::parse(answers[i].constData(), answers[i].constData() + answers[i].size());
      const StoredDocument doc = firestore_values::decodeDocument(body, kRoot);
      store->putFromServer(doc.path, doc);
      // Each comparison adds 0 or 1. Handing the sum to DoNotOptimize afterwards keeps the
      // compiler from dropping the comparisons.
      changed += doc.data != last[i].data || doc.updateTime != last[i].updateTime;
    }
    benchmark::DoNotOptimize(changed);
  }
}
BENCHMARK(BM_PollRound10Unchanged)->Unit(benchmark::kMillisecond);

// Runs a coroutine to its end from synchronous code and returns its value or rethrows its
// exception. T can't be void, because the result is kept in an optional.
template <typename T>
T wait(QCoro::Task<T> task) {
  std::optional<T> out;
  std::exception_ptr error;
  bool done = false;
  // The lambda captures nothing and takes all it needs as parameters: these live in the
  // coroutine's frame, while captures would die with the temporary closure at the first
  // suspension. The pointers to locals hold because the loop below doesn't leave before done is
  // set, which happens after a failure too.
  auto run = [](QCoro::Task<T> t, std::optional<T>* o, std::exception_ptr* e, bool* d) -> QCoro::Task<void> {
    try {
      *o = co_await t;
    } catch (...) {
      *e = std::current_exception();
    }
    *d = true;
  }(std::move(task), &out, &error, &done);
  while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
  // Must come before out is read: after an exception out is empty.
  if (error) std::rethrow_exception(error);
  return std::move(*out);
}

// The sealed backend's key beside its state file, which every call to it carries.
QByteArray backendKey(const QString& statePath) {
  // A missing key file gives an empty array, and the upload benchmark then leaves out curl's key
  // header. Trimming removes a trailing newline, which would otherwise end up inside the header.
  QFile f(QFileInfo(statePath).absolutePath() + QStringLiteral("/key"));
  return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray();
}

// A resumable 50 MB upload to the storage emulator, beside curl sending the same
// file in one call; "ratio" is the client's time over curl's.
void BM_ResumableUpload50MBVersusCurl(benchmark::State& state) {
  const QByteArray statePath = qgetenv("KESTROVE_EMULATOR_STATE");
  QFile f(QString::fromUtf8(statePath));
  if (statePath.isEmpty() || !f.open(QIODevice::ReadOnly)) {
    state.SkipWithError("set KESTROVE_EMULATOR_STATE to the emulators' state.json");
    return;
  }
  // With exceptions turned off, malformed JSON gives a discarded value. That isn't an object, so
  // the check below skips the benchmark instead of throwing.
  const Json s = Json::parse(f.readAll().toStdString(), nullptr, false);
  if (!s.is_object() || !s.contains("storage")) {
    state.SkipWithError("the emulators are not running");
    return;
  }
  CloudOptions o;
  o.apiKey = "bench";
  o.appId = "bench";
  o.projectId = QString::fromStdString(s["projectId"].get<std::string>());
  o.storageBucket = QString::fromStdString(s["bucket"].get<std::string>());
  o.emulators = CloudEmulators::onHost("127.0.0.1", s["auth"], s["firestore"], s["storage"], s["functions"]);
  o.emulators->key = backendKey(f.fileName());
  // The environment holds pointers to the clock and timers, so they and the directory are declared
  // before the client: locals are destroyed in reverse order and the client goes first.
  RunnerClock clock;
  RunnerTimers timers;
  QTemporaryDir dir;
  CloudClient::Environment env{&clock, &timers, &timers, nullptr, dir.filePath("cache")};
  CloudClient client(env);
  // Wraps the initialisation in a task that returns a bool, giving wait a value to store.
  wait([](CloudClient* c, CloudOptions o) -> QCoro::Task<bool> {
    co_await c->initializeDefaultApp(o);
    co_return true;
  }(&client, o));
  // Ten random hex digits make the address new for each run, so signing up doesn't collide with an
  // account left in the emulator.
  const QString email = "bench" + QUuid::createUuid().toString(QUuid::Id128).left(10) + "@example.com";
  const CloudUser user = wait(client.auth()->signUp(email, "bench-pass-1"));
  const QString file = dir.filePath("big.bin");
  {
    // The inner scope closes the file, and so flushes it, before anything uploads it. Fifty blocks
    // of 1,048,576 bytes make 52,428,800 bytes.
    QFile out(file);
    out.open(QIODevice::WriteOnly);
    QByteArray block(1 << 20, 'k');
    for (int i = 0; i < 50; ++i) out.write(block);
  }
  double clientMs = 0, curlMs = 0;
  int n = 0;
  for (auto _ : state) {
    QElapsedTimer t;
    t.start();
    wait(client.storage()->uploadFile("users/" + user.uid + "/bench.bin", file, "application/octet-stream"));
    clientMs += t.elapsed();
    const QString token = wait(client.auth()->idToken()).token;
    QProcess curl;
    // Restarted after the token is fetched, so that wait counts for neither side; curl's process
    // start does count.
    t.restart();
    curl.start("curl", {"-s", "-o", "/dev/null", "-X", "POST", "-H", "Authorization: Firebase " + token, "-H",
                        "Content-Type: application/octet-stream", "--data-binary", "@" + file, "-K", "-",
                        QStringLiteral("http://127.0.0.1:%1/v0/b/%2/o?name=users%2F%3%2Fcurl.bin")
                            .arg(s["storage"].get<int>())
                            .arg(o.storageBucket, user.uid)});
    // The key on its standard input, never on a command line.
    if (!o.emulators->key.isEmpty()) curl.write("header = \"X-Kestrove-Backend-Key: " + o.emulators->key + "\"\n");
    // curl reads its configuration from standard input because of "-K -" and needs the end of that
    // input before it can go on, even when no key was written.
    curl.closeWriteChannel();
    curl.waitForFinished(300000);
    curlMs += t.elapsed();
    ++n;
  }
  state.counters["client_ms"] = clientMs / n;
  state.counters["curl_ms"] = curlMs / n;
  // Both sums cover the same iterations, so their quotient needs no division by n. The floor of 1
  // ms avoids dividing by zero.
  state.counters["ratio"] = clientMs / std::max(1.0, curlMs);
}
// Real time is used because the work is mostly waiting on sockets and a child process, which this
// process's CPU time would miss. The benchmark's own time covers both transfers; the counters
// separate them.
BENCHMARK(BM_ResumableUpload50MBVersusCurl)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // Created first, since the event loop that wait spins belongs to it.
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}
