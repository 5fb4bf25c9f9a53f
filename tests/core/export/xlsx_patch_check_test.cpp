// Patched workbooks checked by programs other than the patch itself: openpyxl reads the moved
// formulas, merges, names and rules; LibreOffice opens the file and its CSV shows the values
// the calculator stored; xmllint reads every XML part; a package check (the delivery gate's
// rules, stood in for here) finds every relationship target and content type.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include "core/utils/json.h"
#include "xlsx_patch_fixture.h"

using namespace xfx;

namespace {

// An absolute path keeps a different python3 found first on PATH from being used. hasOpenpyxl()
// tests this same interpreter, so the skip decision and the later script runs agree.
const char* kCheckPython = "/usr/bin/python3";  // Debian's own, with its openpyxl

// The code stays -1 unless the program started, ended in time and exited normally. A caller that
// compares it with 0 therefore treats a missing program, a timeout and a crash as failures too.
struct Ran {
  int code = -1;
  QByteArray out, err;
};

Ran runTool(const QString& program, const QStringList& args, int timeoutMs = 120000) {
  QProcess p;
  p.start(program, args);
  Ran r;
  if (!p.waitForStarted(10000)) return r;
  // QProcess drains both output channels while it waits, so a talkative program cannot block on a
  // full pipe. On a timeout the process is killed and then waited for again, so that it is gone
  // before the QProcess is destroyed; the result then carries no output.
  if (!p.waitForFinished(timeoutMs)) {
    p.kill();
    p.waitForFinished(5000);
    return r;
  }
  r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.out = p.readAllStandardOutput();
  r.err = p.readAllStandardError();
  return r;
}

bool hasOpenpyxl() {
  // The static runs the import once per test process, and later calls reuse the answer. The file
  // check comes first, so no process is started where the interpreter is absent.
  static const bool ok = QFileInfo::exists(kCheckPython) && runTool(kCheckPython, {"-c", "import openpyxl"}).code == 0;
  return ok;
}
bool hasSoffice() {
  static const bool ok = QFileInfo::exists("/usr/bin/soffice");
  return ok;
}

// The name may contain folders, but they must already exist because QFile does not create them.
// The file is flushed and closed when f goes out of scope, so another program can read the full
// contents once this returns.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
  const QString path = dir.filePath(name);
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  f.write(bytes);
  return path;
}

// A file that cannot be opened gives an empty array, which is how a failed fixture or conversion
// reaches the callers.
QByteArray readFile(const QString& path) {
  QFile f(path);
  f.open(QIODevice::ReadOnly);
  return f.readAll();
}

// Gives one line for each part that xmllint rejects, so an empty list means all the parts it
// looked at parse. This tests well-formedness, not the spreadsheet schema. If xmllint itself
// cannot run, the parts count as problems, hence the caller's check that it is installed.
QStringList xmllintProblems(const QByteArray& package) {
  QStringList out;
  QTemporaryDir dir;
  int i = 0;
  for (const auto& [name, content] : unzip(package)) {
    if (!name.endsWith(".xml") && !name.endsWith(".rels") && !name.endsWith(".vml")) continue;
    // Part names hold slashes, and their folders do not exist in the temporary directory, so the
    // files are numbered instead. The real part name goes into the problem text.
    const QString path = writeFile(dir, QString::number(i++) + ".xml", content);
    const Ran r = runTool("/usr/bin/xmllint", {"--noout", path});
    if (r.code != 0) out << name + ": " + QString::fromUtf8(r.err).trimmed();
  }
  return out;
}

// ---------------------------------------------------------------- the fixtures

