// The photo editor's three edits on a 3000 x 3000 JPEG, each off the UI thread as the
// editor runs them (decode, edit, JPEG at 90), beside ImageMagick's convert doing the same
// to a file when it is installed; and the backup archive of the twelve app-data
// collections holding 5,000 documents. Each peer pair reports "vs_convert": our time
// divided by convert's, taken from the same run.
#include "core/platform/document_store.h"
#include "core/utils/json.h"
#include "features/files/services/cloud_files_service.h"
#include "core/export/office_tools.h"
#include "features/files/services/photo_ops.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrent>
#include <benchmark/benchmark.h>

#include <map>
#include <random>

namespace {

// A photo-like 3000 x 3000 picture: gradients with noise, so the JPEG is not trivially small.
const QByteArray& photo() {
  static const QByteArray bytes = [] {
    QImage image(3000, 3000, QImage::Format_RGB32);
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> noise(-12, 12);
    for (int y = 0; y < image.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
      for (int x = 0; x < image.width(); ++x) {
        const int n = noise(rng);
        line[x] = qRgb(std::clamp(x * 255 / 3000 + n, 0, 255), std::clamp(y * 255 / 3000 + n, 0, 255),
                       std::clamp(((x + y) / 24) % 255 + n, 0, 255));
      }
    }
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return out;
  }();
  return bytes;
}

// Our time per edit, by name, for the ratio of the convert runs after it.
std::map<std::string, double>& ours() {
  static std::map<std::string, double> m;
  return m;
}

template <class Edit>
void runEdit(benchmark::State& state, const char* name, Edit edit) {
  const QByteArray& in = photo();
  double total = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    QByteArray out = QtConcurrent::run([&] { return edit(in); }).result();
    total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    benchmark::DoNotOptimize(out);
  }
  ours()[name] = total / static_cast<double>(state.iterations());
}

void BM_Rotate(benchmark::State& state) {
  runEdit(state, "rotate", [](const QByteArray& b) { return rotatePhoto(b); });
}
void BM_Crop(benchmark::State& state) {
  runEdit(state, "crop", [](const QByteArray& b) { return cropPhoto(b, CropRect{0.1, 0.1, 0.9, 0.9}); });
}
void BM_BlackAndWhite(benchmark::State& state) {
  runEdit(state, "grey", [](const QByteArray& b) { return blackAndWhite(b); });
}
BENCHMARK(BM_Rotate)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK(BM_Crop)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK(BM_BlackAndWhite)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

// ImageMagick's convert on the same JPEG: read, the same edit, write at quality 90.
void runConvert(benchmark::State& state, const char* name, const QStringList& edit) {
  const QString convert = QStandardPaths::findExecutable("convert");
  if (convert.isEmpty()) {
    state.SkipWithError("ImageMagick's convert is not installed");
    return;
  }
  QTemporaryDir dir;
  const QString in = dir.filePath("in.jpg");
  QFile f(in);
  f.open(QIODevice::WriteOnly);
  f.write(photo());
  f.close();
  double total = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    QProcess p;
    p.start(convert, QStringList{in} + edit + QStringList{"-quality", "90", dir.filePath("out.jpg")});
    p.waitForFinished(-1);
    total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (p.exitCode() != 0) {
      state.SkipWithError(p.readAllStandardError().constData());
      return;
    }
  }
  const double theirs = total / static_cast<double>(state.iterations());
  if (ours().count(name) && theirs > 0) state.counters["vs_convert"] = ours()[name] / theirs;
}
void BM_ConvertRotate(benchmark::State& state) { runConvert(state, "rotate", {"-rotate", "90"}); }
void BM_ConvertCrop(benchmark::State& state) { runConvert(state, "crop", {"-crop", "2400x2400+300+300", "+repage"}); }
void BM_ConvertBlackAndWhite(benchmark::State& state) {
  runConvert(state, "grey", {"-colorspace", "Gray", "-brightness-contrast", "0x40"});
}
BENCHMARK(BM_ConvertRotate)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK(BM_ConvertCrop)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK(BM_ConvertBlackAndWhite)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

// The backup: 5,000 documents spread over the twelve collections, each entry written and
// the whole archive built.
void BM_BackupOf5000Documents(benchmark::State& state) {
  const QStringList& collections = CloudFilesService::backupCollections();
  std::vector<std::vector<StoredDocument>> docs(collections.size());
  for (int i = 0; i < 5000; ++i) {
    StoredDocument d;
    d.id = QStringLiteral("doc%1").arg(i);
    d.data = Json{{"name", "Well " + std::to_string(i)},
                  {"rig", "Rig 7"},
                  {"depth", 3050.5 + i},
                  {"savedAt", DocumentStore::timestamp(QDateTime(QDate(2026, 3, 1), QTime(6, 0), Qt::UTC).addSecs(i))},
                  {"rows", Json::array({1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 7.5, 8.5})},
                  {"notes", std::string(200, 'n')}};
    docs[i % docs.size()].push_back(std::move(d));
  }
  qint64 size = 0;
  for (auto _ : state) {
    PackageParts parts;
    for (int c = 0; c < collections.size(); ++c)
      parts.emplace_back(collections[c] + ".json", CloudFilesService::backupEntry(docs[c]));
    const QByteArray zip = zipParts(parts);
    size = zip.size();
    benchmark::DoNotOptimize(zip);
  }
  state.counters["zip_kb"] = static_cast<double>(size) / 1024.0;
}
BENCHMARK(BM_BackupOf5000Documents)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
