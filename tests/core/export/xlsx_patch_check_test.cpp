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

#include "xlsx_patch_fixture.h"

using namespace xfx;

namespace {

const char* kPython = "/usr/bin/python3";  // Debian's own, with its openpyxl

struct Ran {
  int code = -1;
  QByteArray out, err;
};

Ran runTool(const QString& program, const QStringList& args, int timeoutMs = 120000) {
  QProcess p;
  p.start(program, args);
  Ran r;
  if (!p.waitForStarted(10000)) return r;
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
  static const bool ok = QFileInfo::exists(kPython) && runTool(kPython, {"-c", "import openpyxl"}).code == 0;
  return ok;
}
bool hasSoffice() {
  static const bool ok = QFileInfo::exists("/usr/bin/soffice");
  return ok;
}

QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
  const QString path = dir.filePath(name);
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  f.write(bytes);
  return path;
}

QByteArray readFile(const QString& path) {
  QFile f(path);
  f.open(QIODevice::ReadOnly);
  return f.readAll();
}

// ---------------------------------------------------------------- the package check

// The delivery gate's package rules as the test applies them: parts that parse, internal
// relationship targets that exist, a content type for every part. The app's own gate
// replaces this once it lands (its resolve() takes the place of resolveTarget()).
class PackageCheck {
 public:
  virtual ~PackageCheck() = default;
  virtual QStringList problems(const QByteArray& package) const = 0;
};

class LocalPackageCheck : public PackageCheck {
 public:
  static QString resolveTarget(const QString& folder, const QString& target) {
    const QString t = QString::fromUtf8(QByteArray::fromPercentEncoding(target.section('#', 0, 0).toUtf8()));
    QStringList kept;
    for (const QString& seg : (t.startsWith('/') ? t.mid(1) : folder + t).split('/')) {
      if (seg.isEmpty() || seg == ".") continue;
      if (seg == "..") {
        if (!kept.isEmpty()) kept.removeLast();
      } else {
        kept << seg;
      }
    }
    return kept.join('/');
  }

  QStringList problems(const QByteArray& package) const override {
    QStringList out;
    const auto parts = unzip(package);
    Doc types(parts.count("[Content_Types].xml") ? parts.at("[Content_Types].xml") : QByteArray());
    QSet<QString> defaults, overrides;
    for (auto n : types.doc.select_nodes("//*[local-name()='Default']")) defaults << QString(n.node().attribute("Extension").value()).toLower();
    for (auto n : types.doc.select_nodes("//*[local-name()='Override']")) overrides << QString(n.node().attribute("PartName").value()).mid(1);
    for (const auto& [name, content] : parts) {
      if (name == "[Content_Types].xml") continue;
      if (!overrides.contains(name) && !defaults.contains(QFileInfo(name).suffix().toLower())) out << name + ": no content type";
      if (name.endsWith(".xml") || name.endsWith(".rels")) {
        pugi::xml_document d;
        if (!d.load_buffer(content.constData(), content.size())) out << name + ": does not parse";
      }
      if (!name.endsWith(".rels")) continue;
      const QString owner = QString(name).remove("_rels/").chopped(5);
      const QString folder = owner.left(owner.lastIndexOf('/') + 1);
      Doc rels(content);
      for (auto n : rels.doc.select_nodes("//*[local-name()='Relationship']")) {
        if (QString(n.node().attribute("TargetMode").value()) == "External") continue;
        const QString target = resolveTarget(folder, n.node().attribute("Target").value());
        if (!parts.count(target)) out << name + ": missing target " + target;
      }
    }
    for (const QString& o : overrides)
      if (!parts.count(o)) out << "[Content_Types].xml: override for a missing part " + o;
    return out;
  }
};