// Every fixture has the same sheets: Tally (headers in row 1; joints 1..10 in A, lengths
// 1.5 x n in B and a running total in C on rows 2..11; "Total" over the merged A13:C13) and
// Summary (A1 = SUM(Tally!B2:B11), A2 = Tally!C11); the name Lengths = Tally!$B$2:$B$11; a
// validation on B2:B11 and a conditional format on C2:C11.
const char* kOpenpyxlScript = R"P(
import sys, openpyxl
from openpyxl.worksheet.datavalidation import DataValidation
from openpyxl.formatting.rule import CellIsRule
from openpyxl.styles import PatternFill
from openpyxl.workbook.defined_name import DefinedName
from openpyxl.worksheet.table import Table
wb = openpyxl.Workbook()
ws = wb.active
ws.title = 'Tally'
ws.append(['Joint', 'Length', 'Depth'])
for n in range(1, 11):
    ws.append([n, n * 1.5, '=B2' if n == 1 else '=C%d+B%d' % (n, n + 1)])
ws['A13'] = 'Total'
ws.merge_cells('A13:C13')
dv = DataValidation(type='decimal', operator='between', formula1='0', formula2='50')
dv.add('B2:B11')
ws.add_data_validation(dv)
ws.conditional_formatting.add('C2:C11', CellIsRule(operator='greaterThan', formula=['50'], fill=PatternFill('solid', fgColor='FFFF00')))
s = wb.create_sheet('Summary')
s['A1'] = '=SUM(Tally!B2:B11)'
s['A2'] = '=Tally!C11'
wb.defined_names.append(DefinedName('Lengths', attr_text='Tally!$B$2:$B$11'))
wb.save(sys.argv[1])
)P";

// Loads the workbook with openpyxl's defaults, which give a formula cell as its text and not its
// stored value. Values pass through str(), so a length of 2 comes out as "2", and empty cells are
// left out. The name loop copes with two shapes of defined_names: a list of objects under
// definedName, or a mapping whose iteration yields the keys.
const char* kDumpScript = R"P(
import sys, json, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
out = {'names': {}, 'sheets': {}}
names = wb.defined_names
for d in getattr(names, 'definedName', names):
    d = names[d] if isinstance(d, str) else d
    out['names'][d.name] = d.attr_text
for ws in wb.worksheets:
    s = {'cells': {}, 'merges': sorted(str(m) for m in ws.merged_cells.ranges),
         'validations': [str(v.sqref) for v in ws.data_validations.dataValidation],
         'formats': [str(r.sqref) for r in ws.conditional_formatting],
         'tables': {t.name: t.ref for t in ws.tables.values()}}
    for row in ws.iter_rows():
        for c in row:
            if c.value is not None:
                s['cells'][c.coordinate] = str(c.value)
    out['sheets'][ws.title] = s
print(json.dumps(out))
)P";

// openpyxl writes formulas without results, so the numbers the CSV check later sees for this
// workbook cannot come from the input. With python -c the first extra argument is sys.argv[1], the
// path the script saves to.
QByteArray openpyxlFixture() {
  QTemporaryDir dir;
  const QString path = dir.filePath("fixture.xlsx");
  const Ran r = runTool(kCheckPython, {"-c", kOpenpyxlScript, path});
  if (r.code != 0) ADD_FAILURE() << r.err.toStdString();
  return readFile(path);
}

