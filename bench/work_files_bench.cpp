// The chat's work files and the file tools on the sizes crews bring: read_file's outline and
// first 300 rows of a 20,000-row tally, the context note of 100 noted files, a lookup among
// 1,000 files, and the Word patch replacing a word in all 2,000 paragraphs of a report plus
// one table cell, and its outline. The peer: python-docx (Debian's python3) opening the same
// report, replacing in every run and saving it (BM_PythonDocxPeer, the time of one run). And
// convert_file turning a 2,000-row CSV into a workbook end to end (layout, workbook writer,
// data audit, export result), beside openpyxl reading the same CSV and saving a workbook.

#include "agent/audit/data_audit.h"
#include "agent/audit/work_files.h"
#include "agent/audit/xlsx_cells.h"
#include "agent/files/file_tools.h"
#include "core/export/docx_outline.h"
#include "core/export/docx_patch.h"
#include "core/export/office_tools.h"
#include "core/utils/json.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <xlsxwriter.h>

#include <cmath>
#include <cstdio>

namespace {

// A pipe tally: joint number, length, running total (a formula with its value), grade.
QByteArray tally(int rows) {
  QTemporaryDir dir;
  const QString path = dir.filePath("tally.xlsx");
  lxw_workbook* wb = workbook_new(path.toUtf8().constData());
  lxw_worksheet* ws = workbook_add_worksheet(wb, "Tally");
  const char* heads[] = {"Jt No.", "Length", "Total", "Grade", "Serial", "Remarks"};
  for (int c = 0; c < 6; ++c) worksheet_write_string(ws, 0, c, heads[c], nullptr);
  double total = 0;
  for (int r = 1; r <= rows; ++r) {
    const double len = 29.5 + std::fmod(r * 0.37, 2.0);
    total += len;
    worksheet_write_number(ws, r, 0, r, nullptr);
    worksheet_write_number(ws, r, 1, len, nullptr);
    const QByteArray f = r == 1 ? QByteArray("=B2") : "=C" + QByteArray::number(r) + "+B" + QByteArray::number(r + 1);
    worksheet_write_formula_num(ws, r, 2, f.constData(), nullptr, total);
    worksheet_write_string(ws, r, 3, r % 3 ? "S-135" : "G-105", nullptr);
    worksheet_write_string(ws, r, 4, QString("SN-%1").arg(100000 + r).toUtf8().constData(), nullptr);
    worksheet_write_string(ws, r, 5, r % 7 ? "ok" : "check thread", nullptr);
  }
  workbook_close(wb);
  QFile file(path);
  file.open(QIODevice::ReadOnly);
  return file.readAll();
}

const QByteArray& tallyBook() {
  static const QByteArray book = tally(20000);
  return book;
}

// A report of 2,000 paragraphs, each with its words over three runs, and one table.
QByteArray report() {
  QString body;
  for (int i = 0; i < 2000; ++i)
    body += QStringLiteral(
                "<w:p><w:pPr><w:pStyle w:val=\"Normal\"/></w:pPr><w:r><w:rPr><w:b/></w:rPr><w:t>Day %1: the "
                "dril</w:t></w:r>"
                "<w:r><w:t xml:space=\"preserve\">ler logged </w:t></w:r><w:r><w:rPr><w:i/></w:rPr><w:t>mud weight "
                "10.2 ppg "
                "and pump pressure 2,850 psi.</w:t></w:r></w:p>")
                .arg(i + 1);
  body += QStringLiteral("<w:tbl><w:tblPr/><w:tblGrid><w:gridCol w:w=\"2000\"/><w:gridCol w:w=\"2000\"/></w:tblGrid>");
  for (int r = 0; r < 20; ++r)
    body += QStringLiteral(
                "<w:tr><w:tc><w:p><w:r><w:t>%1</w:t></w:r></w:p></w:tc><w:tc><w:p><w:r><w:t>9.45</w:t></w:r></w:p></"
                "w:tc></w:tr>")
                .arg(r + 1);
  body += QStringLiteral("</w:tbl>");
  const QByteArray document = ("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:document "
                               "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>" +
                               body + "<w:sectPr/></w:body></w:document>")
                                  .toUtf8();
  PackageParts parts;
  parts.emplace_back(
      "[Content_Types].xml",
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
      "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default Extension=\"rels\" "
      "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/><Default Extension=\"xml\" "
      "ContentType=\"application/xml\"/><Override PartName=\"/word/document.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
      "</Types>");
  parts.emplace_back("_rels/.rels",
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
                     "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
                     "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
                     "Target=\"word/document.xml\"/></Relationships>");
  parts.emplace_back("word/document.xml", document);
  return zipParts(parts);
}

const QByteArray& reportDoc() {
  static const QByteArray doc = report();
  return doc;
}

void BM_ReadFileOutlineOfTally(benchmark::State& state) {
  WorkFileStore store;
  store.add(WorkFile{"Tally.xlsx", "", tallyBook()});
  const Json input = {{"file_name", "Tally.xlsx"}};
  for (auto _ : state) benchmark::DoNotOptimize(FileTools::readFile(input, store));
}
BENCHMARK(BM_ReadFileOutlineOfTally)->Unit(benchmark::kMillisecond);

// The parts of the two reads above: the cell reader alone, and the data audit of the outline.
void BM_CellReaderOfTally(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(readXlsxCells(tallyBook(), kXlsxMaxRows));
}
BENCHMARK(BM_CellReaderOfTally)->Unit(benchmark::kMillisecond);

void BM_WorkbookAuditOfTally(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(DataAudit::workbook(tallyBook()));
}
BENCHMARK(BM_WorkbookAuditOfTally)->Unit(benchmark::kMillisecond);

void BM_ReadFileRows1To300OfTally(benchmark::State& state) {
  WorkFileStore store;
  store.add(WorkFile{"Tally.xlsx", "", tallyBook()});
  const Json input = {{"file_name", "Tally.xlsx"}, {"sheet", "Tally"}, {"from_row", 1}, {"to_row", 300}};
  for (auto _ : state) benchmark::DoNotOptimize(FileTools::readFile(input, store));
}
BENCHMARK(BM_ReadFileRows1To300OfTally)->Unit(benchmark::kMillisecond);

void BM_ContextNoteOf100NotedFiles(benchmark::State& state) {
  WorkFileStore store;
  for (int i = 0; i < 100; ++i) {
    const QString name = QStringLiteral("photo-%1.jpg").arg(i);
    store.add(WorkFile{name, "image/jpeg", QByteArray(120000, 'x')});
    store.setNote(name, QString::fromStdString(Json{{"rows", Json::array({Json::array({i, "31.26"})})}}.dump()) +
                            QString(400, u' '));
  }
  for (auto _ : state) benchmark::DoNotOptimize(store.contextNote());
}
BENCHMARK(BM_ContextNoteOf100NotedFiles)->Unit(benchmark::kMicrosecond);

void BM_FindAmong1000Files(benchmark::State& state) {
  WorkFileStore store;
  for (int i = 0; i < 1000; ++i) store.add(WorkFile{QStringLiteral("Daily report %1.xlsx").arg(i), "", "x"});
  store.add(WorkFile{"Tally.xlsx", "", "x"});
  for (int v = 0; v < 5; ++v) store.addVersion(*store.find("Tally.xlsx"), "y");
  int i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(store.find(i % 2 ? QStringLiteral("tally.xlsx") : QStringLiteral("report 50")));
    ++i;
  }
}
BENCHMARK(BM_FindAmong1000Files)->Unit(benchmark::kMicrosecond);

