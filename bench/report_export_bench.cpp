// Report export on the 500-row tally: multi-page PDF, engineering page, DOCX and XLSX,
// and beside them LibreOffice turning our DOCX of the same tally into a PDF
// (soffice --headless --convert-to pdf, one run per iteration, a profile of its own),
// with the ratio of its time to ours.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "core/export/export_job.h"
#include "core/export/report_docx.h"
#include "core/export/report_excel.h"
#include "core/export/report_pdf.h"
#include "support/report_fixture.h"

namespace {

const SheetReport& tally() {
  static const SheetReport r = cleanReport(report_fixture::tally(500));
  return r;
}

double g_ourPdfSeconds = 0;

void BM_PdfMultiPage(benchmark::State& state) {
  QElapsedTimer t;
  qint64 ns = 0, runs = 0;
  for (auto _ : state) {
    t.start();
    benchmark::DoNotOptimize(ReportPdf::build(tally(), {}, ReportColors::color, ReportLayout::multiPage));
    ns += t.nsecsElapsed();
    ++runs;
  }
  g_ourPdfSeconds = static_cast<double>(ns) / runs / 1e9;
}
BENCHMARK(BM_PdfMultiPage)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_PdfEngineeringPage(benchmark::State& state) {
  const SheetReport r = cleanReport(report_fixture::killSheet());
  for (auto _ : state) benchmark::DoNotOptimize(ReportPdf::build(r, {}, ReportColors::color, ReportLayout::onePage));
}
BENCHMARK(BM_PdfEngineeringPage)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_Docx(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(
        ReportDocx::build(tally(), ReportColors::color, std::nullopt, ReportLayout::multiPage, std::nullopt));
}
BENCHMARK(BM_Docx)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_Xlsx(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(ReportExcel::build(tally(), ReportColors::color, ReportLayout::multiPage));
}
BENCHMARK(BM_Xlsx)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_LibreOfficeDocxToPdf(benchmark::State& state) {
  if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty()) {
    state.SkipWithError("LibreOffice (soffice) is not installed");
    return;
  }
  QTemporaryDir dir;
  const QString in = QDir(dir.path()).filePath(QStringLiteral("tally.docx"));
  QFile f(in);
  f.open(QIODevice::WriteOnly);
  f.write(ReportDocx::build(tally(), ReportColors::color, std::nullopt, ReportLayout::multiPage, std::nullopt));
  f.close();
  qint64 ns = 0, runs = 0;
  int n = 0;
  for (auto _ : state) {
    const QString profile = QStringLiteral("-env:UserInstallation=file://") + dir.path() + QStringLiteral("/profile") +
                            QString::number(n++);
    QElapsedTimer t;
    t.start();
    QProcess p;
    p.start(QStringLiteral("soffice"), {profile, QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                                        QStringLiteral("pdf"), QStringLiteral("--outdir"), dir.path(), in});
    p.waitForFinished(120000);
    ns += t.nsecsElapsed();
    ++runs;
  }
  const double theirs = static_cast<double>(ns) / runs / 1e9;
  if (g_ourPdfSeconds > 0) state.counters["x_slower_than_ours"] = theirs / g_ourPdfSeconds;
}
BENCHMARK(BM_LibreOfficeDocxToPdf)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