QStringList xmllintProblems(const QByteArray& package) {
  QStringList out;
  QTemporaryDir dir;
  int i = 0;
  for (const auto& [name, content] : unzip(package)) {
    if (!name.endsWith(".xml") && !name.endsWith(".rels") && !name.endsWith(".vml")) continue;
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

QByteArray openpyxlFixture() {
  QTemporaryDir dir;
  const QString path = dir.filePath("fixture.xlsx");
  const Ran r = runTool(kPython, {"-c", kOpenpyxlScript, path});
  if (r.code != 0) ADD_FAILURE() << r.err.toStdString();
  return readFile(path);
}

QByteArray sofficeConvert(const QByteArray& bytes, const QString& to, QByteArray* second = nullptr) {
  QTemporaryDir dir;
  // A profile of its own, set never to recalculate on load: the CSV shows the stored values.
  QDir().mkpath(dir.filePath("profile/user"));
  writeFile(dir, "profile/user/registrymodifications.xcu",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" "
            "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
            "<item oor:path=\"/org.openoffice.Office.Calc/Formula/Load\"><prop oor:name=\"OOXMLRecalcMode\" oor:op=\"fuse\"><value>1</value></prop></item>"
            "</oor:items>");
  const QString in = writeFile(dir, "in.xlsx", bytes);
  QDir().mkpath(dir.filePath("out"));
  const QString filter = to == "csv" ? QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1") : to;
  const Ran r = runTool("/usr/bin/soffice", {"-env:UserInstallation=file://" + dir.filePath("profile"), "--headless",
                                             "--convert-to", filter, "--outdir", dir.filePath("out"), in},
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
    if (first.isEmpty() && !files.isEmpty()) first = readFile(dir.filePath("out/" + files.first()));
    return first;
  }
  return readFile(dir.filePath("out/in." + to));
}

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
    const std::string f = n == 1 ? "=B2" : "=C" + std::to_string(n) + "+B" + std::to_string(n + 1);
    worksheet_write_formula_num(ws, n, 2, f.c_str(), nullptr, total);
  }
  worksheet_merge_range(ws, 12, 0, 12, 2, "Total", nullptr);
  lxw_data_validation dv{};
  dv.validate = LXW_VALIDATION_TYPE_DECIMAL;
  dv.criteria = LXW_VALIDATION_CRITERIA_BETWEEN;
  dv.minimum_number = 0;
  dv.maximum_number = 50;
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
  worksheet_write_formula_num(sum, 0, 0, "=SUM(Tally!B2:B11)", nullptr, total);
  worksheet_write_formula_num(sum, 1, 0, "=Tally!C11", nullptr, total);
  workbook_define_name(wb, "Lengths", "=Tally!$B$2:$B$11");
  workbook_close(wb);
  return readFile(QString::fromUtf8(path));
}

