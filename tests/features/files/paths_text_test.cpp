/*
 * Pins down, with exact expected strings, how folder names and paths are cleaned and compared, how
 * clashing names and byte counts are written, and which text brainTextOf gives for a file's name
 * and bytes. Text files are checked against wholeRule, which applies the same rules to the whole
 * text in one go. Office files are built in memory as zip archives, except in the last test, where
 * soffice converts real files. The tests share no state, so their order doesn't matter.
 */
#include "features/files/services/brain_text.h"
#include "features/files/services/folder_paths.h"

#include "support/qt_print.h"
#include "zip_fixture.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <random>

TEST(FolderPaths, CleanNamesAndPaths) {
  EXPECT_EQ(cleanFolderName(" \t\x01\x1f "), "");
  EXPECT_EQ(cleanFolderName("a\\b/c#d?e[f]g*h"), "a-b-c-d-e-f-g-h");
  EXPECT_EQ(cleanFolderName("  Rig   7 \n wells "), "Rig 7 wells");
  EXPECT_EQ(cleanFolderName(QString(70, 'x')), QString(60, 'x'));
  // The trim comes before the cut: a blank at the 60th place stays.
  EXPECT_EQ(cleanFolderName(QString(59, 'a') + " " + QString(10, 'b')), QString(59, 'a') + " ");
  // Empty segments vanish wherever they stand: before the leading slash, between the doubled ones
  // and after the trailing one.
  EXPECT_EQ(cleanFolderPath("/A//B/"), "A/B");
  // A segment that is blank once cleaned is dropped like an empty one, so no nameless level
  // remains.
  EXPECT_EQ(cleanFolderPath("a/ /b"), "a/b");
  // Eight levels are kept, and the deepest ones, here 9 and 10, are cut off.
  EXPECT_EQ(cleanFolderPath("1/2/3/4/5/6/7/8/9/10"), "1/2/3/4/5/6/7/8");
  EXPECT_EQ(parentFolder("A/B/C"), "A/B");
  EXPECT_EQ(parentFolder("A"), "");
  EXPECT_EQ(folderName("A/B/C"), "C");
  EXPECT_EQ(joinFolder("", "x"), "x");
  EXPECT_EQ(joinFolder("A", "x"), "A/x");
  // A shared prefix is not enough: the match has to end at a slash, or siblings such as A and AB
  // would mix.
  EXPECT_FALSE(isInFolder("AB", "A"));
  EXPECT_TRUE(isInFolder("A/B", "A"));
  EXPECT_TRUE(isInFolder("A", "A"));
  EXPECT_TRUE(isInFolder("anything/at/all", ""));
  // A parent nobody listed is added, here "b" for "b/x", and the result is sorted rather than in
  // input order.
  EXPECT_EQ(withParentFolders({"b/x", "A"}), (QStringList{"A", "b", "b/x"}));
  EXPECT_EQ(withParentFolders({"A/B/C", "A/B"}), (QStringList{"A", "A/B", "A/B/C"}));
  // Only direct children are returned: "A/B/C" yields "A/B" although that folder is not itself in
  // the list.
  EXPECT_EQ(childFolders({"A/B/C", "A/D", "E"}, "A"), (QStringList{"A/B", "A/D"}));
  EXPECT_EQ(childFolders({"A/B/C", "E"}, ""), (QStringList{"A", "E"}));
}

TEST(FolderPaths, FreeNamesAndByteSizes) {
  // Names clash regardless of case, the wanted spelling is kept, and the number goes before the
  // extension.
  EXPECT_EQ(freeName("Report.PDF", {"report.pdf"}), "Report (1).PDF");
  // A leading dot does not start an extension, so the number goes at the end.
  EXPECT_EQ(freeName(".env", {".env"}), ".env (1)");
  EXPECT_EQ(freeName("data", {"DATA", "data (1)"}), "data (2)");
  EXPECT_EQ(freeName("new.txt", {"old.txt"}), "new.txt");
  // A "%1" inside a name must survive as plain text and not be taken for a QString::arg
  // placeholder.
  EXPECT_EQ(freeName("a%1.txt", {"a%1.txt"}), "a%1 (1).txt");
  // Units step by 1024, so 1023999 is 999.999 KB and rounds to 1000 KB instead of moving on to MB.
  // TB is the last unit, which is why 2^50 bytes shows as 1024 TB.
  const std::pair<qint64, const char*> sizes[] = {
      {0, "0 B"},
      {1023, "1023 B"},
      {1536, "1.5 KB"},
      {102400, "100 KB"},
      {1023999, "1000 KB"},
      {1048576, "1.0 MB"},
      {qint64(1) << 50, "1024 TB"},
  };
  for (const auto& [n, text] : sizes) EXPECT_EQ(formatBytes(n), text) << n;
  // The characters are a left-to-right isolate and its end, which keep number and unit in order
  // inside right-to-left text.
  EXPECT_EQ(shownBytes(1536), QString(QChar(0x2066)) + "1.5 KB" + QChar(0x2069));
}

