/*
 * Checks how XlsxPatch::apply inserts and deletes whole rows, and what that does to the parts of a
 * workbook that point at the moved cells. A test builds a small Book in memory, runs one JSON
 * operation on its zipped form, and compares either the reported lines in done and failed or the
 * parts unpacked from the output package. Runs read the Book without changing it, so one Book can
 * serve several operations that start from the same content. Many expectations come in pairs: one
 * where references follow the move, one where the move is refused and the sheet stays as it was.
 */
#include <gtest/gtest.h>

#include "core/utils/json.h"
#include "xlsx_patch_fixture.h"

using namespace xfx;

namespace {

// Rows 1..n of Sheet1: A = n, B = n * 10.
QString numberRows(int n, const QString& extra = {}) {
  // For n = 2 this gives A1 = 1, B1 = 10, A2 = 2 and B2 = 20. The text in extra lands inside each
  // row, after the cell in B.
  QString rows;
  // The row number is put into extra before extra replaces %3: that is the last arg call, so a %1
  // arriving with it would stay in the XML as written. An extra without %1 adds nothing to the
  // row.
  for (int r = 1; r <= n; ++r)
    rows += QString("<row r=\"%1\"><c r=\"A%1\"><v>%1</v></c><c r=\"B%1\"><v>%2</v></c>%3</row>")
                .arg(r)
                .arg(r * 10)
                .arg(extra.contains("%1") ? QString(extra).replace("%1", QString::number(r)) : QString());
  return rows;
}

// The Book is zipped anew for each run, so a second operation never sees the result of the first.
XlsxPatchResult runRows(const Book& b, const Json& o) { return XlsxPatch::apply(b.zip(), o); }
// apply takes a list of operations, so the single object is wrapped in an array. With one
// operation per run, a done or failed line can only come from that operation.
Json op(const char* text) { return Json::array({Json::parse(text)}); }

// The name is the full path inside the package, and the sheet numbers in those paths follow the
// order in which the sheets are given to book.
QByteArray part(const XlsxPatchResult& r, const char* name) { return unzip(r.output)[name]; }

// Each case expects either a done line or a failed line, with the other left empty. The number of
// new rows may come from count or from the values: two values for C at row 5 give rows 5 and 6
// without a count. A count below the number of values is refused, and a count of 0 is reported as
// if none had been given. delete_rows accepts its row as the string "3", while insert_rows refuses
// the count "3".
TEST(XlsxRowMoves, CountsValuesAndDoneLines) {
  const Book b = book({{"Sheet1", rowsXml(numberRows(8))}});
  struct Case {
    const char* op;
    const char* done;
    const char* failed;
  } cases[] = {
      {R"({"op":"insert_rows","row":5,"columns":{"C":["31.2","30.9"]}})",
       "inserted 2 rows at row 5 of Sheet1 (rows 5\u20136 are new; the rows below moved down and every reference to "
       "them followed)",
       ""},
      {R"({"op":"insert_rows","row":5,"count":1})",
       "inserted 1 row at row 5 of Sheet1 (row 5 are new; the rows below moved down and every reference to them "
       "followed)",
       ""},
      {R"({"op":"insert_rows","row":5,"count":1,"columns":{"C":["31.2","30.9"]}})", "",
       "insert_rows: columns hold 2 values but only 1 rows are inserted"},
      {R"({"op":"insert_rows","row":5,"count":0,"columns":{"C":["1"]}})", "",
       "insert_rows: count (or values in columns) is needed"},
      {R"({"op":"insert_rows","row":5})", "", "insert_rows: count (or values in columns) is needed"},
      {R"({"op":"insert_rows","row":5,"count":10001})", "", "insert_rows: at most 10000 rows can be inserted at once"},
      {R"({"op":"insert_rows","row":5,"count":"3"})", "", "insert_rows: count must be a whole number"},
      {R"({"op":"insert_rows","row":5,"columns":"C"})", "",
       "insert_rows: columns must look like {\"C\": [\"31.2\", \"30.9\"]}"},
      {R"({"op":"insert_rows","row":5,"columns":{"C1":["1"]}})", "", "insert_rows: \"C1\" is not a column letter"},
      {R"({"op":"insert_rows","row":0,"count":1})", "", "insert_rows: row must be 1 or more"},
      {R"({"op":"delete_rows","row":7})",
       "deleted row 7 of Sheet1; the rows below moved up and every reference to them followed", ""},
      {R"({"op":"delete_rows","row":"3","count":2})",
       "deleted rows 3\u20134 of Sheet1; the rows below moved up and every reference to them followed", ""},
      {R"({"op":"delete_rows","row":6,"count":100})",
       "deleted rows 6\u2013105 of Sheet1; the rows below moved up and every reference to them followed", ""},
      {R"({"op":"delete_rows","row":6,"count":0})", "", "delete_rows: count must be 1 or more"},
  };
  for (const auto& c : cases) {
    const auto r = runRows(b, op(c.op));
    // An empty list joins to an empty string, so this one comparison also proves that a refused
    // case reports nothing as done. The expected text is read as UTF-8 because of the dash in the
    // row ranges.
    EXPECT_EQ(r.done.join("|"), QString::fromUtf8(c.done)) << c.op;
    EXPECT_EQ(r.failed.join("|"), QString::fromUtf8(c.failed)) << c.op;
  }
  // 10,000 rows at once are allowed.
  EXPECT_TRUE(runRows(b, op(R"({"op":"insert_rows","row":2,"count":10000})")).failed.isEmpty());
  // Values land in the new rows; the moved rows keep their values.
  const auto r = runRows(b, op(R"({"op":"insert_rows","row":5,"columns":{"C":["31.2","30.9"]}})"));
  // Two rows go in at row 5, so old row 5 is now row 7 and old row 8, with B = 80, is now row 10.
  // The two values for C fill the new rows from the top down.
  Doc d(part(r, "xl/worksheets/sheet1.xml"));
  EXPECT_EQ(d.v("C5"), "31.2");
  EXPECT_EQ(d.v("C6"), "30.9");
  EXPECT_EQ(d.v("A7"), "5");
  EXPECT_EQ(d.v("B10"), "80");
  const auto del = runRows(b, op(R"({"op":"delete_rows","row":6,"count":100})"));
  // The block reaches from row 6 to row 105, but only rows 6, 7 and 8 exist. Running past the last
  // row is no error, and 8 - 3 = 5 rows are left.
  EXPECT_EQ(Doc(part(del, "xl/worksheets/sheet1.xml")).count("//*[local-name()='row']"), 5);
}

// A formula follows a move only where it points at the moved sheet. B4 without a sheet name means
// the formula's own sheet, so the same text must change on one sheet and stay as it is on another.
TEST(XlsxRowMoves, FormulasEverywhereFollowOrTheMoveIsRefused) {
  const QString s1 = rowsXml(numberRows(8) +
                             "<row r=\"9\"><c r=\"C9\"><f>C5*2</f><v>0</v></c><c r=\"D9\"><f>SUM(B2:B8)</f></c></row>");
  const QString s2 =
      rowsXml("<row r=\"1\"><c r=\"A1\"><f>'sheet1'!B4+B4</f></c><c r=\"B1\"><f>Sheet1!B6</f></c></row>");
  const QString s3 = rowsXml("<row r=\"1\"><c r=\"A1\"><f>B4*2</f></c></row>");
  const Book b = book({{"Sheet1", s1}, {"Notes", s2}, {"Quiet", s3}});
  // The sheet is found although the name has a leading space and different capitals.
  auto r = runRows(b, op(R"({"op":"insert_rows","sheet":" SHEET1","row":3,"count":2})"));
  ASSERT_TRUE(r.failed.isEmpty()) << r.failed.join("|").toStdString();
  Doc one(part(r, "xl/worksheets/sheet1.xml")), two(part(r, "xl/worksheets/sheet2.xml"));
  // Two rows at row 3 push row 9 down to row 11, so the formulas are looked up at their new
  // addresses. C5 becomes C7. In SUM(B2:B8) the start lies above the insertion and stays, while
  // the end moves to B10.
  EXPECT_EQ(one.f("C11"), "C7*2");
  EXPECT_EQ(one.f("D11"), "SUM(B2:B10)");
  // Only the reference that names the sheet moves, from B4 to B6, and it keeps its quotes and
  // lower-case spelling. The plain B4 belongs to Notes, where no row moved.
  EXPECT_EQ(two.f("A1"), "'sheet1'!B6+B4");
  EXPECT_EQ(two.f("B1"), "Sheet1!B8");
  EXPECT_EQ(part(r, "xl/worksheets/sheet3.xml"), unzip(b.zip())["xl/worksheets/sheet3.xml"]);  // never mentions Sheet1
  // Deleting the row C9 reads is refused, and nothing changes.
  r = runRows(b, op(R"({"op":"delete_rows","row":5})"));
  // D9 sums B2:B8 and also loses a cell, yet it is not listed: a range that keeps some of its rows
  // can shrink. C9 reads the single cell C5, which would leave it nothing to point at.
  EXPECT_EQ(r.failed,
            QStringList{"delete_rows: deleting row 5 of \"Sheet1\" would break: Sheet1!C9 (=C5*2) refers to C5 in the "
                        "deleted rows. Change or clear those first"});
  EXPECT_EQ(part(r, "xl/worksheets/sheet1.xml"), unzip(b.zip())["xl/worksheets/sheet1.xml"]);
  // Several sheets at once cannot be moved.
  const Book three = book({{"Sheet1", rowsXml(numberRows(3))},
                           {"S", rowsXml("<row r=\"1\"><c r=\"A1\"><f>SUM(Sheet1:Sheet3!A1)</f></c></row>")}});
  // The book has only the sheets Sheet1 and S, so the span to Sheet3 is not even complete. The
  // form of the reference is enough to refuse the move, although the insertion itself would break
  // no cell.
  EXPECT_EQ(runRows(three, op(R"({"op":"insert_rows","row":1,"count":1})")).failed,
            QStringList{"insert_rows: a formula refers to several sheets at once (like Sheet1:Sheet3!A1), which cannot "
                        "be moved safely here"});
}

TEST(XlsxRowMoves, BreakingEntriesAreCountedPastFive) {
  QString rows = numberRows(4);
  // Seven formulas, C10 to C16, read the absolute cell $A$2. Both uses of %1 take the row number,
  // so each formula has its own text and the message shows which ones were listed.
  for (int r = 10; r <= 16; ++r) rows += QString("<row r=\"%1\"><c r=\"C%1\"><f>$A$2+%1</f></c></row>").arg(r);
  const auto r = runRows(book({{"Sheet1", rowsXml(rows)}}), op(R"({"op":"delete_rows","row":2})"));
  // The size is asserted first because the next check indexes the list. Five entries are spelled
  // out, C10 to C14, and the remaining two, C15 and C16, appear only as the number in brackets.
  ASSERT_EQ(r.failed.size(), 1);
  EXPECT_TRUE(r.failed[0].endsWith(
      "Sheet1!C14 (=$A$2+14) refers to $A$2 in the deleted rows (and 2 more). Change or clear those first"))
      << r.failed[0].toStdString();
}

TEST(XlsxRowMoves, SharedFormulasStayOrAreTakenApart) {
  // C2 holds the text of the shared formula and its range C2:C10. C3 to C10 carry just the group
  // number, so their formulas exist only as C2's text shifted down by their distance from it.
  QString rows;
  for (int r = 2; r <= 10; ++r)
    rows += r == 2
                ? QString(
                      "<row r=\"2\"><c r=\"B2\"><v>1</v></c><c r=\"C2\"><f t=\"shared\" ref=\"C2:C10\" "
                      "si=\"0\">B2*2</f></c></row>")
                : QString("<row r=\"%1\"><c r=\"B%1\"><v>%1</v></c><c r=\"C%1\"><f t=\"shared\" si=\"0\"/></c></row>")
                      .arg(r);
  const Book b = book({{"Sheet1", rowsXml(rows)}});
  // Row 20 lies below the group and below the cells it reads, so nothing in it moves and the
  // shared form can stay.
  auto r = runRows(b, op(R"({"op":"insert_rows","row":20,"count":2})"));
  EXPECT_EQ(Doc(part(r, "xl/worksheets/sheet1.xml")).attr("//*[@r='C2']/*[local-name()='f']", "ref"), "C2:C10");
  // Row 5 cuts through the group. After the move, the distance from C2 no longer gives the right
  // formula for the lower members, so they need texts of their own.
  r = runRows(b, op(R"({"op":"insert_rows","row":5,"count":2})"));
  Doc d(part(r, "xl/worksheets/sheet1.xml"));
  EXPECT_EQ(d.count("//*[local-name()='f'][@t='shared']"), 0);
  EXPECT_EQ(d.f("C4"), "B4*2");
  // This cell was C5, which stood for B5*2. Two new rows above it move both the cell and its
  // reference, giving B7*2 in C7. In the same way, C10 becomes C12.
  EXPECT_EQ(d.f("C7"), "B7*2");
  EXPECT_EQ(d.f("C12"), "B12*2");
  // The only written copy of the formula sits in row 2, so the members must get their own text
  // before that row is removed. Old C3, which stood for B3*2, becomes C2 with B2*2, and old C10
  // becomes C9.
  r = runRows(b, op(R"({"op":"delete_rows","row":2,"count":1})"));  // the master goes
  Doc m(part(r, "xl/worksheets/sheet1.xml"));
  EXPECT_EQ(m.f("C2"), "B2*2");
  EXPECT_EQ(m.f("C9"), "B9*2");
  EXPECT_EQ(m.count("//*[local-name()='f'][@si]"), 0);
  // On another sheet: members reading one row each are taken apart; one absolute cell stays.
  const Book other = book(
      {{"Sheet1", rowsXml(numberRows(10))},
       {"Sum",
        rowsXml(
            "<row r=\"1\"><c r=\"A1\"><f t=\"shared\" ref=\"A1:A10\" si=\"0\">Sheet1!A1</f></c>"
            "<c r=\"B1\"><f t=\"shared\" ref=\"B1:B3\" si=\"1\">Sheet1!$A$1</f></c></row>"
            "<row r=\"2\"><c r=\"A2\"><f t=\"shared\" si=\"0\"/></c><c r=\"B2\"><f t=\"shared\" si=\"1\"/></c></row>"
            "<row r=\"7\"><c r=\"A7\"><f t=\"shared\" si=\"0\"/></c></row>")}});
  // Row 5 is inserted in Sheet1 while the formulas sit on Sum, whose rows stay put. The relative
  // group stops being regular: its fourth member still reads A4, but the fifth must now read A6.
  // The group on $A$1 has the same text in each member and reads a cell above row 5, so its group
  // number survives.
  r = runRows(other, op(R"({"op":"insert_rows","row":5,"count":1})"));
  Doc o(part(r, "xl/worksheets/sheet2.xml"));
  EXPECT_EQ(o.f("A7"), "Sheet1!A8");
  EXPECT_EQ(o.f("A2"), "Sheet1!A2");
  EXPECT_EQ(o.attr("//*[@r='B2']/*[local-name()='f']", "si"), "1");
}

TEST(XlsxRowMoves, RangesRulesLinksBreaksAndNames) {
  const QString extras =
      "<mergeCells count=\"2\"><mergeCell ref=\"B4:C4\"/><mergeCell ref=\"B5:B7\"/></mergeCells>"
      "<conditionalFormatting sqref=\"A2:A9\"><cfRule type=\"expression\" "
      "priority=\"1\"><formula>A5&gt;1</formula></cfRule></conditionalFormatting>"
      "<dataValidations count=\"1\"><dataValidation type=\"whole\" "
      "sqref=\"A5:A9\"><formula1>A5</formula1></dataValidation></dataValidations>"
      "<hyperlinks><hyperlink ref=\"A2\" location=\"'Sheet1'!B7\" display=\"x\"/></hyperlinks>"
      "<rowBreaks count=\"1\" manualBreakCount=\"1\"><brk id=\"12\" max=\"16383\" man=\"1\"/></rowBreaks>";
  const QString workbookNames =
      "<definedNames><definedName name=\"_xlnm._FilterDatabase\" localSheetId=\"0\" "
      "hidden=\"1\">Sheet1!$A$5:$B$9</definedName>"
      "<definedName name=\"Depths\">Sheet1!$B$2:$B$12</definedName></definedNames>";
  const Book b = book({{"Sheet1", rowsXml(numberRows(12)) + extras}}, workbookNames);
  // Two rows at row 3 add 2 to each row number from 3 on. Break 12 becomes 14, link target B7
  // becomes B9, and the end of A2:A9 becomes A11. The start in row 2 does not move.
  auto r = runRows(b, op(R"({"op":"insert_rows","row":3,"count":2})"));
  ASSERT_TRUE(r.failed.isEmpty()) << r.failed.join("|").toStdString();
  Doc d(part(r, "xl/worksheets/sheet1.xml"));
  EXPECT_EQ(d.attr("//*[local-name()='brk']", "id"), "14");
  EXPECT_EQ(d.attr("//*[local-name()='hyperlink']", "location"), "'Sheet1'!B9");
  EXPECT_EQ(d.attr("//*[local-name()='conditionalFormatting']", "sqref"), "A2:A11");
  EXPECT_EQ(QString::fromUtf8(d.doc.select_node("//*[local-name()='formula']").node().text().get()), "A7>1");
  EXPECT_TRUE(part(r, "xl/workbook.xml").contains("Sheet1!$B$2:$B$14"));
  // Deleting: one-cell merges go, the validation over deleted rows goes with its holder, the
  // rule reading a deleted relative cell is re-pointed, the filter range name is dropped.
  r = runRows(b, op(R"({"op":"delete_rows","row":4,"count":6})"));
  ASSERT_TRUE(r.failed.isEmpty()) << r.failed.join("|").toStdString();
  EXPECT_TRUE(part(r, "xl/workbook.xml").contains("Sheet1!$B$2:$B$6"));
  Doc g(part(r, "xl/worksheets/sheet1.xml"));
  EXPECT_EQ(g.count("//*[local-name()='mergeCell']"), 0);
  // The holder must go together with its last entry; an empty mergeCells or dataValidations
  // element would otherwise stay in the sheet.
  EXPECT_EQ(g.count("//*[local-name()='mergeCells']"), 0);
  EXPECT_EQ(g.count("//*[local-name()='dataValidations']"), 0);
  EXPECT_EQ(g.attr("//*[local-name()='brk']", "id"), "6");
  EXPECT_EQ(QString::fromUtf8(g.doc.select_node("//*[local-name()='formula']").node().text().get()), "A4>1");
  // The range of this name, rows 5 to 9, is deleted completely. It is dropped without a refusal,
  // unlike the ordinary name Top in the next case.
  EXPECT_FALSE(part(r, "xl/workbook.xml").contains("_FilterDatabase"));
  // Another name whose rows all go refuses the move; a validation reading $A$5 too.
  const Book named = book({{"Sheet1", rowsXml(numberRows(12))}},
                          "<definedNames><definedName name=\"Top\">Sheet1!$A$5:$A$6</definedName></definedNames>");
  EXPECT_EQ(runRows(named, op(R"({"op":"delete_rows","row":5,"count":2})")).failed,
            QStringList{"delete_rows: deleting rows 5\u20136 of \"Sheet1\" would break: the name \"Top\" "
                        "(=Sheet1!$A$5:$A$6) refers to "
                        "Sheet1!$A$5:$A$6. Change or clear those first"});
  // Neither rule gets the re-pointing seen above. The first reads an absolute cell. The second is
  // relative but sits on another sheet and names Sheet1, so it counts as a broken reference too.
  const Book rule = book(
      {{"Sheet1", rowsXml(numberRows(12)) +
                      "<dataValidations count=\"1\"><dataValidation "
                      "sqref=\"C1\"><formula1>$A$5</formula1></dataValidation></dataValidations>"},
       {"Other", rowsXml("") + "<conditionalFormatting sqref=\"A1\"><cfRule "
                               "type=\"expression\"><formula>Sheet1!A5=1</formula></cfRule></conditionalFormatting>"}});
  const auto refused = runRows(rule, op(R"({"op":"delete_rows","row":5})"));
  ASSERT_EQ(refused.failed.size(), 1);
  // One failed line gathers the breaking entries of both sheets, parted by semicolons, so a single
  // run shows everything that has to be changed first.
  EXPECT_EQ(refused.failed[0],
            "delete_rows: deleting row 5 of \"Sheet1\" would break: a conditional format or data validation "
            "rule on \"Sheet1\" (=$A$5) refers to $A$5 in the deleted rows; a conditional format or data "
            "validation rule on \"Other\" (=Sheet1!A5=1) refers to Sheet1!A5 in the deleted rows. Change or clear "
            "those first");
}

// Builds a book with one sheet plus a relationships part for that sheet. Each entry of rels is a
// type, given as the last piece of its address, and a target. Targets are written relative to
// xl/worksheets, so ../tables/table1.xml means the part xl/tables/table1.xml, which the caller
// supplies in parts under its full name.
Book withParts(const QString& sheetBody, const std::vector<std::pair<QString, QString>>& rels,
               const std::vector<std::pair<QString, QString>>& parts) {
  Book b = book({{"Sheet1", sheetBody}});
  QString r = QString::fromLatin1(kDecl) +
              "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  int i = 1;
  // The ids run rId1, rId2 and so on in list order. The last three fields are filled by a single
  // arg call, so a percent sign inside a target is not taken for a placeholder. Web targets are
  // marked External, since they name no part of the package.
  for (const auto& [type, target] : rels)
    r += QString(
             "<Relationship Id=\"rId%1\" "
             "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/%2\" Target=\"%3\"%4/>")
             .arg(i++)
             .arg(type, target, target.startsWith("http") ? " TargetMode=\"External\"" : "");
  b.add("xl/worksheets/_rels/sheet1.xml.rels", r + "</Relationships>");
  for (const auto& [name, text] : parts) b.add(name, text);
  return b;
}

TEST(XlsxRowMoves, TablesDrawingsNotesAndComments) {
  const QString table = QString::fromLatin1(kDecl) + "<table xmlns=\"" + kMain +
                        "\" id=\"1\" name=\"T\" displayName=\"Pipes\" ref=\"A1:C5\"><autoFilter ref=\"A1:C5\"/>"
                        "<tableColumns count=\"1\"><tableColumn id=\"1\" name=\"A\"/></tableColumns></table>";
  const char* xdr = "http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing";
  // A negative to stands for a picture without an end cell, which carries a size instead. Rows in
  // a drawing count from 0: from 4 and to 7 cover sheet rows 5 to 8. The offsets 9 and 7 differ,
  // so a changed end offset can be told apart from the start.
  auto anchor = [](const char* kind, int from, int to, const char* name) {
    return QString(
               "<xdr:%1><xdr:from><xdr:col>1</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>%2</xdr:row><xdr:rowOff>9</"
               "xdr:rowOff></xdr:from>"
               "%3<xdr:pic><xdr:nvPicPr><xdr:cNvPr id=\"2\" "
               "name=\"%4\"/></xdr:nvPicPr></xdr:pic><xdr:clientData/></xdr:%1>")
        .arg(kind)
        .arg(from)
        .arg(to < 0 ? QString("<xdr:ext cx=\"1\" cy=\"1\"/>")
                    : QString("<xdr:to><xdr:col>3</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>%1</"
                              "xdr:row><xdr:rowOff>7</xdr:rowOff></xdr:to>")
                          .arg(to))
        .arg(name);
  };
  const QString drawing = QString::fromLatin1(kDecl) + "<xdr:wsDr xmlns:xdr=\"" + xdr + "\">" +
                          anchor("twoCellAnchor", 4, 7, "Rig") + anchor("oneCellAnchor", 9, -1, "Logo") + "</xdr:wsDr>";
  // Of the eight anchor numbers, the third and the seventh are the top and bottom rows, here 4 and
  // 8. Row and Column also count from 0, so 5 and 1 mean B6, the cell that both comment parts
  // name.
  const QString vml =
      "<xml xmlns:x=\"urn:schemas-microsoft-com:office:excel\"><v:shape><x:ClientData ObjectType=\"Note\">"
      "<x:Anchor>\n 1, 15, 4, 10, 3, 15, 8, "
      "4</x:Anchor><x:Row>5</x:Row><x:Column>1</x:Column></x:ClientData></v:shape></xml>";
  const QString comments = QString::fromLatin1(kDecl) + "<comments xmlns=\"" + kMain +
                           "\"><authors><author>a</author></authors><commentList><comment ref=\"B6\" "
                           "authorId=\"0\"><text><t>x</t></text></comment></commentList></comments>";
  const QString threaded =
      QString::fromLatin1(kDecl) +
      "<ThreadedComments xmlns=\"http://schemas.microsoft.com/office/spreadsheetml/2018/threadedcomments\">"
      "<threadedComment ref=\"B6\" id=\"{1}\"><text>x</text></threadedComment></ThreadedComments>";
  // The list mixes relative targets, one target from the package root, a web link, and an image
  // that is not in the package. The last two have no part to rewrite, and the move must still
  // succeed.
  const Book b = withParts(rowsXml(numberRows(12)),
                           {{"table", "../tables/table1.xml"},
                            {"drawing", "../drawings/drawing1.xml"},
                            {"vmlDrawing", "../drawings/vmlDrawing1.vml"},
                            {"comments", "/xl/comments1.xml"},
                            {"threadedComment", "../threadedComments/threadedComment1.xml"},
                            {"hyperlink", "http://example.com/x"},
                            {"image", "../media/missing.png"}},
                           {{"xl/tables/table1.xml", table},
                            {"xl/drawings/drawing1.xml", drawing},
                            {"xl/drawings/vmlDrawing1.vml", vml},
                            {"xl/comments1.xml", comments},
                            {"xl/threadedComments/threadedComment1.xml", threaded}});
  auto r = runRows(b, op(R"({"op":"insert_rows","row":2,"count":2})"));
  ASSERT_TRUE(r.failed.isEmpty()) << r.failed.join("|").toStdString();
  // Only the row numbers change, each by 2. The columns, the offsets and the line break at the
  // start of the anchor stay as they were.
  EXPECT_TRUE(part(r, "xl/drawings/vmlDrawing1.vml")
                  .contains("<x:Anchor>\n 1, 15, 6, 10, 3, 15, 10, 4</x:Anchor><x:Row>7</x:Row>"));
  EXPECT_EQ(Doc(part(r, "xl/tables/table1.xml")).attr("/*", "ref"), "A1:C7");
  EXPECT_EQ(Doc(part(r, "xl/comments1.xml")).attr("//*[local-name()='comment']", "ref"), "B8");
  Doc dr(part(r, "xl/drawings/drawing1.xml"));
  auto rows = [](const Doc& d) {
    QStringList out;
    for (auto x : d.doc.select_nodes("//*[local-name()='row']")) out << x.node().text().get();
    return out.join(",");
  };
  // The picture's from 4 and to 7 become 6 and 9, and the start of Logo goes from 9 to 11.
  EXPECT_EQ(rows(dr), "6,9,11");
  // Deleting inside a picture shrinks it; deleting its end moves the end to the block's first row.
  r = runRows(b, op(R"({"op":"delete_rows","row":6,"count":2})"));
  EXPECT_EQ(r.failed.size(), 1);  // the comments on B6
  // The sentence appears twice because B6 has an entry in the comments part and another in the
  // threaded comments part, and each is reported.
  EXPECT_EQ(
      r.failed[0],
      "delete_rows: deleting rows 6\u20137 of \"Sheet1\" would break: the comment on Sheet1!B6 is in the deleted rows; "
      "the comment on Sheet1!B6 is in the deleted rows. Change or clear those first");
  // The same drawing and table without comments, so that deletions get past the refusal just seen.
  const Book pics =
      withParts(rowsXml(numberRows(12)), {{"drawing", "../drawings/drawing1.xml"}, {"table", "../tables/table1.xml"}},
                {{"xl/drawings/drawing1.xml", drawing}, {"xl/tables/table1.xml", table}});
  r = runRows(pics, op(R"({"op":"delete_rows","row":6,"count":2})"));
  ASSERT_TRUE(r.failed.isEmpty()) << r.failed.join("|").toStdString();
  // Sheet rows 6 and 7 are drawing rows 5 and 6. They lie inside Rig, whose end moves from 7 to 5,
  // while Logo moves from 9 to 7.
  EXPECT_EQ(rows(Doc(part(r, "xl/drawings/drawing1.xml"))), "4,5,7");
  r = runRows(pics, op(R"({"op":"delete_rows","row":7,"count":3})"));
  Doc end(part(r, "xl/drawings/drawing1.xml"));
  // Sheet rows 7 to 9 are drawing rows 6 to 8. The end of Rig, 7, lies in that block and falls
  // back to 6; its offset becomes 0, since it measured into a row that is gone. Logo sat just
  // below the block and moves from 9 to 6.
  EXPECT_EQ(rows(end), "4,6,6");
  EXPECT_EQ(
      QString::fromUtf8(end.doc.select_node("//*[local-name()='to']/*[local-name()='rowOff']").node().text().get()),
      "0");
  const auto gone = runRows(pics, op(R"({"op":"delete_rows","row":4,"count":5})"));
  EXPECT_TRUE(gone.failed[0].contains("\"Rig\" sits wholly in the deleted rows")) << gone.failed[0].toStdString();
  // Tables: every row, the header row, or fewer rows.
  EXPECT_TRUE(runRows(pics, op(R"({"op":"delete_rows","row":2,"count":4})"))
                  .failed[0]
                  .contains("every row of table \"Pipes\""));
  EXPECT_TRUE(
      runRows(pics, op(R"({"op":"delete_rows","row":1})")).failed[0].contains("the header row of table \"Pipes\""));
  const Book tableOnly =
      withParts(rowsXml(numberRows(12)), {{"table", "../tables/table1.xml"}}, {{"xl/tables/table1.xml", table}});
  // The table covers rows 1 to 5. Deleting rows 2 to 4 leaves the header and one data row, so the
  // range becomes A1:C2. Taking row 5 as well would be the refused case above.
  r = runRows(tableOnly, op(R"({"op":"delete_rows","row":2,"count":3})"));
  ASSERT_TRUE(r.failed.isEmpty());
  EXPECT_EQ(Doc(part(r, "xl/tables/table1.xml")).attr("/*", "ref"), "A1:C2");
}

TEST(XlsxRowMoves, ChartsPivotsAndArrayFormulas) {
  const QString chart =
      QString::fromLatin1(kDecl) +
      "<c:chartSpace xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\"><c:chart><c:ser>"
      "<c:val><c:numRef><c:f>Sheet1!$B$5:$B$9</c:f><c:numCache><c:pt "
      "idx=\"0\"><c:v>50</c:v></c:pt></c:numCache></c:numRef></c:val>"
      "</c:ser></c:chart></c:chartSpace>";
  Book b = book({{"Sheet1", rowsXml(numberRows(12) + "<row r=\"14\"><c r=\"C14\"><f>B5</f></c></row>")}});
  b.add("xl/charts/chart1.xml", chart);
  // Both insertions must give the same range. At row 7 the new rows fall inside B5:B9. At row 5
  // they come right at its start, where a plain shift would give B7:B11; the start stays at 5 so
  // that the chart takes in the new rows.
  for (const char* at : {R"({"op":"insert_rows","row":5,"count":2})", R"({"op":"insert_rows","row":7,"count":2})"}) {
    const auto r = runRows(b, op(at));
    EXPECT_TRUE(part(r, "xl/charts/chart1.xml").contains("<c:f>Sheet1!$B$5:$B$11</c:f>")) << at;
  }
  const auto refused = runRows(b, op(R"({"op":"delete_rows","row":5,"count":5})"));
  EXPECT_EQ(refused.failed,
            QStringList{"delete_rows: deleting rows 5\u20139 of \"Sheet1\" would break: Sheet1!C14 (=B5) refers to B5 "
                        "in the deleted rows; a chart's data (Sheet1!$B$5:$B$9). Change or clear those first"});
  // A refusal found at the charts leaves the worksheets as they were.
  Book chartOnly = book({{"Sheet1", rowsXml(numberRows(12))}});
  chartOnly.add("xl/charts/chart1.xml", chart);
  const auto late = runRows(chartOnly, op(R"({"op":"delete_rows","row":5,"count":5})"));
  EXPECT_EQ(late.failed.size(), 1);
  EXPECT_EQ(part(late, "xl/worksheets/sheet1.xml"), unzip(chartOnly.zip())["xl/worksheets/sheet1.xml"]);
  // Pivot caches over the sheet refuse every move; over another sheet they do not.
  Book pivot = book({{"Sheet1", rowsXml(numberRows(4))}, {"Data & more", rowsXml(numberRows(4))}});
  // The sheet name is escaped in the pivot cache as it must be in XML, and it has to be matched
  // against the name Data & more after unescaping.
  pivot.add("xl/pivotCache/pivotCacheDefinition1.xml",
            "<pivotCacheDefinition><cacheSource type=\"worksheet\"><worksheetSource ref=\"A1:B4\" sheet=\"Data &amp; "
            "more\"/></cacheSource></pivotCacheDefinition>");
  EXPECT_TRUE(runRows(pivot, op(R"({"op":"insert_rows","row":2,"count":1})")).failed.isEmpty());
  EXPECT_EQ(runRows(pivot, op(R"({"op":"delete_rows","sheet":"Data & more","row":2})")).failed,
            QStringList{"delete_rows: a pivot table reads its data from sheet \"Data & more\"; insert or delete rows "
                        "there in Excel"});
  // Here the sheet holds the pivot table itself, which shows only in the type of its relationship;
  // no cache part is present.
  const Book table = withParts(rowsXml(numberRows(4)), {{"pivotTable", "../pivotTables/pivotTable1.xml"}},
                               {{"xl/pivotTables/pivotTable1.xml", "<pivotTableDefinition/>"}});
  EXPECT_EQ(runRows(table, op(R"({"op":"insert_rows","row":2,"count":1})")).failed,
            QStringList{"insert_rows: sheet \"Sheet1\" holds a pivot table; insert or delete rows there in Excel"});
  const Book array =
      book({{"Sheet1",
             rowsXml(numberRows(4) + "<row r=\"6\"><c r=\"D6\"><f t=\"array\" ref=\"D6:D7\">A1:A2*2</f></c></row>")}});
  // The array formula starts at D6, so a row inserted at 2 would move it. An insertion at row 9 is
  // below both its cells and the cells it reads, and is accepted.
  EXPECT_EQ(runRows(array, op(R"({"op":"insert_rows","row":2,"count":1})")).failed,
            QStringList{"insert_rows: Sheet1!D6 holds an array formula or data table that would move; insert or delete "
                        "these rows in Excel"});
  EXPECT_TRUE(runRows(array, op(R"({"op":"insert_rows","row":9,"count":1})")).failed.isEmpty());
}

TEST(XlsxRowMoves, NewRowsContinueTheFormulasAbove) {
  // A running total: D2 = C2, then D3 = D2 + C3 and so on, a sum below it.
  QString rows;
  // Column D is a chain in which each total reads the one above. Only D2 breaks the pattern, as it
  // has no total to add to, and that makes an insertion at row 2 the hard case.
  for (int r = 2; r <= 8; ++r)
    rows += QString(
                "<row r=\"%1\" ht=\"18\" customHeight=\"1\"><c r=\"C%1\" s=\"1\"><v>30</v></c><c r=\"D%1\" "
                "s=\"2\"><f>%2</f></c></row>")
                .arg(r)
                .arg(r == 2 ? QString("C2") : QString("D%1+C%2").arg(r - 1).arg(r));
  rows += "<row r=\"10\"><c r=\"D10\"><f>SUM(C2:C8)</f></c></row>";
  const Book b = book({{"Tally", rowsXml(rows)}});
  auto r = runRows(b, op(R"({"op":"insert_rows","row":2,"columns":{"C":["31","32"]}})"));
  ASSERT_TRUE(r.failed.isEmpty()) << r.failed.join("|").toStdString();
  Doc d(part(r, "xl/worksheets/sheet1.xml"));
  // The new rows 2 and 3 take over the head of the chain. Old D2, now D4, must change from C2 to
  // D3+C4; with a mere shift it would read C4 alone and the totals would leave out 31 and 32.
  EXPECT_EQ(d.f("D2"), "C2");
  EXPECT_EQ(d.f("D3"), "D2+C3");
  EXPECT_EQ(d.f("D4"), "D3+C4");
  EXPECT_EQ(d.f("D10"), "D9+C10");
  // The insertion is at the first row of the summed range. The start stays at C2 and only the end
  // moves, from C8 to C10, so the sum includes the new values.
  EXPECT_EQ(d.f("D12"), "SUM(C2:C10)");
  EXPECT_EQ(d.v("D10"), "273");  // worked out: 31 + 32 + 7 x 30
  EXPECT_EQ(d.attr("//*[@r='3']", "ht"), "18");
  EXPECT_EQ(d.attr("//*[@r='C3']", "s"), "1");
  EXPECT_TRUE(r.done.contains(
      "the formulas of column D continue their pattern from row 2, so running totals include the new rows"));
  EXPECT_TRUE(r.done.contains("Tally!D12: now covers C2:C10, including the new rows"))
      << r.done.join("|").toStdString();
  // Below the last row: no model row, bare rows.
  r = runRows(b, op(R"({"op":"insert_rows","row":30,"count":2})"));
  Doc bare(part(r, "xl/worksheets/sheet1.xml"));
  // The query counts cells under row 30, so it holds whether the row is written empty or not
  // written.
  EXPECT_EQ(bare.count("//*[@r='30']/*"), 0);
}

}  // namespace