void BM_DocxPatchReplaceIn2000ParagraphsAndACell(benchmark::State& state) {
  const Json ops = Json::array({{{"op", "replace_text"}, {"find", "driller"}, {"replace", "toolpusher"}, {"all", true}},
                                {{"op", "set_table_cell"}, {"table", 0}, {"row", 3}, {"col", 2}, {"text", "9.50"}}});
  for (auto _ : state) {
    const auto r = DocxPatch::apply(reportDoc(), ops);
    if (r.done.size() != 2) state.SkipWithError("the patch did not apply");
    benchmark::DoNotOptimize(r.output);
  }
}
BENCHMARK(BM_DocxPatchReplaceIn2000ParagraphsAndACell)->Unit(benchmark::kMillisecond);

void BM_DocxOutlineOf2000Paragraphs(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(DocxPatch::outline(reportDoc()).toText());
}
BENCHMARK(BM_DocxOutlineOf2000Paragraphs)->Unit(benchmark::kMillisecond);

// python-docx opening the same report, replacing in every run and saving it: one process
// run, its start-up included.
void BM_PythonDocxPeer(benchmark::State& state) {
  QTemporaryDir dir;
  const QString in = dir.filePath("report.docx"), out = dir.filePath("out.docx");
  QFile f(in);
  f.open(QIODevice::WriteOnly);
  f.write(reportDoc());
  f.close();
  const QString script = QStringLiteral(
      "import docx,sys,time\n"
      "t=time.perf_counter()\n"
      "d=docx.Document(sys.argv[1])\n"
      "for p in d.paragraphs:\n"
      "  for r in p.runs:\n"
      "    if 'dril' in r.text: r.text=r.text.replace('dril','tool')\n"
      "d.tables[0].rows[2].cells[1].text='9.50'\n"
      "d.save(sys.argv[2])\n"
      "print(time.perf_counter()-t)\n");
  for (auto _ : state) {
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {"-c", script, in, out});
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
      fprintf(stderr, "%s\n", p.readAllStandardError().constData());
      state.SkipWithError("python3-docx did not run");
      break;
    }
    state.SetIterationTime(QString::fromUtf8(p.readAllStandardOutput()).trimmed().toDouble());
  }
}
BENCHMARK(BM_PythonDocxPeer)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// A 2,000-row tally as CSV: joint, length, running total, grade, serial, remarks.
QByteArray tallyCsv() {
  QByteArray csv = "Jt No.,Length,Total,Grade,Serial,Remarks\n";
  double total = 0;
  for (int r = 1; r <= 2000; ++r) {
    const double len = 29.5 + std::fmod(r * 0.37, 2.0);
    total += len;
    csv += QByteArray::number(r) + ',' + QByteArray::number(len, 'f', 2) + ',' + QByteArray::number(total, 'f', 2) +
           ',' + (r % 3 ? "S-135" : "G-105") + ",SN-" + QByteArray::number(100000 + r) + ',' +
           (r % 7 ? "ok" : "check thread") + '\n';
  }
  return csv;
}

