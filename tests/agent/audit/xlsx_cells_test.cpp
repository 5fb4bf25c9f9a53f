#include "agent/audit/xlsx_cells.h"

#include "core/files/office_archive.h"

#include "packages.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QFile>

#include <gtest/gtest.h>
#include "support/processor_time.h"

#include <algorithm>
#include <malloc.h>

namespace {

QByteArray oneSheet(const QByteArray& rows, const QByteArray& strings = {}) {
  return workbookOf({{"Sheet1", sheetXml(rows)}}, strings);
}

// The bytes allocated and not yet freed, in the heap and in blocks of their own.
size_t heapInUse() {
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

// What is held now beyond `before`; the heap can end a little smaller than it began (a
// table freed by the read), which holds nothing.
size_t heldSince(size_t before) {
  const size_t now = heapInUse();
  return now > before ? now - before : 0;
}

}  // namespace

TEST(XlsxCells, ReadsValuesByTypeWithGapsKept) {
  const auto book = oneSheet(R"(<row r="1"><c r="A1"><v>5</v></c><c r="C1" t="s"><v>0</v></c></row>)"
                             R"(<row r="3"><c r="A3"><v>2.5</v></c></row>)",
                             sharedStringsXml({"x"}));
  const auto sheets = readXlsxCells(book, 5000);
  ASSERT_TRUE(sheets);
  ASSERT_EQ(sheets->size(), 1);
  const SheetCells& s = sheets->first();
  EXPECT_EQ(s.name, "Sheet1");
  EXPECT_EQ(s.cells.size(), 3);
  EXPECT_EQ(s.table(1000), (AuditTable{{qint64(5), AuditCell(), QString("x")}, {}, {2.5}}));
}

TEST(XlsxCells, CellTypes) {
  struct Case {
    const char* cell;
    AuditCell want;
  } cases[] = {
      {R"(<c r="A1" t="s"><v>7</v></c>)", {}},  // index past the 5 shared strings
      {R"(<c r="A1" t="s"><v>4</v></c>)", QString("e")},
      {R"(<c r="A1" t="b"><v>0</v></c>)", false},
      {R"(<c r="A1" t="b"><v>1</v></c>)", true},
      {R"(<c r="A1" t="n"><v>abc</v></c>)", {}},
      {R"(<c r="A1"><v>NaN</v></c>)", {}},
      {R"(<c r="A1"><v>1e999</v></c>)", {}},
      {R"(<c r="A1" t="e"><v>#REF!</v></c>)", QString("#REF!")},
      {R"(<c r="A1" t="str"><v>a &amp;lt; b</v></c>)", QString("a &lt; b")},
      {R"(<c r="A1" t="inlineStr"><is><r><t>12</t></r><r><t xml:space="preserve">.5</t></r></is></c>)",
       QString("12.5")},
      {R"(<c r="A1" t="inlineStr"><is><t>Ab</t><rPh sb="0" eb="1"><t>x</t></rPh></is></c>)", QString("Ab")},
      {R"(<c r="A1" t="inlineStr"><is><t></t></is></c>)", {}},
      {R"(<c r="A1"><v/></c>)", {}},
      {R"(<c r="A1"><v>3</c>)", {}},
  };
  for (const auto& c : cases) {
    const auto sheets = readXlsxCells(
        oneSheet(QByteArray("<row r=\"1\">") + c.cell + "</row>", sharedStringsXml({"a", "b", "c", "d", "e"})), 5000);
    ASSERT_TRUE(sheets) << c.cell;
    EXPECT_EQ(sheets->first().value(0, 0), c.want) << c.cell;
  }
}

TEST(XlsxCells, EntitiesAreUndoneOnceAmpLast) {
  const auto book = workbookOf({{"A&amp;lt;B", sheetXml(R"(<row r="1"><c r="A1" t="s"><v>0</v></c></row>)")}},
                               R"(<sst><si><t>x &amp;lt; y</t></si></sst>)");
  // The writer escapes the name once more; the sheet name read back is the text written.
  const auto sheets = readXlsxCells(book, 5000);
  ASSERT_TRUE(sheets);
  EXPECT_EQ(sheets->first().name, "A&amp;lt;B");
  EXPECT_EQ(sheets->first().value(0, 0), AuditCell(QString("x &lt; y")));
}

TEST(XlsxCells, SharedFormulasMoveToEachCell) {
  const auto sheets =
      readXlsxCells(oneSheet(R"(<row r="1"><c r="B1"><f t="shared" ref="B1:B3" si="0">A1*2</f><v>2</v></c></row>)"
                             R"(<row r="2"><c r="B2"><f t="shared" si="0"/><v>4</v></c></row>)"
                             R"(<row r="3"><c r="B3"><f t="shared" si="0"/></c></row>)"
                             R"(<row r="4"><c r="B4"><f t="shared" si="9"/><v>1</v></c></row>)"),
                    5000);
  ASSERT_TRUE(sheets);
  const auto& f = sheets->first().formulas;
  EXPECT_EQ(f.size(), 3u);  // the member of a group without a master has none
  EXPECT_EQ(f.at({0, 1}), "A1*2");
  EXPECT_EQ(f.at({1, 1}), "A2*2");
  EXPECT_EQ(f.at({2, 1}), "A3*2");
  EXPECT_TRUE(isEmptyCell(sheets->first().value(2, 1)));
}

TEST(XlsxCells, ShapesItDoesNotHandleGiveNoWorkbook) {
  const QByteArray rels = R"(<Relationships><Relationship Id="rId1" Target="worksheets/sheet1.xml"/></Relationships>)";
  const QByteArray good = sheetXml(R"(<row r="1"><c r="A1"><v>1</v></c></row>)");
  struct Case {
    const char* why;
    QByteArray bytes;
  } cases[] = {
      {"not a zip", "PK\x03\x04 nothing"},
      {"prefixed sheetData", {}},
      {"no relationships",
       zipOf({{"xl/workbook.xml", R"(<workbook><sheets><sheet name="S" r:id="rId1"/></sheets></workbook>)"},
              {"xl/worksheets/sheet1.xml", good}})},
      {"sheet without target",
       zipOf({{"xl/workbook.xml", R"(<workbook><sheets><sheet name="S" r:id="rId7"/></sheets></workbook>)"},
              {"xl/_rels/workbook.xml.rels", rels},
              {"xl/worksheets/sheet1.xml", good}})},
      {"sheet without name",
       zipOf({{"xl/workbook.xml", R"(<workbook><sheets><sheet r:id="rId1"/></sheets></workbook>)"},
              {"xl/_rels/workbook.xml.rels", rels},
              {"xl/worksheets/sheet1.xml", good}})},
      {"cell without r", oneSheet(R"(<row><c t="n"><v>1</v></c></row>)")},
      {"row not a number", oneSheet(R"(<row><c r="A1x"><v>1</v></c></row>)")},
      // Past XFD or past row 1,048,576: the index would overflow and the rows grow to billions.
      {"column past XFD", oneSheet(R"(<row><c r="XFE1"><v>1</v></c></row>)")},
      {"column letters repeated", oneSheet(R"(<row><c r="XFDXFDXFD1"><v>1</v></c></row>)")},
      {"row past the last", oneSheet(R"(<row><c r="A1048577"><v>1</v></c></row>)")},
      {"row too long", oneSheet(R"(<row><c r="A99999999999"><v>1</v></c></row>)")},
      {"row zero", oneSheet(R"(<row><c r="A0"><v>1</v></c></row>)")},
  };
  cases[1].bytes = workbookOf({{"S", R"(<x:worksheet xmlns:x="m"><x:sheetData><x:row/></x:sheetData></x:worksheet>)"}});
  for (const auto& c : cases) EXPECT_FALSE(readXlsxCells(c.bytes, 5000)) << c.why;
  // The last cell the format allows is read.
  const auto last = readXlsxCells(oneSheet(R"(<row><c r="XFD1"><v>1</v></c></row>)"), kXlsxMaxRows);
  ASSERT_TRUE(last);
  EXPECT_EQ(last->first().value(0, 16383), AuditCell(qint64(1)));
}

TEST(XlsxCells, MissingSheetPartIsLeftOutAndSheetWithoutDataIsEmpty) {
  QByteArray book =
      R"(<workbook><sheets><sheet name="Gone" r:id="rId1"/><sheet name="Bare" r:id="rId2"/></sheets></workbook>)";
  QByteArray rels = R"(<Relationships><Relationship Id="rId1" Target="worksheets/none.xml"/>)"
                    R"(<Relationship Id="rId2" Target="/xl/worksheets/bare.xml"/></Relationships>)";
  const auto sheets =
      readXlsxCells(zipOf({{"xl/workbook.xml", book},
                           {"xl/_rels/workbook.xml.rels", rels},
                           {"xl/worksheets/bare.xml", "<worksheet><dimension ref=\"A1\"/></worksheet>"}}),
                    5000);
  ASSERT_TRUE(sheets);
  ASSERT_EQ(sheets->size(), 1);
  EXPECT_EQ(sheets->first().name, "Bare");
  EXPECT_TRUE(sheets->first().cells.isEmpty());
}

TEST(XlsxCells, RowBoundStopsTheSheet) {
  QByteArray rows;
  for (int r = 1; r <= 6000; ++r)
    rows += "<row r=\"" + QByteArray::number(r) + "\"><c r=\"A" + QByteArray::number(r) + "\"><v>" +
            QByteArray::number(r) + "</v></c></row>";
  const auto sheets = readXlsxCells(oneSheet(rows), 5000);
  ASSERT_TRUE(sheets);
  EXPECT_EQ(sheets->first().rowCount(), 5000);
  EXPECT_EQ(sheets->first().value(4999, 0), AuditCell(qint64(5000)));
}

TEST(XlsxCells, ValuesFarApartTakeTheRoomOfTheValuesAlone) {
  // One number in column XFD of each row once took 16,384 places a row: 512 KB for one
  // value, a gigabyte for a 12 KB file of 2,000 such rows.
  QByteArray farRows;
  for (int r = 1; r <= 400; ++r)
    farRows += "<row r=\"" + QByteArray::number(r) + "\"><c r=\"XFD" + QByteArray::number(r) + "\"><v>" +
               QByteArray::number(r) + "</v></c></row>";
  struct Case {
    const char* what;
    QByteArray rows;
    qsizetype cells;
    int rowCount, columnCount;
    int row, column;
    AuditCell value;
  } cases[] = {
      {"one number in column XFD of 400 rows", farRows, 400, 400, 16384, 399, 16383, qint64(400)},
      {"the first cell and the grid's last",
       R"(<row r="1"><c r="A1"><v>1</v></c></row><row r="1048576"><c r="XFD1048576"><v>9</v></c></row>)", 2, 1048576,
       16384, 1048575, 16383, qint64(9)},
      {"a row's first and last cells and one between",
       R"(<row r="1"><c r="A1"><v>1</v></c><c r="M1" t="inlineStr"><is><t>x</t></is></c><c r="XFD1"><v>2</v></c></row>)",
       3, 1, 16384, 0, 12, QString("x")},
      // Out of order: each cell in its place, and of two in one place the later one.
      {"rows and cells written out of order",
       R"(<row r="3"><c r="C3"><v>3</v></c><c r="A3"><v>2</v></c></row>)"
       R"(<row r="1"><c r="A1"><v>1</v></c><c r="A1"><v>5</v></c></row>)",
       3, 3, 3, 0, 0, qint64(5)},
  };
  (void)readXlsxCells(oneSheet(cases[0].rows), kXlsxMaxRows);  // the reader's lasting tables come first
  for (const auto& c : cases) {
    const QByteArray book = oneSheet(c.rows);
    const size_t before = heapInUse();
    const auto sheets = readXlsxCells(book, kXlsxMaxRows);
    const size_t held = heldSince(before);
    ASSERT_TRUE(sheets) << c.what;
    const SheetCells& s = sheets->first();
    EXPECT_LT(held, 64u * 1024) << c.what;
    EXPECT_EQ(s.cells.size(), c.cells) << c.what;
    EXPECT_EQ(s.rowCount(), c.rowCount) << c.what;
    EXPECT_EQ(s.columnCount(), c.columnCount) << c.what;
    EXPECT_EQ(s.value(c.row, c.column), c.value) << c.what;
    EXPECT_TRUE(std::is_sorted(s.cells.begin(), s.cells.end(), [](const SheetCell& a, const SheetCell& b) {
      return std::pair(a.row, a.column) < std::pair(b.row, b.column);
    })) << c.what;
  }
  const auto shuffled = readXlsxCells(oneSheet(cases[3].rows), 5000);
  ASSERT_TRUE(shuffled);
  EXPECT_EQ(shuffled->first().table(1000), (AuditTable{{qint64(5)}, {}, {qint64(2), AuditCell(), qint64(3)}}));
  // The table the audit reads ends before the row that would take it past its places.
  const auto far = readXlsxCells(oneSheet(farRows), 5000);
  ASSERT_TRUE(far);
  EXPECT_EQ(far->first().table(3 * 16384).size(), 3);
  EXPECT_EQ(far->first().table(3 * 16384 - 1).size(), 2);
}

TEST(XlsxCells, APartListedManyTimesIsHeldOnce) {
  // 200 listings of one sheet of 10,000 formulas: each listing once held its own copy of
  // the formulas (2 million of them here); now the first holds them and the others name it.
  QByteArray rows;
  for (int r = 1; r <= 10000; ++r) {
    const QByteArray n = QByteArray::number(r);
    rows += "<row r=\"" + n + "\"><c r=\"A" + n + "\"><v>" + n + "</v></c><c r=\"B" + n + "\"><f>A" + n + "*2</f><v>" +
            QByteArray::number(2 * r) + "</v></c></row>";
  }
  QByteArray book = R"(<workbook xmlns:r="r"><sheets>)", rels = "<Relationships>";
  for (int i = 1; i <= 200; ++i) {
    const QByteArray n = QByteArray::number(i);
    book +=
        "<sheet name=\"S" + n + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + (i == 2 ? "\" state=\"hidden\"/>" : "\"/>");
    rels += "<Relationship Id=\"rId" + n + "\" Target=\"worksheets/sheet1.xml\"/>";
  }
  const QByteArray package = zipOf({{"xl/workbook.xml", book + "</sheets></workbook>"},
                                    {"xl/_rels/workbook.xml.rels", rels + "</Relationships>"},
                                    {"xl/worksheets/sheet1.xml", sheetXml(rows)}});
  const size_t before = heapInUse();
  const auto sheets = readXlsxCells(package, kXlsxMaxRows);
  const size_t held = heldSince(before);
  ASSERT_TRUE(sheets);
  ASSERT_EQ(sheets->size(), 200);
  EXPECT_LT(held, 8u * 1024 * 1024);
  const SheetCells& first = sheets->first();
  EXPECT_EQ(first.sameAs, -1);
  EXPECT_EQ(first.formulas.size(), 10000u);
  EXPECT_EQ(first.value(9999, 1), AuditCell(qint64(20000)));
  for (qsizetype i = 1; i < sheets->size(); ++i) {
    const SheetCells& again = (*sheets)[i];
    EXPECT_EQ(again.name, QString("S%1").arg(i + 1));
    EXPECT_EQ(again.sameAs, 0);
    EXPECT_TRUE(again.cells.isEmpty() && again.formulas.empty());
  }
  EXPECT_EQ((*sheets)[1].state, "hidden");
}

TEST(XlsxCells, TruncatedXmlKeepsWhatWasRead) {
  const auto sheets = readXlsxCells(
      workbookOf({{"S", R"(<worksheet><sheetData><row r="1"><c r="A1"><v>1</v></c><c r="B1"><v>2)"}}), 5000);
  ASSERT_TRUE(sheets);
  EXPECT_EQ(sheets->first().table(1000), (AuditTable{{qint64(1)}}));
}

TEST(XlsxCells, PartPastTheBoundGivesNoWorkbook) {
  // A small package whose sheet unpacks past the part bound must not be read into memory.
  QByteArray huge = sheetXml("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>");
  huge.insert(huge.indexOf("<sheetData>"), QByteArray(OfficeBounds::kMaxEntryBytes + 1, ' '));
  const QByteArray book = workbookOf({{"S", huge}});
  EXPECT_LT(book.size(), 200 * 1024);
  EXPECT_FALSE(readXlsxCells(book, 5000));
}

TEST(XlsxCells, UnclosedRunsAndTagsScanOnce) {
  // 100,000 openings without their closing tag: each scan goes forward once.
  QByteArray strings = "<sst><si><t>a</t>";
  for (int i = 0; i < 100000; ++i) strings += "<rPh><t>x</t>";
  strings += "</si></sst>";
  QByteArray cells;
  for (int i = 0; i < 100000; ++i) cells += "<c r=\"A1\" ";
  testsupport::CpuTimer t;
  t.start();
  const auto a = readXlsxCells(oneSheet(R"(<row r="1"><c r="A1" t="s"><v>0</v></c></row>)", strings), 5000);
  const auto b = readXlsxCells(oneSheet(cells), 5000);
  EXPECT_LT(t.elapsed(), 5000);  // a hang guard: a loaded machine runs tests many times slower
  ASSERT_TRUE(a);
  EXPECT_TRUE(a->first().value(0, 0) != AuditCell());
  EXPECT_TRUE(b);
}

TEST(XlsxCells, ColumnLettersRoundTrip) {
  struct Case {
    int index;
    const char* letters;
  } cases[] = {{0, "A"}, {25, "Z"}, {26, "AA"}, {701, "ZZ"}, {702, "AAA"}, {16383, "XFD"}};
  for (const auto& c : cases) {
    EXPECT_EQ(columnName(c.index), c.letters);
    EXPECT_EQ(columnIndex(QString(c.letters)), c.index);
  }
  EXPECT_EQ(columnName(-1), "");
  EXPECT_EQ(columnName(columnIndex(u"XFD")), "XFD");
  EXPECT_EQ(columnIndex(u"ZZZZZZZZZZZZZZZZ"), std::numeric_limits<int>::max());  // saturates, no overflow
}

TEST(XlsxCells, ShiftAndRelativeForms) {
  EXPECT_EQ(shiftFormula("A1+$B$1", 2, 1), "B3+$B$1");
  EXPECT_EQ(shiftFormula(R"(IF(A1="A1",LOG10(A1),Sheet1!B2))", 1, 0), R"(IF(A2="A1",LOG10(A2),Sheet1!B3))");
  EXPECT_EQ(shiftFormula("A1.5+_A1+A1(", 1, 0), "A1.5+_A1+A1(");  // not references
  EXPECT_EQ(relativeFormula("A1*$C$5", 1, 1), "R[-1]C[-1]*R5CC");
  EXPECT_EQ(relativeFormula("A2*$C$5", 2, 1), "R[-1]C[-1]*R5CC");
  EXPECT_EQ(relativeFormula("$A1+B$2", 0, 0), "R[0]CA+R2C[1]");
}

TEST(XlsxCells, ReadsTheAppsOwnWriter) {
  const auto book = xlsxWriterBook("Tally", {{"No.", "Length"}, {"1", "30.5"}, {"2", "31"}, {"Total", "=SUM(B2:B3)"}});
  const auto sheets = readXlsxCells(book, 5000);
  ASSERT_TRUE(sheets);
  const SheetCells& s = sheets->first();
  EXPECT_EQ(s.name, "Tally");
  EXPECT_EQ(s.value(0, 0), AuditCell(QString("No.")));
  EXPECT_EQ(s.value(1, 1), AuditCell(30.5));
  EXPECT_EQ(s.value(2, 1), AuditCell(qint64(31)));
  EXPECT_EQ(s.formulas.at({3, 1}), "SUM(B2:B3)");
}

TEST(XlsxCells, ReadsOpenpyxlWorkbooks) {
  // Debian's python3 carries python3-openpyxl; the first in PATH may be another one.
  QString python;
  for (const QString& p : {QStringLiteral("/usr/bin/python3"), QStandardPaths::findExecutable("python3")}) {
    QProcess probe;
    probe.start(p, {"-c", "import openpyxl"});
    if (!p.isEmpty() && probe.waitForFinished(10000) && probe.exitCode() == 0) {
      python = p;
      break;
    }
  }
  if (python.isEmpty()) GTEST_SKIP() << "python3-openpyxl is not installed (scripts/setup.sh installs it)";
  QTemporaryDir dir;
  const QString path = dir.filePath("peer.xlsx");
  const QString script = QStringLiteral(
      "import openpyxl,sys\n"
      "wb=openpyxl.Workbook(); ws=wb.active; ws.title='Pipe & tally'\n"
      "ws['A1']='Joint'; ws['B1']='Length'; ws['A2']=1; ws['B2']=30.25; ws['A3']=2; ws['B3']='=B2*2'\n"
      "ws['D5']=True\n"
      "wb.save(sys.argv[1])\n");
  ASSERT_EQ(QProcess::execute(python, {"-c", script, path}), 0);
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const auto sheets = readXlsxCells(f.readAll(), 5000);
  ASSERT_TRUE(sheets);
  const SheetCells& s = sheets->first();
  EXPECT_EQ(s.name, "Pipe & tally");
  EXPECT_EQ(s.value(0, 1), AuditCell(QString("Length")));
  EXPECT_EQ(s.value(1, 1), AuditCell(30.25));
  EXPECT_EQ(s.formulas.at({2, 1}), "B2*2");
  EXPECT_EQ(s.value(4, 3), AuditCell(true));
}

TEST(XlsxCells, RandomAndTruncatedPackagesNeverFail) {
  QRandomGenerator rng(59);
  const QByteArray good = xlsxWriterBook("S", {{"a", "1"}, {"b", "=A1"}});
  testsupport::CpuTimer t;
  t.start();
  for (int i = 0; i < 300; ++i) {
    QByteArray bytes = good;
    if (i % 3 == 0) bytes.truncate(static_cast<qsizetype>(rng.bounded(good.size())));
    else
      for (int k = 0; k < 1 + i % 7; ++k) bytes[rng.bounded(bytes.size())] = static_cast<char>(rng.bounded(256));
    (void)readXlsxCells(bytes, 5000);
  }
  QByteArray noise(4096, '\0');
  for (auto& c : noise) c = static_cast<char>(rng.bounded(256));
  EXPECT_FALSE(readXlsxCells(noise, 5000));
  EXPECT_LT(t.elapsed(), 5000);  // a hang guard: a loaded machine runs tests many times slower
}

TEST(XlsxCells, NumberTextsReadTheSameOnEveryPath) {
  // Plain ASCII numbers take a fast path; the rest, the locale-free readers. Both agree.
  struct Case {
    const char* text;
    AuditCell want;
  } cases[] = {
      {"-0", qint64(0)},
      {"007", qint64(7)},
      {"-42", qint64(-42)},
      {"123456789012345678", qint64(123456789012345678)},
      {"1234567890123456789", qint64(1234567890123456789)},
      {"99999999999999999999", 1e20},
      {"1.", 1.0},
      {".5", 0.5},
      {"1e5", 1e5},
      {"1.5e+3", 1500.0},
      {"-2.5E-2", -0.025},
      {"+5", qint64(5)},
      {"1-2", {}},
      {"-", {}},
      {"1e999", {}},
      {"1.2.3", {}},
  };
  for (const auto& c : cases) {
    const auto sheets =
        readXlsxCells(oneSheet(QByteArray("<row r=\"1\"><c r=\"A1\"><v>") + c.text + "</v></c></row>"), 5000);
    ASSERT_TRUE(sheets);
    EXPECT_EQ(sheets->first().value(0, 0), c.want) << c.text;
  }
}