// Converts through headless LibreOffice. For "csv" it returns the Tally sheet and puts another
// sheet in second; if there are several others, the last in name order stays. For other formats it
// returns the converted file. The result is empty if nothing was written.
QByteArray sofficeConvert(const QByteArray& bytes, const QString& to, QByteArray* second = nullptr) {
  QTemporaryDir dir;
  // A profile of its own, set never to recalculate on load: the CSV shows the stored values.
  QDir().mkpath(dir.filePath("profile/user"));
  // This must be in place before soffice starts, since the profile is read at start-up. Were
  // formulas recalculated on load, a wrong stored value would be replaced by a right one and the
  // CSV check would pass regardless.
  writeFile(dir, "profile/user/registrymodifications.xcu",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" "
            "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
            "<item oor:path=\"/org.openoffice.Office.Calc/Formula/Load\"><prop oor:name=\"OOXMLRecalcMode\" "
            "oor:op=\"fuse\"><value>1</value></prop></item>"
            "</oor:items>");
  const QString in = writeFile(dir, "in.xlsx", bytes);
  // The result keeps the input's base name, so an xlsx to xlsx conversion needs a folder of its
  // own to avoid colliding with in.xlsx.
  QDir().mkpath(dir.filePath("out"));
  const QString filter =
      to == "csv" ? QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1")
                  : to;
  const Ran r = runTool("/usr/bin/soffice",
                        {"-env:UserInstallation=file://" + dir.filePath("profile"), "--headless", "--convert-to",
                         filter, "--outdir", dir.filePath("out"), in},
                        180000);
  if (r.code != 0) ADD_FAILURE() << "soffice: " << r.err.toStdString();
  if (to == "csv") {
    // One file per sheet: in-Tally.csv, in-Summary.csv ...
    const QStringList files = QDir(dir.filePath("out")).entryList({"*.csv"}, QDir::Files, QDir::Name);
    QByteArray first;
    for (const QString& f : files) {
      if (f.contains("Tally")) first = readFile(dir.filePath("out/" + f));
      else if (second) *second = readFile(dir.filePath("out/" + f));
    }
    // With no sheet file named after Tally, the first file by name stands in for it.
    if (first.isEmpty() && !files.isEmpty()) first = readFile(dir.filePath("out/" + files.first()));
    return first;
  }
  return readFile(dir.filePath("out/in." + to));
}

// Builds the common sheets with libxlsxwriter, plus a cell comment and a chart. Unlike openpyxl it
// can store a result beside each formula, so this input already carries numbers that go stale once
// rows are inserted.
QByteArray xlsxwriterFixture() {
  QTemporaryDir dir;
  const QByteArray path = dir.filePath("w.xlsx").toUtf8();
  lxw_workbook* wb = workbook_new(path.constData());
  lxw_worksheet* ws = workbook_add_worksheet(wb, "Tally");
  lxw_worksheet* sum = workbook_add_worksheet(wb, "Summary");
  worksheet_write_string(ws, 0, 0, "Joint", nullptr);
  worksheet_write_string(ws, 0, 1, "Length", nullptr);
  worksheet_write_string(ws, 0, 2, "Depth", nullptr);
  double total = 0;
  for (int n = 1; n <= 10; ++n) {
    worksheet_write_number(ws, n, 0, n, nullptr);
    worksheet_write_number(ws, n, 1, n * 1.5, nullptr);
    total += n * 1.5;
    // The library counts rows and columns from zero, so index n is sheet row n + 1. For n = 2 the
    // formula goes into C3 as "=C2+B3", with 1.5 + 3 = 4.5 stored as its result.
    const std::string f = n == 1 ? "=B2" : "=C" + std::to_string(n) + "+B" + std::to_string(n + 1);
    worksheet_write_formula_num(ws, n, 2, f.c_str(), nullptr, total);
  }
  worksheet_merge_range(ws, 12, 0, 12, 2, "Total", nullptr);
  lxw_data_validation dv{};
  dv.validate = LXW_VALIDATION_TYPE_DECIMAL;
  dv.criteria = LXW_VALIDATION_CRITERIA_BETWEEN;
  dv.minimum_number = 0;
  dv.maximum_number = 50;
  // Zero-based and inclusive: rows 1 to 10 of column 1 are B2:B11.
  worksheet_data_validation_range(ws, 1, 1, 10, 1, &dv);
  lxw_conditional_format cf{};
  cf.type = LXW_CONDITIONAL_TYPE_CELL;
  cf.criteria = LXW_CONDITIONAL_CRITERIA_GREATER_THAN;
  cf.value = 50;
  worksheet_conditional_format_range(ws, 1, 2, 10, 2, &cf);
  worksheet_write_comment(ws, 2, 4, "checked by the driller");  // E3
  lxw_chart* chart = workbook_add_chart(wb, LXW_CHART_LINE);
  chart_add_series(chart, nullptr, "=Tally!$B$2:$B$11");
  worksheet_insert_chart(ws, 2, 6, chart);  // G3
  // By now total is 1.5 x 55 = 82.5, which is both the sum of the lengths and the last running
  // total, so it serves for A1 and A2 alike.
  worksheet_write_formula_num(sum, 0, 0, "=SUM(Tally!B2:B11)", nullptr, total);
  worksheet_write_formula_num(sum, 1, 0, "=Tally!C11", nullptr, total);
  workbook_define_name(wb, "Lengths", "=Tally!$B$2:$B$11");
  // Closing is what writes the file, and it also frees the workbook with its sheets and chart. The
  // read must come after it, and none of those pointers may be used again.
  workbook_close(wb);
  return readFile(QString::fromUtf8(path));
}