namespace {
// What the text rules give for a whole text at once.
QString wholeRule(const QString& text) {
  QString s = text;
  s.replace(QRegularExpression("[ \\t]+"), " ");
  // With Unicode properties \s also matches U+00A0, so a line holding only that counts as blank.
  // Blanks after the last line feed stay: "\n\n\n c" becomes "\n c".
  s.replace(QRegularExpression("\\n\\s*\\n+", QRegularExpression::UseUnicodePropertiesOption), "\n");
  // The length is judged before trimming, and a text that is cut is not trimmed at all.
  return s.size() > kBrainTextMax ? s.left(kBrainTextMax) : s.trimmed();
}
}  // namespace

TEST(BrainText, TextFilesAreCollapsedAndCut) {
  EXPECT_EQ(brainTextOf("Notes.TXT", "a\t\tb\n\n\n c"), "a b\n c");
  EXPECT_EQ(brainTextOf("scan.pdf", "%PDF-1.4 text"), "");
  EXPECT_EQ(brainTextOf("no extension", "text"), "");
  // A lone 0xE9 byte is not valid UTF-8; it turns into the replacement character and the rest of
  // the file is still read.
  EXPECT_EQ(brainTextOf("bad.csv", "caf\xe9,1"), QString("caf") + QChar(0xFFFD) + ",1");
  // Read in pieces, the text comes out as the rules make of the whole, whatever falls at
  // the pieces' edges: runs of blanks and blank lines, long and short texts.
  std::mt19937 random(7);
  // The two-byte letters and "\r\n" can be split by a piece's edge, and U+00A0 is a blank only to
  // the line rule.
  const char* const bits[] = {"word", " ", "\t", "\n", "\n \n", "\r\n", "  \n\n\n", "\u00e9t\u00e9", "\u00a0"};
  for (int round = 0; round < 40; ++round) {
    QString text;
    // Every fourth round aims at up to 360,000 characters, so texts past the cut are covered as
    // well as short ones.
    const int size = std::uniform_int_distribution<int>(1, 6000)(random) * (round % 4 == 0 ? 60 : 1);
    while (text.size() < size) text += QString::fromUtf8(bits[std::uniform_int_distribution<int>(0, 8)(random)]);
    EXPECT_EQ(brainTextOf("t.md", text.toUtf8()), wholeRule(text)) << "round " << round;
  }
  // Long blank stretches between the pieces.
  for (const char* run : {" \t", "\n \n", "\r\n\t", " \n"}) {
    // The input has over 300,000 characters but collapses to a few: with " \t" the result is "a
    // b\nc", so the cut must not count raw input.
    const QString text = "a" + QString::fromUtf8(run).repeated(150000) + "b\n\nc" + QString::fromUtf8(run).repeated(3);
    EXPECT_EQ(brainTextOf("t.txt", text.toUtf8()), wholeRule(text)) << run;
  }
  // Far more than the cut: only what the first 20,000 characters need is read.
  const QString big = QString(20000, 'x') + QString(5000000, ' ') + "tail";
  // Collapsed, the text is 20,000 x's, one blank and "tail", so the cut falls right before the
  // blank.
  EXPECT_EQ(brainTextOf("log.log", big.toUtf8()), QString(20000, 'x'));
}