// Parts that only Excel writes, by hand: shared formulas, threaded comments and their note,
// a table, drawing anchors of both kinds, a chart, x14 rules, row breaks, a filter range and
// a pivot cache over another sheet.
QByteArray handFixture() {
  QString rows = "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c><c r=\"C1\" t=\"s\"><v>2</v></c></row>";
  double total = 0;
  for (int n = 1; n <= 10; ++n) {
    total += n * 1.5;
    const int r = n + 1;
    QString f = n == 1 ? "<f>B2</f>" : n == 2 ? "<f t=\"shared\" ref=\"C3:C11\" si=\"0\">C2+B3</f>" : "<f t=\"shared\" si=\"0\"/>";
    rows += QString("<row r=\"%1\"><c r=\"A%1\"><v>%2</v></c><c r=\"B%1\"><v>%3</v></c><c r=\"C%1\">%4<v>%5</v></c>%6</row>")
                .arg(r).arg(n).arg(n * 1.5).arg(f).arg(total)
                .arg(r == 2 ? QString("<c r=\"D2\"><f>LEN(\"abc\")</f><v>42</v></c>") : QString());
  }
  rows += "<row r=\"13\"><c r=\"A13\" t=\"s\"><v>3</v></c></row>";
  const QString tally =
      "<dimension ref=\"A1:D13\"/>" + rowsXml(rows) +
      "<autoFilter ref=\"A1:C11\"/><mergeCells count=\"1\"><mergeCell ref=\"A13:C13\"/></mergeCells>"
      "<conditionalFormatting sqref=\"C2:C11\"><cfRule type=\"cellIs\" dxfId=\"0\" priority=\"1\" operator=\"greaterThan\"><formula>50</formula></cfRule></conditionalFormatting>"
      "<dataValidations count=\"1\"><dataValidation type=\"decimal\" allowBlank=\"1\" sqref=\"B2:B11\"><formula1>0</formula1><formula2>50</formula2></dataValidation></dataValidations>"
      "<rowBreaks count=\"1\" manualBreakCount=\"1\"><brk id=\"11\" max=\"16383\" man=\"1\"/></rowBreaks>"
      "<drawing r:id=\"rId1\"/><legacyDrawing r:id=\"rId3\"/><tableParts count=\"1\"><tablePart r:id=\"rId2\"/></tableParts>"
      "<extLst><ext uri=\"{78C0D931-6437-407d-A8EE-F0AAD7539E65}\" xmlns:x14=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/main\">"
      "<x14:conditionalFormattings><x14:conditionalFormatting xmlns:xm=\"http://schemas.microsoft.com/office/excel/2006/main\">"
      "<x14:cfRule type=\"expression\" priority=\"2\" id=\"{00000000-0000-0000-0000-000000000001}\"><xm:f>$B2&gt;10</xm:f></x14:cfRule>"
      "<xm:sqref>B2:B11</xm:sqref></x14:conditionalFormatting></x14:conditionalFormattings></ext></extLst>";
  Book b = book({{"Tally", tally},
                 {"Summary", rowsXml(QString("<row r=\"1\"><c r=\"A1\"><f>SUM(Tally!B2:B11)</f><v>%1</v></c></row>"
                                             "<row r=\"2\"><c r=\"A2\"><f>Tally!C11</f><v>%1</v></c></row>").arg(total))},
                 {"Pivot data", rowsXml("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>")}},
                "<definedNames><definedName name=\"_xlnm._FilterDatabase\" localSheetId=\"0\" hidden=\"1\">Tally!$A$1:$C$11</definedName>"
                "<definedName name=\"Lengths\">Tally!$B$2:$B$11</definedName></definedNames><calcPr calcId=\"191029\"/>",
                {"Joint", "Length", "Depth", "Total"});
  const char* xdr = "http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing";
  const char* a = "http://schemas.openxmlformats.org/drawingml/2006/main";
  b.add("xl/worksheets/_rels/sheet1.xml.rels",
        QString::fromLatin1(kDecl) + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/drawing\" Target=\"../drawings/drawing1.xml\"/>"
        "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/table\" Target=\"../tables/table1.xml\"/>"
        "<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/vmlDrawing\" Target=\"../drawings/vmlDrawing1.vml\"/>"
        "<Relationship Id=\"rId4\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/comments\" Target=\"../comments1.xml\"/>"
        "<Relationship Id=\"rId5\" Type=\"http://schemas.microsoft.com/office/2017/10/relationships/threadedComment\" Target=\"../threadedComments/threadedComment1.xml\"/>"
        "</Relationships>");
  b.add("xl/drawings/drawing1.xml",
        QString::fromLatin1(kDecl) + "<xdr:wsDr xmlns:xdr=\"" + xdr + "\" xmlns:a=\"" + a + "\">"
        "<xdr:twoCellAnchor><xdr:from><xdr:col>5</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>2</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:from>"
        "<xdr:to><xdr:col>9</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>9</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:to>"
        "<xdr:graphicFrame macro=\"\"><xdr:nvGraphicFramePr><xdr:cNvPr id=\"2\" name=\"Depth chart\"/><xdr:cNvGraphicFramePr/></xdr:nvGraphicFramePr>"
        "<xdr:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"0\" cy=\"0\"/></xdr:xfrm><a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/chart\">"
        "<c:chart xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" xmlns:r=\"" + kRel + "\" r:id=\"rId1\"/></a:graphicData></a:graphic></xdr:graphicFrame><xdr:clientData/></xdr:twoCellAnchor>"
        "<xdr:oneCellAnchor><xdr:from><xdr:col>5</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>15</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:from><xdr:ext cx=\"100\" cy=\"100\"/>"
        "<xdr:sp macro=\"\" textlink=\"\"><xdr:nvSpPr><xdr:cNvPr id=\"3\" name=\"Mark\"/><xdr:cNvSpPr/></xdr:nvSpPr><xdr:spPr/></xdr:sp><xdr:clientData/></xdr:oneCellAnchor></xdr:wsDr>");
  b.add("xl/drawings/_rels/drawing1.xml.rels",
        QString::fromLatin1(kDecl) + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/chart\" Target=\"../charts/chart1.xml\"/></Relationships>");
  b.add("xl/charts/chart1.xml",
        QString::fromLatin1(kDecl) + "<c:chartSpace xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" xmlns:a=\"" + a +
        "\"><c:chart><c:plotArea><c:lineChart><c:grouping val=\"standard\"/><c:ser><c:idx val=\"0\"/><c:order val=\"0\"/>"
        "<c:val><c:numRef><c:f>Tally!$B$2:$B$11</c:f></c:numRef></c:val></c:ser><c:axId val=\"1\"/><c:axId val=\"2\"/></c:lineChart>"
        "<c:catAx><c:axId val=\"1\"/><c:scaling/><c:delete val=\"0\"/><c:axPos val=\"b\"/><c:crossAx val=\"2\"/></c:catAx>"
        "<c:valAx><c:axId val=\"2\"/><c:scaling/><c:delete val=\"0\"/><c:axPos val=\"l\"/><c:crossAx val=\"1\"/></c:valAx></c:plotArea></c:chart></c:chartSpace>");
  b.add("xl/tables/table1.xml",
        QString::fromLatin1(kDecl) + "<table xmlns=\"" + kMain + "\" id=\"1\" name=\"Pipes\" displayName=\"Pipes\" ref=\"A1:C11\" headerRowCount=\"1\">"
        "<tableColumns count=\"3\"><tableColumn id=\"1\" name=\"Joint\"/><tableColumn id=\"2\" name=\"Length\"/><tableColumn id=\"3\" name=\"Depth\"/></tableColumns>"
        "<tableStyleInfo name=\"TableStyleMedium2\" showFirstColumn=\"0\" showLastColumn=\"0\" showRowStripes=\"1\" showColumnStripes=\"0\"/></table>");
  b.add("xl/drawings/vmlDrawing1.vml",
        "<xml xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\" xmlns:x=\"urn:schemas-microsoft-com:office:excel\">"
        "<v:shape id=\"_x0000_s1025\" type=\"#_x0000_t202\" style=\"position:absolute;visibility:hidden\"><x:ClientData ObjectType=\"Note\">"
        "<x:Anchor>5, 15, 11, 10, 7, 15, 15, 4</x:Anchor><x:Row>12</x:Row><x:Column>4</x:Column></x:ClientData></v:shape></xml>");
  b.add("xl/comments1.xml", QString::fromLatin1(kDecl) + "<comments xmlns=\"" + kMain +
                                "\"><authors><author>tc={1}</author></authors><commentList><comment ref=\"E13\" authorId=\"0\"><text><t>checked</t></text></comment></commentList></comments>");
  b.add("xl/threadedComments/threadedComment1.xml",
        QString::fromLatin1(kDecl) + "<ThreadedComments xmlns=\"http://schemas.microsoft.com/office/spreadsheetml/2018/threadedcomments\">"
        "<threadedComment ref=\"E13\" dT=\"2024-01-01T00:00:00.00\" personId=\"{1}\" id=\"{1}\"><text>checked</text></threadedComment></ThreadedComments>");
  b.add("xl/pivotCache/pivotCacheDefinition1.xml",
        QString::fromLatin1(kDecl) + "<pivotCacheDefinition xmlns=\"" + kMain + "\" recordCount=\"0\"><cacheSource type=\"worksheet\">"
        "<worksheetSource ref=\"A1:A1\" sheet=\"Pivot data\"/></cacheSource><cacheFields count=\"1\"><cacheField name=\"a\" numFmtId=\"0\"/></cacheFields></pivotCacheDefinition>");
  b.add("xl/calcChain.xml", QString::fromLatin1(kDecl) + "<calcChain xmlns=\"" + kMain + "\"><c r=\"C2\" i=\"1\"/></calcChain>");
  QByteArray& types = b.part("[Content_Types].xml");
  types.replace("</Types>",
                "<Override PartName=\"/xl/drawings/drawing1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.drawing+xml\"/>"
                "<Override PartName=\"/xl/charts/chart1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.drawingml.chart+xml\"/>"
                "<Override PartName=\"/xl/tables/table1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.table+xml\"/>"
                "<Override PartName=\"/xl/comments1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.comments+xml\"/>"
                "<Override PartName=\"/xl/threadedComments/threadedComment1.xml\" ContentType=\"application/vnd.ms-excel.threadedcomments+xml\"/>"
                "<Override PartName=\"/xl/pivotCache/pivotCacheDefinition1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.pivotCacheDefinition+xml\"/>"
                "<Override PartName=\"/xl/calcChain.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.calcChain+xml\"/></Types>");
  b.part("xl/_rels/workbook.xml.rels")
      .replace("</Relationships>", "<Relationship Id=\"rId90\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/calcChain\" Target=\"calcChain.xml\"/></Relationships>");
  b.part("xl/styles.xml").replace("</styleSheet>", "<dxfs count=\"1\"><dxf><fill><patternFill><bgColor rgb=\"FFFFFF00\"/></patternFill></fill></dxf></dxfs></styleSheet>");
  return b.zip();
}

