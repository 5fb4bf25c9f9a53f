// Report export on the 500-row tally: multi-page PDF, engineering page, DOCX and XLSX,
// and beside them LibreOffice turning our DOCX of the same tally into a PDF
// (soffice --headless --convert-to pdf, one run per iteration, a profile of its own),
// with the ratio of its time to ours. Both sides' output is checked: a file that is not
// what its kind begins and ends with fails the benchmark, saying whose it was, so that a
// peer that wrote nothing is never timed as a fast one.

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

// Why `bytes` is no PDF, or nothing when it is one: it begins with the header and ends with
// the end-of-file mark (perhaps followed by a line end).
QString notAPdf(const QByteArray& bytes) {
  if (bytes.isEmpty()) return QStringLiteral("is empty");
  if (!bytes.startsWith("%PDF-")) return QStringLiteral("does not begin with %PDF-");
  if (!bytes.trimmed().endsWith("%%EOF")) return QStringLiteral("does not end with %%EOF");
  return {};
}

// Why `bytes` is no Office package (a ZIP), or nothing when it is one.
QString notAPackage(const QByteArray& bytes) {
  if (bytes.isEmpty()) return QStringLiteral("is empty");
  if (!bytes.startsWith("PK\x03\x04")) return QStringLiteral("is no ZIP package");
  return {};
}

// Fails the benchmark with `whose` output and what is wrong with it; true when all is well.
bool checked(benchmark::State& state, const QString& whose, const QString& problem) {
  if (problem.isEmpty()) return true;
  state.SkipWithError((whose + QLatin1Char(' ') + problem).toStdString().c_str());
  return false;
}

void BM_PdfMultiPage(benchmark::State& state) {
  if (!checked(state, QStringLiteral("our multi-page PDF"),
               notAPdf(ReportPdf::build(tally(), {}, ReportColors::color, ReportLayout::multiPage))))
    return;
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
  if (!checked(state, QStringLiteral("our engineering-page PDF"),
               notAPdf(ReportPdf::build(r, {}, ReportColors::color, ReportLayout::onePage))))
    return;
  for (auto _ : state) benchmark::DoNotOptimize(ReportPdf::build(r, {}, ReportColors::color, ReportLayout::onePage));
}
BENCHMARK(BM_PdfEngineeringPage)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_Docx(benchmark::State& state) {
  if (!checked(state, QStringLiteral("our DOCX"),
               notAPackage(ReportDocx::build(tally(), ReportColors::color, std::nullopt, ReportLayout::multiPage,
                                             std::nullopt))))
    return;
  for (auto _ : state)
    benchmark::DoNotOptimize(
        ReportDocx::build(tally(), ReportColors::color, std::nullopt, ReportLayout::multiPage, std::nullopt));
}
BENCHMARK(BM_Docx)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_Xlsx(benchmark::State& state) {
  if (!checked(state, QStringLiteral("our XLSX"),
               notAPackage(ReportExcel::build(tally(), ReportColors::color, ReportLayout::multiPage))))
    return;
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
  const QString out = QDir(dir.path()).filePath(QStringLiteral("tally.pdf"));
  const QByteArray docx =
      ReportDocx::build(tally(), ReportColors::color, std::nullopt, ReportLayout::multiPage, std::nullopt);
  QFile f(in);
  if (!f.open(QIODevice::WriteOnly) || f.write(docx) != docx.size() || !f.flush()) {
    state.SkipWithError("our DOCX could not be written for LibreOffice to read");
    return;
  }
  f.close();
  qint64 ns = 0, runs = 0;
  int n = 0;
  for (auto _ : state) {
    // Each run must write its own PDF: one left by the run before would pass for it.
    QFile::remove(out);
    const QString profile = QStringLiteral("-env:UserInstallation=file://") + dir.path() + QStringLiteral("/profile") +
                            QString::number(n++);
    QElapsedTimer t;
    t.start();
    QProcess p;
    p.start(QStringLiteral("soffice"), {profile, QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                                        QStringLiteral("pdf"), QStringLiteral("--outdir"), dir.path(), in});
    const bool finished = p.waitForFinished(120000);
    ns += t.nsecsElapsed();
    ++runs;
    // LibreOffice answers 0 also when it could not convert: its file is what counts.
    QString problem;
    if (!finished) {
      p.kill();
      p.waitForFinished();
      problem = QStringLiteral("LibreOffice did not finish converting our DOCX within 120 s");
    } else if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
      problem = QStringLiteral("LibreOffice ended with exit code %1 converting our DOCX").arg(p.exitCode());
    } else if (QFile pdf(out); !pdf.open(QIODevice::ReadOnly)) {
      problem = QStringLiteral("LibreOffice wrote no PDF of our DOCX");
    } else if (const QString wrong = notAPdf(pdf.readAll()); !wrong.isEmpty()) {
      problem = QStringLiteral("LibreOffice's PDF of our DOCX ") + wrong;
    }
    if (!problem.isEmpty()) {
      const QString said = QString::fromLocal8Bit(p.readAllStandardError() + p.readAllStandardOutput()).trimmed();
      if (!said.isEmpty()) problem += QStringLiteral(" (it said: ") + said.left(300) + QLatin1Char(')');
      state.SkipWithError(problem.toStdString().c_str());
      break;
    }
  }
  if (state.error_occurred()) return;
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