// The edits every fixture gets, and what they must give.
const char* kEdits = R"J([
  {"op":"set_cell","cell":"E1","value":"=SUM(B2:B11)"},
  {"op":"insert_rows","row":5,"columns":{"B":[2,3]}},
  {"op":"delete_rows","row":14},
  {"op":"append_row","values":["end",1]},
  {"op":"rename_sheet","sheet":"Summary","new_name":"Sum 2024"}
])J";

// The name is compared in the tests to choose which tools are required, and it also becomes the
// test's suffix, so it must be unique and made of letters, digits or underscores. The maker is a
// function pointer so that a fixture is built inside the test, after the skips. excelParts turns
// on the checks for parts such as tables, threaded comments and pivot caches.
struct Fixture {
  const char* name;
  QByteArray (*make)();
  bool excelParts;
};

// If the script fails or prints no valid JSON, the object is empty, and the caller's lookups then
// yield empty strings that do not match.
QJsonObject dump(const QByteArray& xlsx) {
  QTemporaryDir dir;
  const QString path = writeFile(dir, "d.xlsx", xlsx);
  const Ran r = runTool(kCheckPython, {"-c", kDumpScript, path});
  EXPECT_EQ(r.code, 0) << r.err.toStdString();
  return QJsonDocument::fromJson(r.out).object();
}

class XlsxPatchChecked : public ::testing::TestWithParam<Fixture> {};