// The edits every fixture gets, and what they must give.
const char* kEdits = R"J([
  {"op":"set_cell","cell":"E1","value":"=SUM(B2:B11)"},
  {"op":"insert_rows","row":5,"columns":{"B":[2,3]}},
  {"op":"delete_rows","row":14},
  {"op":"append_row","values":["end",1]},
  {"op":"rename_sheet","sheet":"Summary","new_name":"Sum 2024"}
])J";

struct Fixture {
  const char* name;
  QByteArray (*make)();
  bool excelParts;
};

QJsonObject dump(const QByteArray& xlsx) {
  QTemporaryDir dir;
  const QString path = writeFile(dir, "d.xlsx", xlsx);
  const Ran r = runTool(kPython, {"-c", kDumpScript, path});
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
  const auto r = XlsxPatch::apply(input, Json::parse(kEdits));
  ASSERT_TRUE(r.failed.isEmpty()) << r.failed.join("\n").toStdString();
  EXPECT_TRUE(r.done.contains("numbered column A again from the top")) << r.done.join("\n").toStdString();

  // The package: no calculation chain, calculation on load, every part readable.
  const auto out = unzip(r.output);
  EXPECT_FALSE(out.count("xl/calcChain.xml"));
  EXPECT_FALSE(out.at("[Content_Types].xml").contains("calcChain"));
  EXPECT_TRUE(out.at("xl/workbook.xml").contains("fullCalcOnLoad=\"1\"")) << fx.name;
  EXPECT_EQ(LocalPackageCheck().problems(r.output), QStringList()) << fx.name;
  if (QFileInfo::exists("/usr/bin/xmllint")) EXPECT_EQ(xmllintProblems(r.output), QStringList()) << fx.name;

  // openpyxl reads the moved formulas, merges, names and rules.
  const QJsonObject d = dump(r.output);
  const QJsonObject tally = d["sheets"].toObject()["Tally"].toObject();
  const QJsonObject cells = tally["cells"].toObject();
  EXPECT_EQ(cells["E1"].toString(), "=SUM(B2:B13)");
  EXPECT_EQ(cells["B5"].toString(), "2");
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
    EXPECT_TRUE(out.at("xl/drawings/vmlDrawing1.vml").contains("<x:Anchor>5, 15, 13, 10, 7, 15, 16, 4</x:Anchor><x:Row>13</x:Row>"));
    EXPECT_TRUE(out.at("xl/comments1.xml").contains("ref=\"E14\""));
    EXPECT_TRUE(out.at("xl/threadedComments/threadedComment1.xml").contains("ref=\"E14\""));
    EXPECT_TRUE(out.at("xl/worksheets/sheet1.xml").contains("<xm:sqref>B2:B13</xm:sqref>"));
    EXPECT_TRUE(out.at("xl/worksheets/sheet1.xml").contains("<brk id=\"13\""));
    EXPECT_TRUE(out.at("xl/workbook.xml").contains(">Tally!$A$1:$C$13<"));
    EXPECT_TRUE(out.at("xl/drawings/drawing1.xml").contains("<xdr:row>11</xdr:row>"));
    EXPECT_TRUE(out.at("xl/drawings/drawing1.xml").contains("<xdr:row>16</xdr:row>"));
    // Untouched parts are the bytes they were.
    auto in = unzip(input);
    for (const char* same : {"xl/styles.xml", "xl/sharedStrings.xml", "xl/worksheets/sheet3.xml", "xl/pivotCache/pivotCacheDefinition1.xml",
                             "xl/drawings/_rels/drawing1.xml.rels", "xl/worksheets/_rels/sheet1.xml.rels", "_rels/.rels"})
      EXPECT_EQ(out.at(same), in[same]) << same;
  }

  // LibreOffice opens it, and its CSV (no recalculation) shows the stored values.
  if (hasSoffice()) {
    QByteArray summary;
    const QByteArray csv = sofficeConvert(r.output, "csv", &summary);
    const QList<QByteArray> lines = csv.split('\n');
    ASSERT_GE(lines.size(), 15) << csv.toStdString();
    EXPECT_EQ(lines[0].trimmed(), "Joint,Length,Depth,,87.5") << fx.name;
    EXPECT_TRUE(lines[12].startsWith("12,15,87.5")) << lines[12].toStdString();
    EXPECT_TRUE(lines[4].startsWith("4,2,11")) << lines[4].toStdString();
    if (fx.excelParts) EXPECT_EQ(lines[1].split(',').value(3), "42");  // not worked out here, and not recalculated there
  }
}

