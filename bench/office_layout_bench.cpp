// Office layout conversions on a 2,000 x 10 tally CSV: CSV to grid, and the grid drawn as a
// workbook, Word, PowerPoint and PDF; a 20,000-row workbook read as layout HTML and checked
// by the delivery gate. Beside them, once each, the peers on the same files: LibreOffice
// converting the CSV to PDF and to XLSX (headless, a profile of its own), and unzip -tq
// with xmllint --noout over the workbook's parts.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>

#include "core/export/delivery_gate.h"
#include "core/export/layout_grid.h"
#include "core/export/layout_render.h"
#include "core/export/layout_sources.h"
#include "core/export/office_tools.h"

namespace {

QString tallyCsv(int rows) {
  QString out = "Joint,Length ft,OD in,ID in,Weight lb/ft,Grade,Connection,Cum length ft,Remarks,Status\n";
  double cum = 0;
  for (int i = 1; i <= rows; ++i) {
    const double len = 30 + (i % 17) * 0.13;
    cum += len;
    out += QString("%1,%2,5.000,4.276,19.50,G-105,NC50,%3,\"joint %1, checked\",%4\n")
               .arg(i)
               .arg(len, 0, 'f', 2)
               .arg(cum, 0, 'f', 2)
               .arg(i % 9 == 0 ? "laid down" : "in hole");
  }
  return out;
}

const QString& csv() {
  static const QString text = tallyCsv(2000);
  return text;
}
const LayoutGrid& grid() {
  static const LayoutGrid g = LayoutGrid::fromHtml(csvToLayoutHtml(csv()));
  return g;
}
const QByteArray& bigWorkbook() {
  static const QByteArray bytes =
      buildLayoutXlsx(LayoutGrid::fromHtml(csvToLayoutHtml(tallyCsv(20000).section('\n', 0, 20000))));
  return bytes;
}

void BM_CsvToGrid(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(LayoutGrid::fromHtml(csvToLayoutHtml(csv())));
}
BENCHMARK(BM_CsvToGrid)->Unit(benchmark::kMillisecond)->MinTime(1);

void BM_LayoutXlsx(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(buildLayoutXlsx(grid()));
}
BENCHMARK(BM_LayoutXlsx)->Unit(benchmark::kMillisecond)->MinTime(1);

void BM_LayoutDocx(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(buildLayoutDocx(grid()));
}
BENCHMARK(BM_LayoutDocx)->Unit(benchmark::kMillisecond)->MinTime(1);

void BM_LayoutPptx(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(buildLayoutPptx(grid()));
}
BENCHMARK(BM_LayoutPptx)->Unit(benchmark::kMillisecond)->MinTime(1);

void BM_LayoutPdf(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(buildLayoutPdf(grid()));
}
BENCHMARK(BM_LayoutPdf)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_XlsxToLayoutHtml20k(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(xlsxToLayoutHtml(bigWorkbook()));
}
BENCHMARK(BM_XlsxToLayoutHtml20k)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_GateOnWorkbook20k(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(DeliveryGate::problemWith("tally.xlsx", bigWorkbook()));
}
BENCHMARK(BM_GateOnWorkbook20k)->Unit(benchmark::kMillisecond)->MinTime(1);

// One timed run of a program; -1 when it is missing or fails.
double runSeconds(const QString& program, const QStringList& args, const QString& mustExist = {}) {
  if (QStandardPaths::findExecutable(program).isEmpty()) return -1;
  QElapsedTimer t;
  t.start();
  QProcess p;
  p.start(program, args);
  if (!p.waitForFinished(300000) || p.exitCode() != 0) return -1;
  const double s = t.nsecsElapsed() / 1e9;
  // soffice exits 0 when it could not load a file: only the output counts.
  if (!mustExist.isEmpty() && !QFile::exists(mustExist)) return -1;
  return s;
}

void peers() {
  QTemporaryDir dir;
  const QString csvPath = QDir(dir.path()).filePath("tally.csv");
  QFile f(csvPath);
  if (f.open(QIODevice::WriteOnly)) f.write(csv().toUtf8());
  f.close();
  const QString profile = "-env:UserInstallation=file://" + QDir(dir.path()).filePath("profile");
  // A first run sets the profile up; the timed runs come after it.
  runSeconds("soffice", {profile, "--headless", "--convert-to", "ods", "--outdir", dir.path(), csvPath});
  const double pdf =
      runSeconds("soffice", {profile, "--headless", "--convert-to", "pdf", "--outdir", dir.path(), csvPath},
                 QDir(dir.path()).filePath("tally.pdf"));
  const double xlsx =
      runSeconds("soffice", {profile, "--headless", "--convert-to", "xlsx", "--outdir", dir.path(), csvPath},
                 QDir(dir.path()).filePath("tally.xlsx"));
  const QString book = QDir(dir.path()).filePath("big.xlsx");
  QFile b(book);
  if (b.open(QIODevice::WriteOnly)) b.write(bigWorkbook());
  b.close();
  const QString parts = QDir(dir.path()).filePath("parts");
  QDir().mkpath(parts);
  QElapsedTimer t;
  t.start();
  const double unzipTest = runSeconds("unzip", {"-tq", book});
  double lint = -1;
  if (unzipTest >= 0 && runSeconds("unzip", {"-q", "-o", book, "-d", parts}) >= 0) {
    QStringList files;
    for (const char* sub : {"", "_rels", "docProps", "xl", "xl/_rels", "xl/worksheets", "xl/theme"})
      for (const QString& e : QDir(QDir(parts).filePath(sub)).entryList({"*.xml", "*.rels"}, QDir::Files))
        files << QDir(QDir(parts).filePath(sub)).filePath(e);
    files << QDir(parts).filePath("[Content_Types].xml");
    lint = runSeconds("xmllint", QStringList{"--noout"} + files);
  }
  const double both = lint >= 0 ? t.nsecsElapsed() / 1e9 : -1;
  std::printf("\nPeers on the same files (seconds, one run each; -1: tool missing or failed)\n");
  std::printf("  soffice --convert-to pdf  (2,000-row CSV)   %.2f\n", pdf);
  std::printf("  soffice --convert-to xlsx (2,000-row CSV)   %.2f\n", xlsx);
  std::printf("  unzip -tq + xmllint --noout (20,000 rows)   %.2f\n", both);
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  peers();
  return 0;
}
