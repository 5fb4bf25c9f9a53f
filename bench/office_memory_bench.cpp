// Memory of the office readers on large sources: a drilling log of 50,000 rows by 20 columns
// (about 52 MB of worksheet XML) read as layout HTML, by the audit's cell reader, as the
// assistant's outline, by the data audit and by the workbook patch; and a 200 MB CSV read as
// layout HTML and by read_file. Each reports the growth of the process's peak resident memory over the call
// (the peak is reset before it), beside its time. The sources are made once, before timing.

#include <benchmark/benchmark.h>

#include <QFile>

#include "agent/audit/data_audit.h"
#include "agent/audit/xlsx_cells.h"
#include "agent/files/file_tools.h"
#include "core/export/layout_grid.h"
#include "core/export/layout_sources.h"
#include "core/export/office_tools.h"
#include "core/export/xlsx_patch.h"
#include "core/utils/json.h"
#include "support/peak_memory.h"

namespace {

// The peak's growth over `f`, in MB, from the kernel's own count (0 where it keeps none).
template <class F>
double peakGrowthMb(F f) {
  return static_cast<double>(testsupport::peakGrowth(f).value_or(0)) / (1024.0 * 1024.0);
}

QString columnOf(int c) { return QString(QChar(u'A' + c)); }

const QByteArray& drillingLog() {
  static const QByteArray bytes = [] {
    QByteArray rows;
    rows.reserve(56 * 1024 * 1024);
    rows += "<row r=\"1\">";
    for (int c = 0; c < 20; ++c)
      rows += "<c r=\"" + columnOf(c).toLatin1() + "1\" t=\"inlineStr\"><is><t>Channel " + QByteArray::number(c) +
              "</t></is></c>";
    rows += "</row>";
    for (int r = 2; r <= 50001; ++r) {
      const QByteArray n = QByteArray::number(r);
      rows += "<row r=\"" + n + "\">";
      for (int c = 0; c < 20; ++c)
        rows += "<c r=\"" + columnOf(c).toLatin1() + n + "\" s=\"0\"><v>" + QByteArray::number(r * 1.25 + c, 'f', 4) +
                "</v></c>";
      rows += "</row>";
    }
    const QByteArray ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
    const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    PackageParts parts;
    parts.emplace_back("[Content_Types].xml",
                       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
                       "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default "
                       "Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                       "<Default Extension=\"xml\" ContentType=\"application/xml\"/><Override "
                       "PartName=\"/xl/workbook.xml\" ContentType=\"application/"
                       "vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/><Override "
                       "PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"application/"
                       "vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/></Types>");
    parts.emplace_back("_rels/.rels",
                       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
                       "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                       "<Relationship Id=\"rId1\" Type=\"" +
                           rel + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>");
    parts.emplace_back("xl/workbook.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook " + ns + " xmlns:r=\"" +
                                              rel +
                                              "\"><sheets><sheet name=\"Log\" sheetId=\"1\" r:id=\"rId1\"/></sheets>"
                                              "</workbook>");
    parts.emplace_back("xl/_rels/workbook.xml.rels",
                       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
                       "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
                       "Id=\"rId1\" Type=\"" +
                           rel + "/worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>");
    parts.emplace_back("xl/worksheets/sheet1.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet " + ns +
                                                       "><sheetData>" + rows + "</sheetData></worksheet>");
    return zipParts(parts);
  }();
  return bytes;
}

const QByteArray& bigCsv() {
  static const QByteArray text = [] {
    QByteArray out = "Joint,Length ft,OD in,ID in,Weight lb/ft,Grade,Connection,Cum length ft,Remarks,Status\n";
    out.reserve(205 * 1024 * 1024);
    double cum = 0;
    for (int i = 1; out.size() < 200 * 1024 * 1024; ++i) {
      const double len = 30 + (i % 17) * 0.13;
      cum += len;
      out += QByteArray::number(i) + "," + QByteArray::number(len, 'f', 2) + ",5.000,4.276,19.50,G-105,NC50," +
             QByteArray::number(cum, 'f', 2) + ",\"joint " + QByteArray::number(i) + ", checked\",in hole\n";
    }
    return out;
  }();
  return text;
}

template <class F>
void measured(benchmark::State& state, F f) {
  double peak = 0;
  for (auto _ : state) peak = std::max(peak, peakGrowthMb(f));
  state.counters["peak_growth_MB"] = peak;
}

void BM_LayoutOfLog(benchmark::State& state) {
  (void)drillingLog();
  measured(state, [] { benchmark::DoNotOptimize(readXlsxLayout(drillingLog(), LayoutBounds::kMaxInputBytes)); });
}
BENCHMARK(BM_LayoutOfLog)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_CellReaderOfLog(benchmark::State& state) {
  (void)drillingLog();
  measured(state, [] { benchmark::DoNotOptimize(readXlsxCells(drillingLog(), kXlsxMaxRows)); });
}
BENCHMARK(BM_CellReaderOfLog)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_OutlineOfLog(benchmark::State& state) {
  (void)drillingLog();
  measured(state, [] { benchmark::DoNotOptimize(FileTools::outlineWorkbook(drillingLog())); });
}
BENCHMARK(BM_OutlineOfLog)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_AuditOfLog(benchmark::State& state) {
  (void)drillingLog();
  measured(state, [] { benchmark::DoNotOptimize(DataAudit::workbook(drillingLog())); });
}
BENCHMARK(BM_AuditOfLog)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_PatchOfLog(benchmark::State& state) {
  (void)drillingLog();
  const Json ops = Json::parse(R"([{"op":"set_cell","cell":"B2","value":7}])");
  measured(state, [&] { benchmark::DoNotOptimize(XlsxPatch::apply(drillingLog(), ops)); });
}
BENCHMARK(BM_PatchOfLog)->Unit(benchmark::kMillisecond)->Iterations(2);

// read_file on the CSV: the model gets its first 20,000 characters and the audit its first
// lines, so the read costs what it decodes of them, not the file again.
void BM_ReadFileOf200MbCsv(benchmark::State& state) {
  WorkFileStore store;
  store.add(WorkFile{QStringLiteral("tally.csv"), QStringLiteral("text/csv"), bigCsv()});
  measured(state, [&] { benchmark::DoNotOptimize(FileTools::readFile(Json{{"file_name", "tally.csv"}}, store)); });
}
BENCHMARK(BM_ReadFileOf200MbCsv)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_LayoutOf200MbCsv(benchmark::State& state) {
  (void)bigCsv();
  measured(state, [] { benchmark::DoNotOptimize(readCsvLayout(bigCsv(), LayoutBounds::kMaxInputBytes)); });
}
BENCHMARK(BM_LayoutOf200MbCsv)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