void BM_ConvertCsv2000RowsToXlsx(benchmark::State& state) {
  const QByteArray csv = tallyCsv();
  const Json input = {{"source", "tally.csv"}, {"format", "xlsx"}};
  for (auto _ : state) {
    WorkFileStore store;
    store.add(WorkFile{"tally.csv", "text/csv", csv});
    QString answer;
    // No page is read, so the conversion finishes before the task returns.
    auto run = [&]() -> QCoro::Task<void> { answer = co_await FileTools::convertFile(input, store, {}); };
    auto task = run();
    if (!answer.contains(QStringLiteral("\"__export__\""))) {
      state.SkipWithError("the conversion did not deliver a workbook");
      break;
    }
    benchmark::DoNotOptimize(answer);
  }
}
BENCHMARK(BM_ConvertCsv2000RowsToXlsx)->Unit(benchmark::kMillisecond);

// openpyxl (Debian's python3) reading the same CSV and saving it as a workbook, numbers as
// numbers: its own time, without the interpreter's start.
void BM_OpenpyxlCsvToXlsxPeer(benchmark::State& state) {
  QTemporaryDir dir;
  const QString in = dir.filePath("tally.csv"), out = dir.filePath("tally.xlsx");
  QFile f(in);
  f.open(QIODevice::WriteOnly);
  f.write(tallyCsv());
  f.close();
  const QString script = QStringLiteral(
      "import csv,openpyxl,sys,time\n"
      "t=time.perf_counter()\n"
      "wb=openpyxl.Workbook()\n"
      "ws=wb.active\n"
      "def v(x):\n"
      "  try: return float(x)\n"
      "  except ValueError: return x\n"
      "for row in csv.reader(open(sys.argv[1], encoding='utf-8')): ws.append([v(c) for c in row])\n"
      "wb.save(sys.argv[2])\n"
      "print(time.perf_counter()-t)\n");
  for (auto _ : state) {
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {"-c", script, in, out});
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
      fprintf(stderr, "%s\n", p.readAllStandardError().constData());
      state.SkipWithError("python3-openpyxl did not run");
      break;
    }
    state.SetIterationTime(QString::fromUtf8(p.readAllStandardOutput()).trimmed().toDouble());
  }
}
BENCHMARK(BM_OpenpyxlCsvToXlsxPeer)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