TEST(BrainText, OfficeDocuments) {
  // Runs join with nothing between them, while a tab or break element counts as a blank: "SIDPP
  // ", tab, "<500> psi", break, "next" gives "SIDPP <500> psi next".
  const QByteArray docx = docxOf(
      R"(<w:p><w:pPr><w:pStyle w:val="Title"/></w:pPr><w:r><w:t>Kill sheet</w:t></w:r></w:p>)"
      R"(<w:p><w:r><w:t xml:space="preserve">SIDPP  </w:t></w:r><w:r><w:tab/><w:t>&lt;500&gt; psi</w:t><w:br/><w:t>next</w:t></w:r></w:p>)"
      R"(<w:tbl><w:tr><w:tc><w:p><w:r><w:t>MD</w:t></w:r></w:p></w:tc><w:tc><w:p><w:r><w:t>12,450</w:t></w:r></w:p></w:tc></w:tr></w:tbl>)");
  // Table cells hold their paragraphs' text, so a cell ends in " | " on its row's line.
  EXPECT_EQ(brainTextOf("well.DOCX", docx), "Kill sheet\nSIDPP <500> psi next\nMD | 12,450 |");
  EXPECT_EQ(brainTextOf("damaged.docx", "PK\x03\x04 not really"), "");
  EXPECT_EQ(brainTextOf("nobody.docx", zipOf({{"word/other.xml", "<x/>"}})), "");
  // Text met before the XML breaks off is discarded too, so "open" does not come back.
  EXPECT_EQ(brainTextOf("bad.docx", docxOf("<w:p><w:r><w:t>open")), "");

  // A cell of type "s" holds an index into the shared strings, so 0 is "Joint" and 1 is "Length",
  // joined from two runs; without the type, 1 is the number itself. Targets may be relative to xl/
  // or start at the archive's root. The sheet without rows leaves not even its name.
  const QByteArray xlsx = zipOf({
      {"xl/workbook.xml",
       R"(<workbook xmlns:r="r"><sheets><sheet name="Tally" r:id="rId1"/><sheet name="Empty" r:id="rId2"/><sheet name="Notes" r:id="rId3"/></sheets></workbook>)"},
      {"xl/_rels/workbook.xml.rels",
       R"(<Relationships><Relationship Id="rId1" Target="worksheets/sheet1.xml"/><Relationship Id="rId2" Target="/xl/worksheets/sheet2.xml"/><Relationship Id="rId3" Target="worksheets/sheet3.xml"/></Relationships>)"},
      {"xl/sharedStrings.xml", R"(<sst><si><t>Joint</t></si><si><r><t>Len</t></r><r><t>gth</t></r></si></sst>)"},
      {"xl/worksheets/sheet1.xml",
       R"(<worksheet><sheetData><row><c t="s"><v>0</v></c><c t="s"><v>1</v></c></row><row><c><v>1</v></c><c><v>31.5</v></c><c t="s"><v>99</v></c></row></sheetData></worksheet>)"},
      {"xl/worksheets/sheet2.xml", R"(<worksheet><sheetData/></worksheet>)"},
      {"xl/worksheets/sheet3.xml",
       R"(<worksheet><sheetData><row><c t="inlineStr"><is><t>pipe tally</t></is></c></row></sheetData></worksheet>)"},
  });
  // No rule takes the blank before a line feed away; the cell naming a missing shared
  // string holds nothing, so it adds no trailing column.
  EXPECT_EQ(brainTextOf("tally.xlsx", xlsx), "Tally\nJoint | Length | \n1 | 31.5 | \nNotes\npipe tally |");

  // The slide list names rId2 before rId1, so slide2.xml is read first despite its number.
  const QByteArray pptx = zipOf({
      {"ppt/presentation.xml",
       R"(<p:presentation xmlns:p="p" xmlns:r="r"><p:sldIdLst><p:sldId r:id="rId2"/><p:sldId r:id="rId1"/></p:sldIdLst></p:presentation>)"},
      {"ppt/_rels/presentation.xml.rels",
       R"(<Relationships><Relationship Id="rId1" Target="slides/slide1.xml"/><Relationship Id="rId2" Target="slides/slide2.xml"/></Relationships>)"},
      {"ppt/slides/slide1.xml",
       R"(<p:sld xmlns:p="p" xmlns:a="a"><p:cSld><p:spTree><p:sp><p:nvSpPr><p:nvPr><p:ph type="title"/></p:nvPr></p:nvSpPr><p:txBody><a:p><a:r><a:t>Second</a:t></a:r></a:p></p:txBody></p:sp>)"
       R"(<p:graphicFrame><a:graphic><a:graphicData><a:tbl><a:tr><a:tc><a:txBody><a:p><a:r><a:t>A1</a:t></a:r></a:p></a:txBody></a:tc></a:tr></a:tbl></a:graphicData></a:graphic></p:graphicFrame></p:spTree></p:cSld></p:sld>)"},
      {"ppt/slides/slide2.xml",
       R"(<p:sld xmlns:p="p" xmlns:a="a"><p:cSld><p:spTree><p:sp><p:txBody><a:p><a:r><a:t>First </a:t></a:r><a:r><a:t>body</a:t></a:r></a:p></p:txBody></p:sp></p:spTree></p:cSld></p:sld>)"},
  });
  // Slides follow the presentation's list, as PowerPoint and LibreOffice show them.
  EXPECT_EQ(brainTextOf("deck.pptx", pptx), "First body\nSecond\nA1 |");
}