TEST_P(XlsxPatchChecked, OtherProgramsReadThePatchedWorkbook) {
  const Fixture fx = GetParam();
  if (!hasOpenpyxl()) GTEST_SKIP() << "Debian's python3 with openpyxl is missing";
  if (std::string(fx.name) == "libreoffice" && !hasSoffice()) GTEST_SKIP() << "LibreOffice is missing";
  const QByteArray input = fx.make();
  ASSERT_FALSE(input.isEmpty());
  // The edits apply in order, each to the result of the one before. Inserting two rows at 5 moves
  // the last joint from row 11 to 13, the blank row 12 to 14 and "Total" from 13 to 15. Deleting
  // row 14 removes that blank row and brings "Total" back to 14, so the appended row lands on 15.
  const auto r = XlsxPatch::apply(input, Json::parse(kEdits));
  ASSERT_TRUE(r.failed.isEmpty()) << r.failed.join("\n").toStdString();
  EXPECT_TRUE(r.done.contains("numbered column A again from the top")) << r.done.join("\n").toStdString();

  // The package: no calculation chain, calculation on load, every part readable.
  const auto out = unzip(r.output);
  EXPECT_FALSE(out.count("xl/calcChain.xml"));
  // The chain lists formula cells by address, which moved rows would make stale. Its content type
  // has to go with it, or the package would declare a part it does not hold.
  EXPECT_FALSE(out.at("[Content_Types].xml").contains("calcChain"));
  EXPECT_TRUE(out.at("xl/workbook.xml").contains("fullCalcOnLoad=\"1\"")) << fx.name;
  EXPECT_EQ(LocalPackageCheck().problems(r.output), QStringList()) << fx.name;
  if (QFileInfo::exists("/usr/bin/xmllint")) {
    EXPECT_EQ(xmllintProblems(r.output), QStringList()) << fx.name;
  }

  // openpyxl reads the moved formulas, merges, names and rules.
  const QJsonObject d = dump(r.output);
  const QJsonObject tally = d["sheets"].toObject()["Tally"].toObject();
  const QJsonObject cells = tally["cells"].toObject();
  // E1 was written as B2:B11 before the insert, so this shows that a formula added by one edit is
  // adjusted by the next.
  EXPECT_EQ(cells["E1"].toString(), "=SUM(B2:B13)");
  EXPECT_EQ(cells["B5"].toString(), "2");
  // The insert gave values for column B alone. The running total in C5 and C6 has to be filled in
  // from the neighbouring rows, and the old C11 must still chain to the row above it in its new
  // place.
  EXPECT_EQ(cells["C5"].toString(), "=C4+B5");
  EXPECT_EQ(cells["C6"].toString(), "=C5+B6");
  EXPECT_EQ(cells["C13"].toString(), "=C12+B13");
  EXPECT_EQ(cells["A14"].toString(), "Total");
  EXPECT_EQ(cells["A15"].toString(), "end");
  EXPECT_EQ(tally["merges"].toArray(), QJsonArray({"A14:C14"}));
  EXPECT_EQ(tally["validations"].toArray(), QJsonArray({"B2:B13"}));
  EXPECT_TRUE(tally["formats"].toArray().contains("C2:C13")) << fx.name;
  const QJsonObject sum = d["sheets"].toObject()["Sum 2024"].toObject()["cells"].toObject();
  EXPECT_EQ(sum["A1"].toString(), "=SUM(Tally!B2:B13)");
  EXPECT_EQ(sum["A2"].toString(), "=Tally!C13");
  EXPECT_EQ(d["names"].toObject()["Lengths"].toString(), "Tally!$B$2:$B$13");
  if (fx.excelParts) {
    EXPECT_EQ(tally["tables"].toObject()["Pipes"].toString(), "A1:C13");
    EXPECT_TRUE(out.at("xl/charts/chart1.xml").contains("<c:f>Tally!$B$2:$B$13</c:f>"));
    // Rows in the drawing markup count from zero, so Row 13 is sheet row 14 and agrees with the
    // E14 in both comment parts below.
    EXPECT_TRUE(out.at("xl/drawings/vmlDrawing1.vml")
                    .contains("<x:Anchor>5, 15, 13, 10, 7, 15, 16, 4</x:Anchor><x:Row>13</x:Row>"));
    EXPECT_TRUE(out.at("xl/comments1.xml").contains("ref=\"E14\""));
    EXPECT_TRUE(out.at("xl/threadedComments/threadedComment1.xml").contains("ref=\"E14\""));
    EXPECT_TRUE(out.at("xl/worksheets/sheet1.xml").contains("<xm:sqref>B2:B13</xm:sqref>"));
    EXPECT_TRUE(out.at("xl/worksheets/sheet1.xml").contains("<brk id=\"13\""));
    EXPECT_TRUE(out.at("xl/workbook.xml").contains(">Tally!$A$1:$C$13<"));
    EXPECT_TRUE(out.at("xl/drawings/drawing1.xml").contains("<xdr:row>11</xdr:row>"));
    EXPECT_TRUE(out.at("xl/drawings/drawing1.xml").contains("<xdr:row>16</xdr:row>"));
    // Untouched parts are the bytes they were.
    auto in = unzip(input);
    // at() throws if the part is gone from the output, so a lost part fails the test as surely as
    // a changed one.
    for (const char* same : {"xl/styles.xml", "xl/sharedStrings.xml", "xl/worksheets/sheet3.xml",
                             "xl/pivotCache/pivotCacheDefinition1.xml", "xl/drawings/_rels/drawing1.xml.rels",
                             "xl/worksheets/_rels/sheet1.xml.rels", "_rels/.rels"})
      EXPECT_EQ(out.at(same), in[same]) << same;
  }

  // LibreOffice opens it, and its CSV (no recalculation) shows the stored values.
  if (hasSoffice()) {
    QByteArray summary;
    const QByteArray csv = sofficeConvert(r.output, "csv", &summary);
    const QList<QByteArray> lines = csv.split('\n');
    // Fifteen rows are expected: the header, twelve joints, "Total" and "end". The assert also
    // guards the indexing below.
    ASSERT_GE(lines.size(), 15) << csv.toStdString();
    // The lengths added up to 82.5, and the inserted 2 and 3 make 87.5. The empty field is D1.
    EXPECT_EQ(lines[0].trimmed(), "Joint,Length,Depth,,87.5") << fx.name;
    EXPECT_TRUE(lines[12].startsWith("12,15,87.5")) << lines[12].toStdString();
    // Line index 4 is sheet row 5, the first inserted row: joint 4 after renumbering, length 2,
    // and depth 1.5 + 3 + 4.5 + 2 = 11.
    EXPECT_TRUE(lines[4].startsWith("4,2,11")) << lines[4].toStdString();
    if (fx.excelParts) {
      EXPECT_EQ(lines[1].split(',').value(3), "42");  // not worked out here, and not recalculated there
    }
  }
}

