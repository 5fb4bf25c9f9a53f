#include "audit_tables.h"

#include "core/export/layout_sources.h"
#include "core/files/office_archive.h"

#include "packages.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>
#include "support/processor_time.h"

namespace {

QByteArray wordTable(const QList<QStringList>& rows) {
  QByteArray x = "<w:tbl>";
  for (const auto& r : rows) {
    x += "<w:tr>";
    for (const auto& c : r) x += "<w:tc><w:p><w:r><w:t>" + c.toHtmlEscaped().toUtf8() + "</w:t></w:r></w:p></w:tc>";
    x += "</w:tr>";
  }
  return x + "</w:tbl>";
}

}  // namespace

TEST(DataAuditFiles, ChosenByExtension) {
  const QByteArray csv = "No.,Length\n1,30\n2,-5\n";
  EXPECT_EQ(DataAudit::file("TALLY.CSV", csv), QStringList{"Row 3: length -5 isn't possible."});
  EXPECT_EQ(DataAudit::file("notes.txt", csv), QStringList{"Row 3: length -5 isn't possible."});
  EXPECT_TRUE(DataAudit::file("tally", csv).isEmpty());
  EXPECT_TRUE(DataAudit::file("tally.json", csv).isEmpty());
  EXPECT_TRUE(DataAudit::sheetsOf("tally", csv).isEmpty());
  const QByteArray book = workbookOf(
      {{"S",
        sheetXml(
            R"(<row r="1"><c r="A1" t="inlineStr"><is><t>No.</t></is></c><c r="B1" t="inlineStr"><is><t>Length</t></is></c></row>)"
            R"(<row r="2"><c r="A2"><v>1</v></c><c r="B2"><v>-5</v></c></row>)"
            R"(<row r="3"><c r="A3"><v>2</v></c><c r="B3"><v>30</v></c></row>)")}});
  EXPECT_EQ(DataAudit::file("Book.XLSX", book), QStringList{"Row 2: length -5 isn't possible."});
  EXPECT_TRUE(DataAudit::csv("No.,Length").isEmpty());  // one line has no delimiter
}