TEST(BrainText, ArchivesPastTheBoundsGiveNoText) {
  // A small archive that unpacks to far more than it holds.
  const QByteArray bomb = docxOf("<w:p><w:r><w:t>" + QByteArray(4 * 1024 * 1024, 'a') + "</w:t></w:r></w:p>");
  // Makes sure the fixture really packed the text, to less than a fortieth of its 4 MB; otherwise
  // the next check would prove nothing about unpacking.
  ASSERT_LT(bomb.size(), 100 * 1024);
  EXPECT_EQ(brainTextOf("bomb.docx", bomb), "");
  // The same text stored unpacked is read.
  const QByteArray plain =
      zipOf({{"word/document.xml", "<w:document xmlns:w=\"w\"><w:body><w:p><w:r><w:t>" +
                                       QByteArray(2 * 1024 * 1024, 'a') + "</w:t></w:r></w:p></w:body></w:document>"}},
            true);
  EXPECT_EQ(brainTextOf("big.docx", plain), QString(kBrainTextMax, 'a'));
  std::vector<std::pair<QString, QByteArray>> many;
  // The <= adds one entry more than the bound even before the document, which is well formed, so
  // the count is what empties the result.
  for (int i = 0; i <= OfficeBounds::kMaxEntries; ++i) many.emplace_back(QString("x/%1").arg(i), QByteArray("a"));
  many.emplace_back("word/document.xml",
                    "<w:document xmlns:w=\"w\"><w:body><w:p><w:r><w:t>x</w:t></w:r></w:p></w:body></w:document>");
  EXPECT_EQ(brainTextOf("many.docx", zipOf(many, true)), "");
  // Nesting deep enough to break a recursive reader.
  const int deep = 200000;
  // Each x is a placeholder swapped for a tag, giving 200,000 nested paragraphs. The archive is
  // stored, since such repetitive text would pack as small as the one refused above.
  EXPECT_EQ(brainTextOf("deep.docx", docxOf(QByteArray(deep, 'x').replace('x', "<w:p>") + "<w:r><w:t>deep</w:t></w:r>" +
                                                QByteArray(deep, 'x').replace('x', "</w:p>"),
                                            true)),
            "deep");
}

TEST(BrainText, FilesWrittenByLibreOffice) {
  const QString office = QStandardPaths::findExecutable("soffice");
  if (office.isEmpty()) GTEST_SKIP() << "LibreOffice (soffice) is not installed: no office files to read";
  QTemporaryDir dir;
  const QString txt = dir.filePath("report.txt"), csv = dir.filePath("tally.csv");
  {
    // The inner scope closes both files, and so flushes them, before soffice reads them.
    QFile f(txt);
    f.open(QIODevice::WriteOnly);
    f.write("Daily drilling report\n\nDepth 12450 ft\n");
    QFile c(csv);
    c.open(QIODevice::WriteOnly);
    c.write("Joint,Length\n1,31.5\n");
  }
  QProcess p;
  p.setWorkingDirectory(dir.path());
  // A profile of its own keeps the run apart from a LibreOffice the user may have open, which
  // could otherwise take over the request.
  p.start(office, {"--headless", "-env:UserInstallation=file://" + dir.filePath("profile"), "--convert-to", "docx",
                   "--outdir", dir.path(), txt});
  // One QProcess serves both conversions, so the first must have ended before the second starts. A
  // run that exits with an error also counts as finished; its missing output shows when the files
  // are opened.
  ASSERT_TRUE(p.waitForFinished(120000));
  p.start(office, {"--headless", "-env:UserInstallation=file://" + dir.filePath("profile"), "--convert-to", "xlsx",
                   "--outdir", dir.path(), csv});
  ASSERT_TRUE(p.waitForFinished(120000));
  QFile docx(dir.filePath("report.docx")), xlsx(dir.filePath("tally.xlsx"));
  if (!docx.open(QIODevice::ReadOnly) || !xlsx.open(QIODevice::ReadOnly))
    GTEST_SKIP() << "LibreOffice did not convert the files: " << p.readAllStandardError().toStdString();
  EXPECT_EQ(brainTextOf("report.docx", docx.readAll()), "Daily drilling report\nDepth 12450 ft");
  // The CSV becomes a workbook with a single sheet, and no sheet name heads its rows, unlike the
  // workbook with several sheets above.
  EXPECT_EQ(brainTextOf("tally.xlsx", xlsx.readAll()), "Joint | Length | \n1 | 31.5 |");
  // Impress is not installed with the headless writer and calc: presentations are checked
  // with the archives made above.
}
