// The assistant's data audit on files of the size crews attach: a workbook of 5,000 rows ×
// 20 columns (a header and 4,999 data rows, four formula columns: 19,996 formulas) read,
// and audited with its formula check; a CSV of 5,000 lines × 12 fields; and the
// comparison of 8 tallies of 500 joints.
//
// With DATA_AUDIT_BENCH_FILES set to a folder, the workbook and the CSV are also written
// there (book.xlsx, table.csv) for bench/xlsx_peer/run.sh.

#include "agent/audit/data_audit.h"
#include "agent/audit/xlsx_cells.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <xlsxwriter.h>

#include <cmath>
#include <cstdlib>

namespace {

// Generates a pipe tally as a workbook and as CSV text, then times reading and auditing them, and
// comparing several tallies built in memory. The inputs follow from the row number alone, so runs
// are repeatable. The workbook is made once, at the first call for it, and shared by the
// benchmarks; that same call exports both files when the environment variable is set. Input is
// prepared before each timed loop.
constexpr int kRows = 4999;  // data rows under the header

// Writes the workbook with libxlsxwriter to a temporary file and returns its bytes; the directory
// and the file vanish on return.
QByteArray makeBook() {
  QTemporaryDir dir;
  const QString path = dir.filePath("book.xlsx");
  lxw_workbook* wb = workbook_new(path.toUtf8().constData());
  lxw_worksheet* ws = workbook_add_worksheet(wb, "Tally");
  const char* heads[20] = {"Jt No.", "Length",  "Total",  "OD",        "ID",      "Weight", "Grade",
                           "Serial", "Depth",   "Date",   "Torque",    "RPM",     "WOB",    "SPP",
                           "Flow",   "Remarks", "Double", "Per joint", "Sum row", "Round"};
  for (int c = 0; c < 20; ++c) worksheet_write_string(ws, 0, c, heads[c], nullptr);
  double total = 0;
  for (int r = 1; r <= kRows; ++r) {
    // Lengths run from 29.5 to just under 31.5 in a repeating saw-tooth: r = 1 gives 29.87, and r
    // = 6 gives 29.5 + (2.22 mod 2) = 29.72.
    const double len = 29.5 + std::fmod(r * 0.37, 2.0);
    total += len;
    worksheet_write_number(ws, r, 0, r, nullptr);
    worksheet_write_number(ws, r, 1, len, nullptr);
    worksheet_write_number(ws, r, 2, total, nullptr);
    worksheet_write_number(ws, r, 3, 5, nullptr);
    worksheet_write_number(ws, r, 4, 4.276, nullptr);
    worksheet_write_number(ws, r, 5, 19.5, nullptr);
    worksheet_write_string(ws, r, 6, r % 3 ? "S-135" : "G-105", nullptr);
    worksheet_write_string(ws, r, 7, QString("SN-%1").arg(100000 + r).toUtf8().constData(), nullptr);
    worksheet_write_number(ws, r, 8, 1000 + total, nullptr);
    // Integer division moves the day serial on once every 50 rows: r = 49 gives 45000, r = 50
    // gives 45001 and the last row 45099.
    worksheet_write_number(ws, r, 9, 45000 + r / 50, nullptr);
    for (int c = 10; c < 15; ++c) worksheet_write_number(ws, r, c, 100 + std::fmod(r * (c + 1) * 0.7, 50), nullptr);
    worksheet_write_string(ws, r, 15, r % 7 ? "ok" : "check thread", nullptr);
    // The library counts rows from zero while formulas count from one, so r = 1 lies in sheet row
    // 2 and its formula reads "=B2*2".
    const QByteArray n = QByteArray::number(r + 1);
    worksheet_write_formula_num(ws, r, 16, ("=B" + n + "*2").constData(), nullptr, len * 2);
    // The library doesn't calculate formulas, so the result to store in the cell is worked out
    // here. For r = 3 the total is 90.72, and 90.72 / 3 gives 30.24 for "=ROUND(C4/A4,2)".
    worksheet_write_formula_num(ws, r, 17, ("=ROUND(C" + n + "/A" + n + ",2)").constData(), nullptr,
                                std::round(total / r * 100) / 100);
    worksheet_write_formula_num(ws, r, 18, ("=SUM(K" + n + ":O" + n + ")").constData(), nullptr, 0);
    worksheet_write_formula_num(ws, r, 19, ("=ROUND(B" + n + ",1)").constData(), nullptr, std::round(len * 10) / 10);
  }
  // Closing writes the file and frees the workbook, so the bytes can be read only after it.
  workbook_close(wb);
  QFile f(path);
  f.open(QIODevice::ReadOnly);
  return f.readAll();
}

// Uses the same length formula as the workbook, so both hold the same joints and running totals.
QString makeCsv() {
  QString out = QStringLiteral("No.,Length,Total,OD,ID,Depth,Date,SPP,Flow,Torque,Remarks,Serial\n");
  double total = 0;
  for (int r = 1; r <= kRows; ++r) {  // with the header, 5,000 lines
    const double len = 29.5 + std::fmod(r * 0.37, 2.0);
    total += len;
    // Nine placeholders and three constants make the 12 fields. The day stays between 1 and 28,
    // valid in any month, and isn't zero-padded: r = 1 gives 2026-05-2.
    out += QStringLiteral("%1,%2,%3,5,4.276,%4,2026-05-%5,%6,%7,%8,ok,SN-%9\n")
               .arg(r)
               .arg(len, 0, 'f', 2)
               .arg(total, 0, 'f', 2)
               .arg(1000 + total, 0, 'f', 1)
               .arg(1 + r % 28)
               .arg(2000 + r % 50)
               .arg(400 + r % 30)
               .arg(10 + r % 9)
               .arg(100000 + r);
  }
  return out;
}

const QByteArray& book() {
  // A function-local static runs its initialiser once, at the first call, and the returned
  // reference stays valid until the program ends.
  static const QByteArray b = [] {
    const QByteArray bytes = makeBook();
    if (const char* dir = std::getenv("DATA_AUDIT_BENCH_FILES")) {
      QFile f(QDir(QString::fromLocal8Bit(dir)).filePath("book.xlsx"));
      // A file that can't be opened is skipped silently; the benchmarks work from memory and don't
      // need it.
      if (f.open(QIODevice::WriteOnly)) f.write(bytes);
      QFile c(QDir(QString::fromLocal8Bit(dir)).filePath("table.csv"));
      if (c.open(QIODevice::WriteOnly)) c.write(makeCsv().toUtf8());
    }
    return bytes;
  }();
  return b;
}

void BM_ReadXlsxCells(benchmark::State& state) {
  const QByteArray& bytes = book();
  for (auto _ : state) {
    const auto sheets = readXlsxCells(bytes, 5000);
    // Four formula columns on 4,999 rows must give 19,996 formulas. The check keeps a failed or
    // partial read from passing as a fast one, and tests sheets before using it.
    if (!sheets || sheets->first().formulas.size() != 4 * kRows) state.SkipWithError("workbook not read");
    benchmark::DoNotOptimize(sheets);
  }
}
BENCHMARK(BM_ReadXlsxCells)->Unit(benchmark::kMillisecond);

void BM_DataAuditWorkbookFile(benchmark::State& state) {
  const QByteArray& bytes = book();
  for (auto _ : state) benchmark::DoNotOptimize(DataAudit::file(QStringLiteral("tally.xlsx"), bytes));
}
BENCHMARK(BM_DataAuditWorkbookFile)->Unit(benchmark::kMillisecond);

// Calls book() only for its side effect, so that table.csv is exported even when a filter selects
// this benchmark alone.
void BM_DataAuditCsv(benchmark::State& state) {
  (void)book();
  const QString csv = makeCsv();
  for (auto _ : state) benchmark::DoNotOptimize(DataAudit::csv(csv));
}
BENCHMARK(BM_DataAuditCsv)->Unit(benchmark::kMillisecond);

void BM_CompareFiles(benchmark::State& state) {
  QList<DataAudit::SourceFile> files;
  for (int f = 0; f < 8; ++f) {
    AuditTable rows = {
        {QStringLiteral("Jt No."), QStringLiteral("Length"), QStringLiteral("Total"), QStringLiteral("Serial")}};
    double total = 0;
    for (int j = 1; j <= 500; ++j) {
      // Each file has one joint that is 0.5 longer than in the others: 17 in the first file, 34 in
      // the second, up to 136 in the eighth. Joint 17 is 30 + 0.6 + 0.5 = 31.1 in the first file
      // and 30.6 elsewhere. As the total is cumulative, the totals from that joint on are 0.5
      // higher too.
      const double len = 30 + (j % 11) * 0.1 + (j == 17 * (f + 1) ? 0.5 : 0);
      total += len;
      // Joint numbers and serials are the same in all eight files, so the rows correspond and
      // differ only in length and total.
      rows.append({qint64(j), len, total, QStringLiteral("P-%1").arg(j)});
    }
    files.append({QStringLiteral("tally-%1.xlsx").arg(f), {{QStringLiteral("Tally"), rows}}});
  }
  for (auto _ : state) benchmark::DoNotOptimize(DataAudit::compareFiles(files, 2));
}
BENCHMARK(BM_CompareFiles)->Unit(benchmark::kMillisecond);

}  // namespace