TEST_P(XlsxPatchChecked, ARefusedEditLeavesEveryPartAsItWas) {
  const Fixture fx = GetParam();
  if (std::string(fx.name) == "libreoffice" && !hasSoffice()) GTEST_SKIP() << "LibreOffice is missing";
  if ((std::string(fx.name) == "openpyxl" || std::string(fx.name) == "libreoffice") && !hasOpenpyxl())
    GTEST_SKIP() << "Debian's python3 with openpyxl is missing";
  const QByteArray input = fx.make();
  // Row 11 holds what Summary!A2 reads: the delete is refused.
  const auto r = XlsxPatch::apply(input, Json::parse(R"([{"op":"delete_rows","row":11}])"));
  ASSERT_EQ(r.failed.size(), 1);
  EXPECT_TRUE(r.failed[0].startsWith("delete_rows: deleting row 11 of \"Tally\" would break: ")) << r.failed[0].toStdString();
  auto in = unzip(input);
  for (const auto& [name, content] : unzip(r.output)) {
    if (name == "xl/workbook.xml" || name == "[Content_Types].xml" || name == "xl/_rels/workbook.xml.rels") continue;
    EXPECT_EQ(content, in[name]) << fx.name << " " << name.toStdString();
  }
}

QByteArray libreofficeFixture() { return sofficeConvert(openpyxlFixture(), "xlsx"); }

INSTANTIATE_TEST_SUITE_P(Fixtures, XlsxPatchChecked,
                         ::testing::Values(Fixture{"hand", handFixture, true}, Fixture{"openpyxl", openpyxlFixture, false},
                                           Fixture{"libreoffice", libreofficeFixture, false},
                                           Fixture{"libxlsxwriter", xlsxwriterFixture, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