TEST(XlsxRowMoves, NewRowsTakeFormulasOnlyWhereAColumnRunsThroughThem) {
  // Rows 1-4 hold A and B, C = A * B filled down; row 5 totals C; row 7 holds a note.
  QString rows = numberRows(4, "<c r=\"C%1\"><f>A%1*B%1</f></c>");
  rows += "<row r=\"5\"><c r=\"C5\"><f>SUM(C1:C4)</f></c></row>";
  rows += "<row r=\"7\"><c r=\"A7\" t=\"inlineStr\"><is><t>note</t></is></c></row>";
  const Book b = book({{"Sheet1", rowsXml(rows)}});
  struct Case {
    int row;
    int newRow;
    const char* want;  // the new row's formula in C, or "" for none
  };
  // Inserting at row 5 pushes the total down to C6 and puts the new row directly under C4, so the
  // product formula continues. Inserting at row 6 puts the new row under the total, and a copy of
  // the sum there would make no sense.
  for (const Case& c : std::initializer_list<Case>{
           {3, 3, "<f>A3*B3</f>"},  // inside the filled-down column
           {5, 5, "<f>A5*B5</f>"},  // right under the run, above the total: the run goes on
           {6, 6, ""},              // under the total: a blank row takes no formula
           {9, 9, ""},              // far below everything
       }) {
    // The bytes made by toUtf8 live until the end of this statement, which is long enough for op
    // to parse them.
    const auto r =
        runRows(b, op(QString(R"({"op":"insert_rows","row":%1,"count":1})").arg(c.row).toUtf8().constData()));
    ASSERT_TRUE(r.failed.isEmpty()) << r.failed.join("\n").toStdString();
    const QString sheet = QString::fromUtf8(part(r, "xl/worksheets/sheet1.xml"));
    const QString cell = QString("<c r=\"C%1\">").arg(c.newRow);
    const qsizetype at = sheet.indexOf(cell);
    // Cuts out what follows the opening tag of the cell up to and including the end of its
    // formula, such as <f>A3*B3</f>. A stored result after it is left out. A cell that is not
    // there gives an empty string, which is what the last two cases expect.
    const QString got =
        at < 0 ? QString() : sheet.mid(at + cell.size(), sheet.indexOf("</f>", at) + 4 - at - cell.size());
    EXPECT_EQ(got.toStdString(), std::string(c.want)) << "row " << c.row << ": " << sheet.toStdString();
  }
}
