// The file store and the sheet hub at the sizes a busy crew reaches: a save into a store
// of 1,000 files whose texts are 20,000 characters (a 20 MB index), a second listing of
// it, a two-word search over 10,000 such files beside grep, the listing of 200 saved
// sheets of 50 KB, and the pairing of 10,000 device and 10,000 cloud records.
#include "core/auth/app_owner.h"
#include "core/platform/preferences.h"
#include "core/utils/json.h"
#include "fakes/memory_preferences.h"
#include "core/sheets/sheet_hub.h"
#include "core/cloud/firebase_ready.h"
#include "features/files/services/zephyl_service.h"
#include "features/files/services/zephyl_sheet_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <map>
#include <random>

namespace {

// Runs the event loop until the task ends; answers the longest stretch the loop was held
// up meanwhile (a repeating zero timer beats whenever the loop is free).
template <class T>
qint64 drive(QCoro::Task<T>& task) {
  QElapsedTimer beat;
  beat.start();
  // Both are nanoseconds on the beat clock: the widest gap between two beats so far, and the
  // moment of the latest beat.
  qint64 longest = 0, last = 0;
  QTimer heart;
  heart.setInterval(0);
  QObject::connect(&heart, &QTimer::timeout, [&] {
    const qint64 now = beat.nsecsElapsed();
    longest = std::max(longest, now - last);
    last = now;
  });
  heart.start();
  while (!task.isReady()) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
  heart.stop();
  // The stretch after the last beat counts too. Without it, a task that holds the loop and then
  // ends before the timer fires again would hide its longest stretch.
  longest = std::max(longest, beat.nsecsElapsed() - last);
  return longest;
}

// Waits for a task from ordinary code and hands back its result. A small coroutine moves the value
// into an optional, so T needs no default constructor, and drive() only has to handle the wrapping
// Task<void>.
template <class T>
T await(QCoro::Task<T> task) {
  std::optional<T> out;
  // The task and the pointer are passed as parameters, which live in the coroutine's own frame
  // across suspensions. The pointer to out stays valid because drive() returns only once the
  // coroutine has ended.
  auto run = [](QCoro::Task<T> t, std::optional<T>* o) -> QCoro::Task<void> { o->emplace(co_await t); };
  auto running = run(std::move(task), &out);
  drive(running);
  return std::move(*out);
}
// A separate overload, since std::optional<void> cannot exist.
void await(QCoro::Task<void> task) { drive(task); }

// Words of a drilling report, shuffled into texts of a given length.
QString textOf(std::mt19937& random, int length) {
  static const QStringList words = {"depth",  "casing", "shoe",   "mud",       "weight",  "pump",  "pressure",
                                    "stand",  "joint",  "trip",   "circulate", "bottoms", "up",    "Rig",
                                    "Well",   "ppg",    "psi",    "ft",        "bbl",     "drill", "pipe",
                                    "collar", "bit",    "rotate", "slide",     "survey",  "flow",  "check"};
  QString out;
  // The loop stops at the first size that reaches length. The longest word with its space is 10
  // characters, so the text overshoots by at most 9 and the 16 spare ones avoid a reallocation.
  out.reserve(length + 16);
  // Both ends of the distribution are inclusive, hence the size less one.
  std::uniform_int_distribution<int> pick(0, static_cast<int>(words.size()) - 1);
  while (out.size() < length) out += words[pick(random)] + QLatin1Char(' ');
  return out.left(length);
}

// Makes a record that depends only on i and the text, so different numbers give different ids and
// names. For i = 7 the id is "1700000000000007000", the name "Daily report 7.docx", the size 40007
// and the time saved 08:00:07.
LocalFile recordOf(int i, const QString& text) {
  LocalFile f;
  f.id = QString::number(1700000000000000LL + i) + QStringLiteral("000");
  f.name = QStringLiteral("Daily report %1.docx").arg(i);
  f.mimeType = QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document");
  f.size = 40000 + i;
  f.savedAt = IsoStamp{QDateTime(QDate(2026, 1, 1), QTime(8, 0)).addSecs(i), 0};
  f.text = text;
  return f;
}

// The folder is declared before the store because the store's initializer uses its path. Members
// are destroyed in reverse, so this reference to the store goes before the folder is removed.
struct Store {
  QTemporaryDir dir;
  std::shared_ptr<IoLocalStore> device = std::make_shared<IoLocalStore>(dir.path());
};

// Writes the index of `count` records straight to disk, as a store that grew to it holds it.
void fill(Store& s, int count) {
  std::mt19937 random(1);
  // The array is joined by hand from the dump of one record at a time, so the 20 MB never exist as
  // one JSON document here.
  std::string index = "[";
  const QString space = s.device->spaceFolder("u1");
  QDir().mkpath(space);
  for (int i = 0; i < count; ++i) {
    const LocalFile f = recordOf(i, textOf(random, 20000));
    if (i) index += ",";
    index += f.toJson().dump();
    QFile bytes(space + "/" + f.id);
    bytes.open(QIODevice::WriteOnly);
    bytes.write("x");
  }
  index += "]";
  QFile file(space + "/index.json");
  file.open(QIODevice::WriteOnly);
  file.write(index.data(), static_cast<qint64>(index.size()));
}

void BM_SaveIntoAStoreOf1000(benchmark::State& state) {
  Store s;
  fill(s, 1000);
  await(s.device->list("u1"));  // the first listing reads the 20 MB index
  std::mt19937 random(2);
  // fill() used the numbers 0 to 999, so records from 5000 on cannot repeat an id already in the
  // index.
  int i = 5000;
  qint64 longest = 0;
  for (auto _ : state) {
    // The text is made inside the timed loop, as in BM_SaveReadingTheWholeIndex, so both times
    // include that cost.
    LocalFile f = recordOf(i++, textOf(random, 20000));
    auto t = s.device->add("u1", f, "bytes");
    longest = std::max(longest, drive(t));
  }
  // The worst stretch of all the saves, not their average, turned from nanoseconds into
  // milliseconds.
  state.counters["ui_blocked_ms"] = static_cast<double>(longest) / 1e6;
}
// The fixed count keeps the store near its stated size: ten saves take it from 1,000 records to
// 1,010.
BENCHMARK(BM_SaveIntoAStoreOf1000)->Unit(benchmark::kMillisecond)->Iterations(10);

// The same save as a store that reads, decodes, encodes and writes the whole index each
// time, all on the calling thread.
void BM_SaveReadingTheWholeIndex(benchmark::State& state) {
  Store s;
  fill(s, 1000);
  const QString path = s.device->spaceFolder("u1") + "/index.json";
  std::mt19937 random(2);
  int i = 5000;
  for (auto _ : state) {
    QFile in(path);
    in.open(QIODevice::ReadOnly);
    const QByteArray text = in.readAll();
    in.close();
    Json doc = Json::parse(text.constBegin(), text.constEnd());
    QList<LocalFile> records;
    for (const Json& j : doc) records.append(LocalFile::fromJson(j));
    records.prepend(recordOf(i++, textOf(random, 20000)));
    Json out = Json::array();
    for (const auto& r : records) out.push_back(r.toJson());
    const std::string written = out.dump();
    QFile o(path + ".new");
    o.open(QIODevice::WriteOnly);
    o.write(written.data(), static_cast<qint64>(written.size()));
    o.flush();
    o.close();
    // QFile::rename does not replace an existing file, so the old index has to go first.
    QFile::remove(path);
    QFile::rename(path + ".new", path);
  }
}
BENCHMARK(BM_SaveReadingTheWholeIndex)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SecondListOf1000(benchmark::State& state) {
  Store s;
  fill(s, 1000);
  // Done before the loop and so not timed; the loop measures only the listings that follow.
  await(s.device->list("u1"));
  for (auto _ : state) {
    const QList<LocalFile> files = await(s.device->list("u1"));
    benchmark::DoNotOptimize(files.size());
  }
}
BENCHMARK(BM_SecondListOf1000)->Unit(benchmark::kMillisecond)->Iterations(50);

struct Search {
  QList<BrainFile> files;
  QTemporaryDir dir;
  Search() {
    std::mt19937 random(3);
    for (int i = 0; i < 10000; ++i) {
      LocalFile f = recordOf(i, textOf(random, 20000));
      // Neither "kick" nor "tolerance" is among the words of textOf(), so only these planted texts
      // hold a searched word: i = 0, 97, ... 9991, which is 104 files. Four characters replace
      // four, so the length stays 20,000.
      if (i % 97 == 0) f.text.replace(1000, 4, QStringLiteral("Kick"));
      f.fold();  // as the store does when it reads the index
      files.append(BrainFile{f, std::nullopt});
      // The same text goes to disk for grep, about 200 MB over all the files.
      QFile out(dir.filePath(QString::number(i) + ".txt"));
      out.open(QIODevice::WriteOnly);
      out.write(f.text.toUtf8());
    }
  }
  // Built on the first call and shared by both search benchmarks. They call it ahead of their
  // loops, so building it is not timed.
  static Search& instance() {
    static Search s;
    return s;
  }
};

void BM_RankTwoWordsOver10000(benchmark::State& state) {
  Search& s = Search::instance();
  for (auto _ : state) {
    const auto results = ZephylService::rank(s.files, QStringLiteral("kick tolerance"), 500);
    benchmark::DoNotOptimize(results.size());
  }
}
BENCHMARK(BM_RankTwoWordsOver10000)->Unit(benchmark::kMillisecond)->Iterations(10);

// grep over the same texts as files, for scale: counts the matching lines of each file.
void BM_GrepTwoWordsOver10000(benchmark::State& state) {
  Search& s = Search::instance();
  const QString grep = QStandardPaths::findExecutable("grep");
  if (grep.isEmpty()) {
    state.SkipWithError("grep is not installed");
    return;
  }
  for (auto _ : state) {
    QProcess p;
    // The two -e patterns match a line holding either word. The texts have no line breaks, so the
    // count for a file is 0 or 1. Starting the process is part of the time measured.
    p.start(grep, {"-ic", "-r", "-e", "kick", "-e", "tolerance", s.dir.path()});
    // -1 lifts QProcess's default limit of 30 seconds.
    p.waitForFinished(-1);
    benchmark::DoNotOptimize(p.readAllStandardOutput().size());
  }
}
BENCHMARK(BM_GrepTwoWordsOver10000)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_HubSheetsOf200(benchmark::State& state) {
  Store s;
  // Static because the instance set below is not cleared at the end, so the object must outlive
  // this function.
  static MemoryPreferences prefs;
  Preferences::setInstance(&prefs);
  prefs.setBool("brain_auto_upload", false);
  FirebaseReady::markReady();
  AppOwner::set("u1");
  ZephylService service(s.device, std::make_shared<UnreachableCloudFiles>(),
                        [] { return std::optional<QString>("u1"); });
  ZephylService::setInstance(&service);
  ZephylSheetStore::install();
  SheetHub hub(SheetKind::trip);
  std::mt19937 random(4);
  for (int i = 0; i < 200; ++i) {
    // Rows are added until the dump reaches 50,000 characters; with a note of 200 characters in
    // each, that takes somewhat over 200 rows.
    Json rows = Json::array();
    while (rows.dump().size() < 50000) rows.push_back({{"stand", i}, {"note", textOf(random, 200).toStdString()}});
    await(hub.write(QStringLiteral("Trip %1").arg(i), Json::object({{"rows", rows}})));
  }
  qint64 longest = 0;
  for (auto _ : state) {
    auto t = hub.sheets();
    longest = std::max(longest, drive(t));
    benchmark::DoNotOptimize(t.isReady());
  }
  state.counters["ui_blocked_ms"] = static_cast<double>(longest) / 1e6;
  // The service is a local, so the shared pointer to it is cleared before it is destroyed.
  ZephylService::setInstance(nullptr);
}
BENCHMARK(BM_HubSheetsOf200)->Unit(benchmark::kMillisecond)->Iterations(10);

// Odd records have a cloud twin whose name differs only in case: "Daily report 7.docx" meets
// "DAILY REPORT 7.DOCX", with the same size and folder. Even ones meet "Other 8.pdf", a name no
// device record has. That gives 5,000 name matches among 10,000 records a side.
void BM_Merge10000And10000(benchmark::State& state) {
  QList<LocalFile> device;
  QList<CloudFile> cloud;
  for (int i = 0; i < 10000; ++i) {
    LocalFile d = recordOf(i, QString());
    d.folder = QStringLiteral("Rig %1").arg(i % 20);
    device.append(d);
    CloudFile c;
    c.id = QStringLiteral("c%1").arg(i);
    c.name = (i % 2 ? d.name.toUpper() : QStringLiteral("Other %1.pdf").arg(i));
    c.size = d.size;
    c.folder = d.folder;
    // Each cloud time is 30 seconds before its device record's, so the two are close but never
    // equal.
    c.uploadedAt = d.savedAt.at.addSecs(-30);
    cloud.append(c);
  }
  for (auto _ : state) {
    const auto pairs = ZephylService::merge(device, cloud);
    benchmark::DoNotOptimize(pairs.size());
  }
}
BENCHMARK(BM_Merge10000And10000)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
  // Qt's event loop, which drive() spins, needs the application object, so it is created before
  // any benchmark runs.
  QCoreApplication app(argc, argv);
  ::benchmark::Initialize(&argc, argv);
  ::benchmark::RunSpecifiedBenchmarks();
  ::benchmark::Shutdown();
  return 0;
}