TEST(DataAuditFiles, Delimiters) {
  EXPECT_EQ(DataAudit::delimiterOf("a,b;c\nd,e;f\n"), QChar(u';'));  // a tie goes to the earlier candidate
  QStringList lines;
  for (int i = 0; i < 10; ++i) lines.append(i < 7 ? "a,b,c,d" : "a,b,c");
  EXPECT_EQ(DataAudit::delimiterOf(lines.join("\n")), QChar(u','));
  lines[6] = "a,b,c";
  EXPECT_FALSE(DataAudit::delimiterOf(lines.join("\n")));
  EXPECT_EQ(DataAudit::splitLine(uR"(1,"1,5",3)", u','), (QStringList{"1", "1,5", "3"}));
  EXPECT_EQ(DataAudit::splitLine(uR"(x,"say ""hi""",)", u','), (QStringList{"x", R"(say "hi")", ""}));
  EXPECT_EQ(DataAudit::splitLine(uR"(a,"open,b)", u','), (QStringList{"a", "open,b"}));
}

TEST(DataAuditFiles, StrayDelimitersAndRowNumbers) {
  QStringList lines = {"No.,Length,Total"};
  for (int i = 1; i <= 14; ++i) lines.append(QString("%1,30,%2").arg(i).arg(30 * i));
  for (const int row : {4, 9, 10, 12}) lines[row - 1] += ",x";
  lines.insert(2, "");  // a blank line takes no row number
  const auto found = texts(DataAudit::auditDelimited(lines.join("\r\n")));
  ASSERT_GE(found.size(), 3);
  EXPECT_EQ(found.mid(0, 3),
            (QStringList{"Row 4 has 4 columns where the others have 3: probably a stray delimiter.",
                         "Row 9 has 4 columns where the others have 3: probably a stray delimiter.",
                         "Row 10 has 4 columns where the others have 3: probably a stray delimiter."}));
  EXPECT_EQ(found.size(), 3) << found.join("\n").toStdString();
}

TEST(DataAuditFiles, TextTables) {
  const QString md = "Intro\n| No. | Length |\n|:---|---:|\n| 1 | 30 |\n| 2 | -4 |\n|\nafter\n| a | b |\n| 1 | 2 |\n";
  const auto tables = DataAudit::textTables(md);
  ASSERT_EQ(tables.size(), 1);
  EXPECT_EQ(tables[0].size(), 3);
  EXPECT_EQ(tables[0][1], (AuditRow{qint64(1), qint64(30)}));
  EXPECT_EQ(DataAudit::text(md), QStringList{"Row 3: length -4 isn't possible."});
  // Two tables: every line names its table.
  const QString two = md + "\n| No. | Length |\n| 1 | 0 |\n| 2 | 30 |\n";
  EXPECT_EQ(DataAudit::text(two),
            (QStringList{"Table 1: Row 3: length -4 isn't possible.", "Table 2: Row 2: length 0 isn't possible."}));
  // A text without tables is read as delimited lines, without a prefix.
  EXPECT_EQ(DataAudit::text("\xEF\xBB\xBFNo.;Length\n1;30\n2;-1\n"), QStringList{"Row 3: length -1 isn't possible."});
}

TEST(DataAuditFiles, WordTables) {
  EXPECT_TRUE(DataAudit::docx(docxOf("<w:p><w:r><w:t>no tables</w:t></w:r></w:p>")).isEmpty());
  const QByteArray split =
      "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>No.</w:t></w:r></w:p></w:tc><w:tc><w:p><w:r><w:t>Length</w:t></w:r></w:p></"
      "w:tc></w:tr>"
      "<w:tr><w:tc><w:p><w:r><w:t>1</w:t></w:r></w:p></w:tc><w:tc><w:p><w:r><w:t>12</w:t></w:r>"
      "<w:r><w:t xml:space=\"preserve\">.5</w:t></w:r></w:p></w:tc></w:tr></w:tbl>";
  const auto tables = DataAudit::docxTables(docxOf(split));
  ASSERT_EQ(tables.size(), 1);
  EXPECT_EQ(tables[0][1], (AuditRow{qint64(1), 12.5}));
  const auto lines = DataAudit::docx(docxOf(wordTable({{"No.", "Length"}, {"1", "30"}, {"2", "-2"}}) +
                                            wordTable({{"No.", "OD"}, {"1", "5"}, {"2", "0"}})));
  EXPECT_EQ(lines, (QStringList{"Table 1: Row 3: length -2 isn't possible.",
                                "Table 2: Row 3: O.D. 0 isn't a possible size."}));
  const auto named = DataAudit::sheetsOf("report.docx", docxOf(wordTable({{"a &amp; b"}})));
  ASSERT_EQ(named.size(), 1);
  EXPECT_EQ(named[0].first, "Table 1");
  EXPECT_EQ(named[0].second[0][0], AuditCell(QString("a &amp; b")));
}

TEST(DataAuditFiles, UnclosedTablesScanOnce) {
  testsupport::CpuTimer t;
  t.start();
  QByteArray body;
  for (int i = 0; i < 100000; ++i) body += "<w:tbl><w:tr><w:tc>";
  EXPECT_TRUE(DataAudit::docx(docxOf(body)).isEmpty());
  EXPECT_LT(t.elapsed(), 5000);  // a hang guard: a loaded machine runs tests many times slower
}

TEST(DataAuditFiles, WorkbookSheetsWithFormulas) {
  const QByteArray sheet = sheetXml(
      R"(<row r="1"><c r="A1" t="inlineStr"><is><t>No.</t></is></c><c r="B1" t="inlineStr"><is><t>Length</t></is></c></row>)"
      R"(<row r="2"><c r="A2"><v>1</v></c><c r="B2"><f>#REF!*2</f></c></row>)"
      R"(<row r="3"><c r="A3"><v>2</v></c><c r="B3"><f>10*3</f><v>30</v></c></row>)");
  const QByteArray book = workbookOf({{"Tally", sheet}, {"Other", sheetXml("")}});
  EXPECT_EQ(DataAudit::workbook(book),
            QStringList{"Tally: Row 2 (Length): its formula (=#REF!*2) points at a deleted cell."});
  const auto tables = DataAudit::sheetsOf("b.xlsm", book);
  ASSERT_EQ(tables.size(), 2);
  EXPECT_TRUE(isEmptyCell(tables[0].second[1].value(1)));  // no marker for comparison
  EXPECT_EQ(tables[0].second[2][1], AuditCell(qint64(30)));
}

TEST(DataAuditFiles, AFootRowIsCheckedAgainstItsOwnFormula) {
  auto n = [](const char* ref, const char* v) { return QString("<c r=\"%1\"><v>%2</v></c>").arg(ref, v); };
  auto t = [](const char* ref, const char* v) {
    return QString("<c r=\"%1\" t=\"inlineStr\"><is><t>%2</t></is></c>").arg(ref, v);
  };
  QString rows = "<row r=\"1\">" + t("A1", "No.") + t("B1", "Volume bbl") + t("C1", "Length") + "</row>";
  const char* mw[] = {"10.2", "10.4", "10.6"};
  const char* vol[] = {"100", "120", "140"};
  for (int i = 0; i < 3; ++i) {
    const QByteArray r = QByteArray::number(i + 2);
    rows += "<row r=\"" + r + "\">" + n(("A" + r).constData(), QByteArray::number(i + 1).constData()) +
            n(("B" + r).constData(), mw[i]) + n(("C" + r).constData(), vol[i]) + "</row>";
  }
  // The volume's foot is an average, the length's a sum.
  rows += "<row r=\"5\">" + t("A5", "Total") + "<c r=\"B5\"><f>AVERAGE(B2:B4)</f><v>10.4</v></c>" +
          "<c r=\"C5\"><f>SUM(C2:C4)</f><v>360</v></c></row>";
  EXPECT_EQ(DataAudit::workbook(workbookOf({{"Tanks", sheetXml(rows.toUtf8())}})), QStringList());
  rows.replace("AVERAGE(B2:B4)</f><v>10.4</v>", "AVERAGE(B2:B4)</f><v>11.9</v>");
  const QStringList wrong = DataAudit::workbook(workbookOf({{"Tanks", sheetXml(rows.toUtf8())}}));
  EXPECT_TRUE(wrong.join("\n").contains("Volume bbl 11.9 isn't the average of the rows above (10.4)"))
      << wrong.join("\n").toStdString();
}

TEST(DataAuditFiles, GeneralReaderWhenTheCellReaderCannot) {
  // Prefixed element names are a shape the cell reader leaves to the general reader.
  const QByteArray sheet =
      R"(<x:worksheet xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><x:sheetData>)"
      R"(<x:row r="1"><x:c r="A1" t="inlineStr"><x:is><x:t>No.</x:t></x:is></x:c><x:c r="B1" t="inlineStr"><x:is><x:t>Length</x:t></x:is></x:c></x:row>)"
      R"(<x:row r="2"><x:c r="A2"><x:v>1</x:v></x:c><x:c r="B2"><x:v>-1</x:v></x:c></x:row>)"
      R"(<x:row r="3"><x:c r="A3"><x:v>2</x:v></x:c><x:c r="B3"><x:f>B2*2</x:f><x:v>-2</x:v></x:c></x:row>)"
      R"(</x:sheetData></x:worksheet>)";
  const QByteArray book = workbookOf({{"S", sheet}});
  EXPECT_EQ(DataAudit::workbook(book), QStringList{"Row 2: length -1 isn't possible."});
  const auto tables = DataAudit::sheetsOf("b.xlsx", book);
  ASSERT_EQ(tables.size(), 1);
  EXPECT_EQ(tables[0].second[2][1], AuditCell(DataAudit::kMark));
}

TEST(DataAuditFiles, TextIsDecodedOnlyAsFarAsTheBoundsRead) {
  QByteArray many;
  for (int i = 0; i < 6000; ++i) many += "line\n";
  EXPECT_EQ(DataAudit::decodedText(many).count(u'\n'), DataAudit::kMaxLines + 1);
  // One long line stops at the byte bound, on a character boundary.
  QByteArray wide(DataAudit::kMaxTextBytes + 10, 'a');
  wide.replace(DataAudit::kMaxTextBytes - 1, 2, "\xC3\xA9");
  const QString text = DataAudit::decodedText(wide);
  EXPECT_LE(text.size(), DataAudit::kMaxTextBytes);
  EXPECT_FALSE(text.contains(QChar(0xFFFD)));
  EXPECT_EQ(DataAudit::decodedText("\xEF\xBB\xBFok\xFF"), QString("ok") + QChar(0xFFFD));
}

TEST(DataAuditFiles, BadInputGivesLinesOrNoneQuickly) {
  QRandomGenerator rng(5901);
  const QByteArray book = xlsxWriterBook("S", {{"No.", "Length"}, {"1", "30"}, {"2", "=B2*2"}});
  const QByteArray doc = docxOf(wordTable({{"No.", "Length"}, {"1", "30"}, {"2", "31"}}));
  auto noise = [&](int n) {
    QByteArray b(n, '\0');
    for (auto& c : b) c = static_cast<char>(rng.bounded(256));
    return b;
  };
  auto typed = [&](int n) {
    static const char alphabet[] = "0123456789,;|\t\n\r .-#\"*/:ftAbxé";
    QByteArray b;
    for (int i = 0; i < n; ++i) b += alphabet[rng.bounded(static_cast<int>(sizeof alphabet - 1))];
    return b;
  };
  const QList<std::pair<QString, std::function<QByteArray()>>> kinds = {
      // clang-format off
      {"a.csv", [&] { return noise(20000); }},   {"a.txt", [&] { return typed(20000); }},
      {"a.md", [&] { return typed(20000); }},    {"a.tsv", [&] { return noise(5000); }},
      {"a.xlsx", [&] { QByteArray b = book; b.truncate(rng.bounded(book.size())); return b; }},
      {"a.xlsx", [&] { QByteArray b = book; for (int k = 0; k < 5; ++k) b[rng.bounded(b.size())] = char(rng.bounded(256)); return b; }},
      {"a.docx", [&] { QByteArray b = doc; b.truncate(rng.bounded(doc.size())); return b; }},
      {"a.docx", [&] { return zipOf({{"word/document.xml", "<w:tbl><w:tr><w:tc><w:t>&bogus;&#x0;</w:t>" + typed(2000)}}); }},
      {"a.xlsx", [&] { return zipOf({{"xl/workbook.xml", "<sheet name='a' r:id='r'/><sheet name='a' r:id='r'/>"},
                                     {"xl/_rels/workbook.xml.rels", "<Relationship Id='r' Target='s.xml'/>"},
                                     {"xl/s.xml", "<sheetData><c r='A1'><v>&lt;&amp;" + typed(3000) + "</v></c>"}}); }},
      // clang-format on
  };
  for (const auto& [name, make] : kinds) {
    for (int i = 0; i < 15; ++i) {
      const QByteArray bytes = make();
      testsupport::CpuTimer t;
      t.start();
      const auto lines = DataAudit::file(name, bytes);
      (void)DataAudit::sheetsOf(name, bytes);
      EXPECT_LE(lines.size(), 11);
      EXPECT_LT(t.elapsed(), 5000) << name.toStdString();  // a hang guard
    }
  }
}

TEST(DataAuditFiles, WorkbookPastTheBoundGivesNoLines) {
  QByteArray huge = sheetXml("<row r=\"1\"><c r=\"A1\" t=\"e\"><v>#REF!</v></c></row>");
  huge.append(QByteArray(OfficeBounds::kMaxEntryBytes, ' '));
  EXPECT_TRUE(DataAudit::file("big.xlsx", workbookOf({{"S", huge}})).isEmpty());
}

// A logger writes lines about the well before its table; the audit reads the columns the
// file reader shows, split at the table's semicolons, not at the preamble's commas.
TEST(DataAuditFiles, DelimitedFileColumnsAreTheReadersAfterAPreamble) {
  QStringList lines;
  for (int i = 0; i < 24; ++i) lines.append(QString("Well A-%1, Rig 7, logged by the night crew").arg(i));
  lines.append("No.;Length");
  for (int i = 1; i <= 40; ++i) lines.append(QString("%1;%2").arg(i).arg(i == 31 ? -5 : 30));
  const QByteArray bytes = lines.join("\n").toUtf8();
  const auto sheets = DataAudit::sheetsOf("log.csv", bytes);
  ASSERT_EQ(sheets.size(), 1);
  const AuditTable& table = sheets[0].second;
  ASSERT_GT(table.size(), 25);
  ASSERT_EQ(table[24].size(), 2);
  EXPECT_EQ(std::get<QString>(table[24][1]), "Length");
  EXPECT_TRUE(DataAudit::file("log.csv", bytes).join('\n').contains("-5"));
}

// A delimited file is audited in the columns its reader shows: the reader finds "|" beside
// tab, semicolon and comma, so a pipe-separated ".csv" gets its column checks and its stray
// delimiters found, and the view splits it the same way. A comma file whose texts hold a
// "|" stays a comma file; text files and the model's text keep the audit's own rule.
TEST(DataAuditFiles, EverySeparatorOfADelimitedFileIsAuditedAsTheViewSplitsIt) {
  struct Case {
    const char* name;
    char separator;
  } cases[] = {{"tally.csv", ','}, {"tally.csv", ';'}, {"tally.tsv", '\t'}, {"tally.csv", '|'}, {"TALLY.TSV", '|'}};
  for (const Case& c : cases) {
    const QString sep(QChar::fromLatin1(c.separator));
    QStringList lines{"No." + sep + "Length" + sep + "Serial"};
    for (int i = 1; i <= 12; ++i)
      lines << QString::number(i) + sep + (i == 5 ? "-5" : "30") + sep + "G-1" + QString::number(i);
    lines[8] += sep + "x";
    const QByteArray bytes = lines.join("\n").toUtf8();
    EXPECT_EQ(csvSeparatorOf(bytes), c.separator) << c.name << " " << c.separator;
    const QString found = DataAudit::file(c.name, bytes).join("\n");
    EXPECT_TRUE(found.contains("Row 9 has 4 columns where the others have 3: probably a stray delimiter."))
        << c.separator << ": " << found.toStdString();
    EXPECT_TRUE(found.contains("length -5")) << c.separator << ": " << found.toStdString();
    const QString view = csvToLayoutHtml(QString::fromUtf8(bytes));
    EXPECT_TRUE(view.contains(">Length<") && !view.contains("No." + sep)) << view.left(200).toStdString();
  }
  EXPECT_EQ(csvSeparatorOf("Joint,Serial,Length\n1,A|7,30\n2,B|8,31\n3,C,29\n"), ',');
  EXPECT_EQ(DataAudit::delimiterOf("a|b,c\nd|e,f\n"), QChar(u'|'));  // before "," in the audit's order
  EXPECT_EQ(DataAudit::delimiterOf("a,b;c\nd,e;f\n"), QChar(u';'));
}