TEST_P(XlsxPatchChecked, ARefusedEditLeavesEveryPartAsItWas) {
  const Fixture fx = GetParam();
  if (std::string(fx.name) == "libreoffice" && !hasSoffice()) GTEST_SKIP() << "LibreOffice is missing";
  // The libreoffice fixture is itself converted from the openpyxl workbook, so it needs both
  // programs. The other two fixtures run here without openpyxl, because this test never calls
  // dump().
  if ((std::string(fx.name) == "openpyxl" || std::string(fx.name) == "libreoffice") && !hasOpenpyxl())
    GTEST_SKIP() << "Debian's python3 with openpyxl is missing";
  const QByteArray input = fx.make();
  // Row 11 holds what Summary!A2 reads: the delete is refused.
  const auto r = XlsxPatch::apply(input, Json::parse(R"([{"op":"delete_rows","row":11}])"));
  ASSERT_EQ(r.failed.size(), 1);
  EXPECT_TRUE(r.failed[0].startsWith("delete_rows: deleting row 11 of \"Tally\" would break: "))
      << r.failed[0].toStdString();
  auto in = unzip(input);
  for (const auto& [name, content] : unzip(r.output)) {
    // These three parts may differ even when the edit is refused: they hold the
    // calculation-on-load flag and the entries that refer to the calculation chain.
    if (name == "xl/workbook.xml" || name == "[Content_Types].xml" || name == "xl/_rels/workbook.xml.rels") continue;
    // A part that exists only in the output compares against an empty entry, so an added part with
    // any content is reported.
    EXPECT_EQ(content, in[name]) << fx.name << " " << name.toStdString();
  }
}

// The same workbook as openpyxlFixture(), but saved again by LibreOffice, so the patch meets the
// same sheets in another program's XML.
QByteArray libreofficeFixture() { return sofficeConvert(openpyxlFixture(), "xlsx"); }

// The last argument names each run after its fixture, so a failure shows which program's workbook
// caused it.
INSTANTIATE_TEST_SUITE_P(Fixtures, XlsxPatchChecked,
                         ::testing::Values(Fixture{"hand", handFixture, true},
                                           Fixture{"openpyxl", openpyxlFixture, false},
                                           Fixture{"libreoffice", libreofficeFixture, false},
                                           Fixture{"libxlsxwriter", xlsxwriterFixture, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
