// The workbook patch on a 20,000-row pipe tally (D = D above + C, a summary sheet reading
// it, a defined name over it): single edits (also beside a count the calculator does not work
// out), row moves, the calculator pass and a long edit list, beside openpyxl loading, inserting three rows and saving
// the same file (which moves no references).

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "core/export/xlsx_calc.h"
#include "core/export/xlsx_patch.h"
#include "core/export/xlsx_patch_book.h"
#include "core/export/xlsx_patch_fixture.h"
#include "core/utils/json.h"

namespace {

constexpr int kRows = 20000;

QString tallyRows() {
  QString rows =
      "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Joint</t></is></c><c r=\"C1\" "
      "t=\"inlineStr\"><is><t>Length</t></is></c>"
      "<c r=\"D1\" t=\"inlineStr\"><is><t>Depth</t></is></c></row>";
  double total = 0;
  for (int r = 2; r <= kRows + 1; ++r) {
    const double len = 30 + (r % 7) * 0.1;
    total += len;
    rows += QString(
                "<row r=\"%1\"><c r=\"A%1\"><v>%2</v></c><c r=\"C%1\" s=\"1\"><v>%3</v></c><c r=\"D%1\" "
                "s=\"1\"><f>%4</f><v>%5</v></c></row>")
                .arg(r)
                .arg(r - 1)
                .arg(len)
                .arg(r == 2 ? QString("C2") : QString("D%1+C%2").arg(r - 1).arg(r))
                .arg(total);
  }
  return rows;
}

QByteArray tallyBook(const QString& more) {
  const QString last = QString::number(kRows + 1);
  return xfx::book({{"Tally", "<dimension ref=\"A1:D" + last + "\"/>" + xfx::rowsXml(tallyRows())},
                    {"Summary",
                     xfx::rowsXml("<row r=\"1\"><c r=\"A1\"><f>Tally!D" + last +
                                  "</f></c><c r=\"B1\"><f>SUM(Tally!C2:C" + last + ")</f></c>" + more + "</row>")}},
                   "<definedNames><definedName name=\"Depths\">Tally!$D$2:$D$" + last + "</definedName></definedNames>")
      .zip();
}

const QByteArray& tally() {
  static const QByteArray bytes = tallyBook({});
  return bytes;
}

// The same tally with a count on its summary that the calculator does not work out: what the
// edits reach is then told, over every formula of the tally.
const QByteArray& tallyWithACount() {
  static const QByteArray bytes =
      tallyBook("<c r=\"C1\"><f>COUNTIF(Tally!C2:C" + QString::number(kRows + 1) + ",\"&gt;30\")</f><v>1</v></c>");
  return bytes;
}

// With XLSX_PATCH_BENCH_OUT set to a folder, each run's workbook is written there (as
// <name>.xlsx, beside the tally it starts from, tally.xlsx), so that what a change to the
// patch writes can be compared byte for byte, and the peer run on the same file by hand.
const QString& outputFolder() {
  static const QString folder = QString::fromLocal8Bit(qgetenv("XLSX_PATCH_BENCH_OUT"));
  return folder;
}

void runOps(benchmark::State& state, const char* name, const Json& ops, const QByteArray& book = tally()) {
  for (auto _ : state) {
    const auto r = XlsxPatch::apply(book, ops);
    if (!r.failed.isEmpty()) state.SkipWithError(r.failed.first().toStdString().c_str());
    benchmark::DoNotOptimize(r.output.size());
    if (!outputFolder().isEmpty()) {
      state.PauseTiming();
      QFile f(QDir(outputFolder()).filePath(QString::fromLatin1(name) + QStringLiteral(".xlsx")));
      if (f.open(QIODevice::WriteOnly)) f.write(r.output);
      QFile in(QDir(outputFolder()).filePath(QStringLiteral("tally.xlsx")));
      if (in.open(QIODevice::WriteOnly)) in.write(tally());
      state.ResumeTiming();
    }
  }
}

void BM_SetCell50(benchmark::State& state) {
  Json ops = Json::array();
  for (int i = 0; i < 50; ++i)
    ops.push_back({{"op", "set_cell"}, {"cell", "E" + std::to_string(2 + i * 37)}, {"value", i * 1.5}});
  runOps(state, "set_cell_50", ops);
}
BENCHMARK(BM_SetCell50)->Unit(benchmark::kMillisecond);

void BM_SetCell50WithACount(benchmark::State& state) {
  Json ops = Json::array();
  for (int i = 0; i < 50; ++i)
    ops.push_back({{"op", "set_cell"}, {"cell", "E" + std::to_string(2 + i * 37)}, {"value", i * 1.5}});
  runOps(state, "set_cell_50_with_a_count", ops, tallyWithACount());
}
BENCHMARK(BM_SetCell50WithACount)->Unit(benchmark::kMillisecond);

void BM_InsertRows3At100(benchmark::State& state) {
  runOps(state, "insert_rows_3_at_100", Json::parse(R"([{"op":"insert_rows","row":100,"count":3}])"));
}
BENCHMARK(BM_InsertRows3At100)->Unit(benchmark::kMillisecond);

void BM_DeleteRows3At100(benchmark::State& state) {
  // The running total below reads the row above: re-point it by hand first, as a user would.
  runOps(
      state, "delete_rows_3_at_100",
      Json::parse(R"([{"op":"set_cell","cell":"D103","value":"=D99+C103"},{"op":"delete_rows","row":100,"count":3}])"));
}
BENCHMARK(BM_DeleteRows3At100)->Unit(benchmark::kMillisecond);

void BM_CalculatorPass(benchmark::State& state) {
  const QByteArray sheet = xfx::unzip(tally())["xl/worksheets/sheet1.xml"];
  pugi::xml_document source;
  source.load_buffer(sheet.constData(), sheet.size(), pugi::parse_full | pugi::parse_ws_pcdata);
  for (auto _ : state) {
    state.PauseTiming();
    pugi::xml_document doc;
    doc.reset(source);
    state.ResumeTiming();
    xlsx::XlsxSheet view(doc);
    XlsxCalc calc(view, {});
    benchmark::DoNotOptimize(calc.run());
  }
}
BENCHMARK(BM_CalculatorPass)->Unit(benchmark::kMillisecond);

// A long edit list as the assistant writes one: mostly cells and rows, two fill-downs, one
// row insert and one row delete (each row move rewrites every formula of the sheet).
void BM_TwoHundredOperations(benchmark::State& state) {
  Json ops = Json::array({Json{{"op", "set_cell"}, {"cell", "F2"}, {"value", "=C2*2"}}});
  ops.push_back({{"op", "insert_rows"}, {"row", 500}, {"count", 2}});
  ops.push_back({{"op", "set_cell"}, {"cell", "D901"}, {"value", "=D899+C901"}});
  ops.push_back({{"op", "delete_rows"}, {"row", 900}, {"count", 1}});
  ops.push_back({{"op", "fill_down"}, {"cell", "F2"}, {"to_row", 60}});
  ops.push_back({{"op", "fill_down"}, {"range", "C2:C3"}});
  for (int i = 6; i < 200; ++i) {
    switch (i % 10) {
      case 0: ops.push_back({{"op", "set_row"}, {"row", 300 + i}, {"values", {i, "x", 31.5}}}); break;
      case 1: ops.push_back({{"op", "append_row"}, {"values", {i, "", 30.2}}}); break;
      default:
        ops.push_back(
            {{"op", "set_cell"}, {"cell", "G" + std::to_string(2 + i * 53)}, {"value", std::to_string(i) + " ft"}});
    }
  }
  runOps(state, "two_hundred_operations", ops);
}
BENCHMARK(BM_TwoHundredOperations)->Unit(benchmark::kMillisecond);

// The peer: openpyxl loads the file, inserts three rows at row 100 and saves it.
void BM_OpenpyxlInsertRowsPeer(benchmark::State& state) {
  QTemporaryDir dir;
  const QString in = dir.filePath("tally.xlsx"), out = dir.filePath("out.xlsx");
  QFile f(in);
  f.open(QIODevice::WriteOnly);
  f.write(tally());
  f.close();
  const QString script =
      "import sys, time, openpyxl\nt = time.time()\nwb = openpyxl.load_workbook(sys.argv[1])\n"
      "wb['Tally'].insert_rows(100, 3)\nwb.save(sys.argv[2])\nprint(time.time() - t)\n";
  for (auto _ : state) {
    QProcess p;
    p.start("/usr/bin/python3", {"-c", script, in, out});
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
      state.SkipWithError("openpyxl did not run");
      break;
    }
    // The work inside Python, without its start-up.
    state.SetIterationTime(p.readAllStandardOutput().trimmed().toDouble());
  }
}
BENCHMARK(BM_OpenpyxlInsertRowsPeer)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
