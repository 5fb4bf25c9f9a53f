/*
 * Drives the workbook patch through its JSON operations for filling down, inserting values and
 * renaming a sheet, and tests the helpers for formula runs and short numbers directly. A test
 * builds a small package in memory, sends an operation through the patch, then reads two things
 * back: the result's lists (done, failed, flags, touchedSheets) and the XML of the output package.
 * The input book is not changed by a run, so several runs can start from the same one in whatever
 * order. Most messages are compared as whole strings, so a change of wording in the patch has to
 * be made here too.
 */
#include <gtest/gtest.h>

#include "core/export/xlsx_patch_book.h"
#include "core/utils/json.h"
#include "xlsx_patch_fixture.h"

using namespace xfx;

namespace {

// Wraps one operation object in an array, because apply() takes a list of operations. The book is
// zipped anew on each call, so no run sees what an earlier one did.
XlsxPatchResult runFill(const Book& b, const char* o) {
  return XlsxPatch::apply(b.zip(), Json::array({Json::parse(o)}));
}
// Relies on book() numbering its sheet files from 1 in the order given. A part absent from the
// output comes back as an empty array, not as an error, so Doc then reads empty strings from it.
QByteArray sheet1(const XlsxPatchResult& r) { return unzip(r.output)["xl/worksheets/sheet1.xml"]; }

// One sheet serves the successes and the refusals: B3 is a plain number, D6 a formula with format
// 2, E6 an array formula, D9 a value lying in the way, and D90 the master of a shared formula.
TEST(XlsxFillDown, FormulasAndValuesGoDownTheColumn) {
  QString rows = "<row r=\"3\"><c r=\"B3\" s=\"1\" t=\"n\"><v>7</v></c></row>";
  rows +=
      "<row r=\"6\"><c r=\"C6\"><v>1</v></c><c r=\"D6\" s=\"2\"><f>C6*2</f></c><c r=\"E6\"><f t=\"array\" "
      "ref=\"E6\">C6</f></c></row>";
  rows += "<row r=\"9\"><c r=\"D9\" s=\"1\"><v>5</v></c></row>";
  // D90 is the master for D90:D91. A fill that ends at row 85 stays clear of it, while the refusal
  // with to_row 95 would overwrite it and leave D91 without its formula.
  rows += "<row r=\"90\"><c r=\"D90\"><f t=\"shared\" ref=\"D90:D91\" si=\"0\">C90</f></c></row>";
  const Book b = book({{"Tally", "<dimension ref=\"B3:F90\"/>" + rowsXml(rows)}});
  // D85 is 79 rows below D6, so the relative C6 becomes C85 and the rest of the formula stays.
  // Rows 7, 8 and 10 to 85 are not in the sheet beforehand and have to be made.
  auto r = runFill(b, R"({"op":"fill_down","range":"D6:D85"})");
  ASSERT_TRUE(r.failed.isEmpty()) << r.failed.join("|").toStdString();
  EXPECT_EQ(r.done, QStringList{"filled Tally!D6 down to D85"});
  Doc d(sheet1(r));
  EXPECT_EQ(d.f("D7"), "C7*2");
  EXPECT_EQ(d.f("D85"), "C85*2");
  EXPECT_EQ(d.attr("//*[@r='D85']", "s"), "2");
  EXPECT_EQ(d.f("D9"), "C9*2");  // the value below was replaced
  // The same operation given as a start cell and a last row in place of a range. A number is
  // copied as it is, not counted up, and its type and format go with it.
  r = runFill(b, R"({"op":"fill_down","cell":"B3","to_row":10})");
  Doc v(sheet1(r));
  EXPECT_EQ(v.v("B10"), "7");
  EXPECT_EQ(v.t("B10"), "n");
  EXPECT_EQ(v.attr("//*[@r='B4']", "s"), "1");
  // Pairs an operation with its exact refusal. The first three concern the shape of the range,
  // then come empty or unsuitable start cells, and last the limits of to_row: 0 lies below the
  // first row and 2000000 beyond the sheet's last, 1048576.
  struct Case {
    const char* op;
    const char* failed;
  } refusals[] = {
      {R"({"op":"fill_down","range":"D6:D6"})", "fill_down: the range must start at its top-left cell and go down"},
      {R"({"op":"fill_down","range":"D85:D6"})", "fill_down: the range must start at its top-left cell and go down"},
      {R"({"op":"fill_down","range":"D6"})", "fill_down: range must look like \"D6:D85\""},
      {R"({"op":"fill_down","range":"A1:A5"})", "fill_down: Tally!A1 is empty"},
      {R"({"op":"fill_down","range":"E6:E8"})", "fill_down: Tally!E6 holds an array formula; fill it down in Excel"},
      {R"({"op":"fill_down","range":"F60:F95"})", "fill_down: Tally!F60 is empty"},
      {R"({"op":"fill_down","cell":"D6","to_row":0})", "fill_down: to_row must be 1 or more"},
      {R"({"op":"fill_down","cell":"D6","to_row":95})",
       "fill_down: Tally!D90 holds a formula that other cells share; fill down to the row above it"},
      {R"({"op":"fill_down","cell":"C6","to_row":2000000})", "fill_down: cell must lie within A1:XFD1048576"},
  };
  // The failures are joined before comparing, so a second, unexpected message shows up as a
  // mismatch too.
  for (const auto& c : refusals) {
    const auto f = runFill(b, c.op);
    EXPECT_EQ(f.failed.join("|"), QString::fromUtf8(c.failed)) << c.op;
  }
  // A shared master below: nothing of the fill stays.
  Book shared = book({{"S", rowsXml("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row><row r=\"3\"><c r=\"A3\"><f "
                                    "t=\"shared\" ref=\"A3:A4\" si=\"0\">B3</f></c></row>")}});
  const auto kept = runFill(shared, R"({"op":"fill_down","range":"A1:A4"})");
  EXPECT_EQ(kept.failed.size(), 1);
  // The fill from A1 would write A2 before it meets the master in A3, so this needs the refusal to
  // come before the writing or to undo it. Comparing bytes also catches a part that was merely
  // written out again.
  EXPECT_EQ(sheet1(kept), unzip(shared.zip())["xl/worksheets/sheet1.xml"]);
}

// patternOf() gets formulas written so that equal steps read alike, and answers with how many lead
// formulas to skip and how many then repeat. A running total skips its first formula and repeats
// one, giving (1, 1); two alternating formulas give (0, 2).
TEST(XlsxFillDown, PatternsOfFormulaRuns) {
  const QStringList total{"C2", "D2+C3", "D2+C3", "D2+C3"};
  EXPECT_EQ(xlsx::patternOf(total), std::make_pair(1, 1));
  EXPECT_EQ(xlsx::patternOf({"A1", "B1", "A1", "B1", "A1"}), std::make_pair(0, 2));
  // Two equal formulas are too few to call a pattern, and the same goes for two repeats after a
  // lead formula. The running total above has three repeats and is accepted.
  EXPECT_FALSE(xlsx::patternOf({"A1", "A1"}));
  EXPECT_FALSE(xlsx::patternOf({"C2", "D2+C3", "D2+C3"}));

  // Shared formulas over D:F are made plain in all three columns before D is rewritten.
  pugi::xml_document doc;
  doc.load_string(
      "<worksheet><sheetData><row r=\"1\"><c r=\"D1\"><f t=\"shared\" ref=\"D1:F2\" si=\"4\">A1+1</f></c>"
      "<c r=\"E1\"><f t=\"shared\" si=\"4\"/></c></row><row r=\"2\"><c r=\"F2\"><f t=\"shared\" si=\"4\"/></c></row>"
      "</sheetData></worksheet>");
  xlsx::XlsxSheet sheet(doc);
  // Columns count from 1, so 4 is D. F2 lies two columns right and one row below the master D1,
  // which turns A1+1 into C2+1; E1 lies one column right and gets B1+1.
  sheet.unshareColumn(4);
  EXPECT_STREQ(doc.select_node("//c[@r='F2']/f").node().text().get(), "C2+1");
  EXPECT_STREQ(doc.select_node("//c[@r='E1']/f").node().text().get(), "B1+1");
  // No si attribute may remain, on the master either: a leftover index would tie a plain formula
  // to a group that no longer exists.
  EXPECT_FALSE(doc.select_node("//f[@si]"));
  // A run continued to a later row makes the cells it needs.
  pugi::xml_document run2;
  run2.load_string(
      "<worksheet><sheetData><row r=\"2\"><c r=\"D2\"><f>C2</f></c></row><row r=\"3\"><c "
      "r=\"D3\"><f>D2+C3</f></c></row>"
      "<row r=\"4\"><c r=\"D4\"><f>D3+C4</f></c></row><row r=\"5\"><c "
      "r=\"D5\"><f>D4+C5</f></c></row></sheetData></worksheet>");
  xlsx::XlsxSheet s2(run2);
  // D2 is the lead formula and D3 to D5 are three repeats, just enough for a pattern. The run is
  // carried on to row 8, and the answer names the columns that were continued.
  EXPECT_EQ(s2.refillPatterns(2, 0, 8), QStringList{"D"});
  EXPECT_STREQ(run2.select_node("//c[@r='D8']/f").node().text().get(), "D7+C8");
}

// Joints 1..40 in A (rows 5..44), lengths 30 in C, the running total in D (=C5, then
// =D5+C6 ...), a depth note at the total of row 30 (780) in F.
Book tally() {
  // The sheet starts at row 4 with a heading, so row and joint number differ by 4: row 30 is joint
  // 26, and 26 x 30 = 780. The fixed row heights and the cell formats are there to be looked for
  // in the rows an insertion adds.
  QString rows = "<row r=\"4\"><c r=\"A4\" t=\"inlineStr\"><is><t>Joint</t></is></c></row>";
  for (int r = 5; r <= 44; ++r) {
    rows += QString(
                "<row r=\"%1\" ht=\"15\" customHeight=\"1\"><c r=\"A%1\" s=\"2\"><v>%2</v></c><c r=\"C%1\" "
                "s=\"1\"><v>30</v></c>"
                "<c r=\"D%1\" s=\"1\"><f>%3</f><v>%4</v></c>%5</row>")
                .arg(r)
                .arg(r - 4)
                .arg(r == 5 ? QString("C5") : QString("D%1+C%2").arg(r - 1).arg(r))
                .arg((r - 4) * 30)
                .arg(r == 30 ? QString("<c r=\"F30\" t=\"s\"><v>0</v></c>") : QString());
  }
  // The note in F30 is a shared string, stored in its cell as index 0. Its text lives in the
  // strings part and names the same depth as the total in its row.
  return book({{"Tally", "<dimension ref=\"A4:F44\"/>" + rowsXml(rows)}}, {}, {"float collar at 780 m"});
}

// Three lengths of 10 add 30 m, as much as one joint, but three rows. Rows 5 to 19 reach 450, the
// new rows 480, and ten more joints 780 at row 32. The note therefore moves down by two rows while
// the values move by three.
TEST(XlsxTally, InsertedLengthsRenumberContinueAndKeepNotesAtDepth) {
  const auto r = runFill(tally(), R"({"op":"insert_values","sheet":"tally","cell":"C20","values":[10,10,"10"]})");
  ASSERT_TRUE(r.failed.isEmpty()) << r.failed.join("|").toStdString();
  // The follow-up work on the table is reported before the insertion itself. The third value is
  // the string "10" and counts as a number like the other two.
  EXPECT_EQ(r.done, (QStringList{"numbered column A again from the top",
                                 "kept depth notes at their depth: \"float collar at 780 m\" to row 32",
                                 "inserted 3 values at Tally!C20, moving the values below down by 3 rows"}));
  Doc d(sheet1(r));
  EXPECT_EQ(d.v("A47"), "43");
  EXPECT_EQ(d.v("A5"), "1");
  EXPECT_EQ(d.v("C20"), "10");
  EXPECT_EQ(d.v("C47"), "30");
  EXPECT_EQ(d.f("D47"), "D46+C47");
  EXPECT_EQ(d.v("D47"), "1230");  // worked out: 40 x 30 + 30
  // Rows 45 to 47 did not exist before. They take over the row height and the cell formats of the
  // table, so the added joints look like the ones above.
  EXPECT_EQ(d.attr("//*[@r='46']", "ht"), "15");
  EXPECT_EQ(d.attr("//*[@r='C46']", "s"), "1");
  EXPECT_EQ(d.attr("//*[@r='A45']", "s"), "2");
  // The moved note keeps its type s and index 0, so it still points to the same shared string. The
  // old cell may stay for its format, but it must hold no value.
  EXPECT_EQ(d.v("F32"), "0");
  EXPECT_EQ(d.t("F32"), "s");
  EXPECT_FALSE(d.cell("F30").child("v"));
  EXPECT_EQ(d.attr("//*[local-name()='dimension']", "ref"), "A4:F47");
  // Above the table, or well below it, the table is left alone.
  const auto above = runFill(tally(), R"({"op":"insert_values","cell":"C2","values":[1]})");
  // C2 lies above the heading in row 4. The single line is the insertion itself, with neither the
  // renumbering nor the depth notes reported.
  EXPECT_EQ(above.done.size(), 1);
}

// Near misses of a running total: the values still go in, but the extra table work must stay away,
// which shows as one done line. A false match would renumber or move cells the user did not ask
// about.
TEST(XlsxTally, RunningTotalsThatAreNoTable) {
  auto build = [](int formulaRows, bool dollar, bool otherSheet) {
    QString rows;
    for (int r = 2; r < 2 + formulaRows; ++r) {
      // With the dollar sign row 3 reads D$2+C3: the row is pinned, so the formulas do not repeat
      // from row to row when written relative to their cells. In the other variant the lengths
      // come from another sheet.
      const QString f = r == 2       ? "C2"
                        : otherSheet ? QString("D%1+Other!C%2").arg(r - 1).arg(r)
                                     : QString(dollar ? "D$%1+C%2" : "D%1+C%2").arg(r - 1).arg(r);
      rows +=
          QString("<row r=\"%1\"><c r=\"A%1\"><v>%2</v></c><c r=\"C%1\"><v>30</v></c><c r=\"D%1\"><f>%3</f></c></row>")
              .arg(r)
              .arg(r - 1)
              .arg(f);
    }
    return book({{"T", rowsXml(rows)}, {"Other", rowsXml("")}});
  };
  for (const auto& [n, dollar, other] :
       {std::tuple(5, false, false), std::tuple(8, true, false), std::tuple(8, false, true)}) {
    const auto r = runFill(build(n, dollar, other), R"({"op":"insert_values","cell":"C4","values":[10]})");
    EXPECT_EQ(r.done.size(), 1) << n << dollar << other << r.done.join("|").toStdString();
  }
  // The control case: eight plain rows are enough and bring a second line. It shows that the three
  // cases above fail for their one difference and not for something else in the layout.
  EXPECT_EQ(runFill(build(8, false, false), R"({"op":"insert_values","cell":"C4","values":[10]})").done.size(), 2);
}

// Column C runs from 30.1 to 31.45 in steps of 0.15 and then stays at 31.5, which is the usual
// range the messages quote. B and D hold the row number, so a moved cell shows where it came from.
TEST(XlsxTally, InsertValuesMovesColumnsAndChecksValues) {
  QString rows;
  for (int r = 1; r <= 14; ++r)
    rows += QString(
                "<row r=\"%1\"><c r=\"B%1\"><v>%1</v></c><c r=\"C%1\" s=\"1\"><v>%2</v></c><c "
                "r=\"D%1\"><v>d%1</v></c></row>")
                .arg(r)
                .arg(r <= 10 ? QString::number(30.1 + (r - 1) * 0.15, 'f', 2).replace(".00", "") : QString("31.5"));
  const Book b = book({{"Pipe", rowsXml(rows)}});
  auto r = runFill(
      b, R"({"op":"insert_values","cell":"C10","values":["40","29",""],"shift_columns":"B, ,D","check":"true"})");
  ASSERT_TRUE(r.failed.isEmpty()) << r.failed.join("|").toStdString();
  // Options may come as text: the blank entry in the column list is skipped and "true" switches
  // the check on. 29 is below 30.1 and still passes, so the check leaves some margin around the
  // range; 40 does not pass.
  EXPECT_EQ(r.flags, QStringList{"Pipe!C10 = 40 is outside this column's usual 30.1\u201331.5"});
  Doc d(sheet1(r));
  // Three values push row 10 to row 13 in B, C and D alike. B10 and D10 get nothing new, as values
  // are given for C alone, and C10 carried 30.1 + 9 x 0.15 = 31.45.
  EXPECT_EQ(d.v("B13"), "10");
  EXPECT_FALSE(d.cell("B10").child("v"));
  EXPECT_EQ(d.v("D13"), "d10");
  EXPECT_EQ(d.v("C10"), "40");
  EXPECT_EQ(d.v("C11"), "29");
  EXPECT_EQ(d.v("C13"), "31.45");
  const QByteArray styles = unzip(r.output)["xl/styles.xml"];
  EXPECT_TRUE(
      styles.contains("<fill><patternFill patternType=\"solid\"><fgColor rgb=\"FFFFC7CE\"/><bgColor "
                      "indexed=\"64\"/></patternFill></fill></fills>"));
  // The styles part starts with two fills and three cell formats. The red fill and the red copy of
  // format 1 are added at the end, so existing indexes keep their meaning and the new format is
  // number 3.
  EXPECT_TRUE(styles.contains("<fills count=\"3\">"));
  EXPECT_TRUE(styles.contains("<cellXfs count=\"4\">"));
  EXPECT_EQ(d.attr("//*[@r='C10']", "s"), "3");
  EXPECT_EQ(d.attr("//*[@r='C11']", "s"), "1");
  // Text among numbers; two flagged cells of one format share the red copy.
  r = runFill(b, R"({"op":"insert_values","cell":"C2","values":["n/a","99"],"check":true})");
  EXPECT_EQ(r.flags, (QStringList{"Pipe!C2 = \"n/a\" is text in a column of numbers",
                                  "Pipe!C3 = 99 is outside this column's usual 30.1\u201331.5"}));
  Doc t(sheet1(r));
  EXPECT_EQ(t.attr("//*[@r='C2']", "s"), "3");
  EXPECT_EQ(t.attr("//*[@r='C3']", "s"), "3");
  // Without the checks nothing is flagged; formulas never are.
  EXPECT_TRUE(runFill(b, R"({"op":"insert_values","cell":"C2","values":["n/a"]})").flags.isEmpty());
  // The formula would give an error, but the check looks at plain values, so neither its text nor
  // its result is flagged.
  EXPECT_TRUE(runFill(b, R"({"op":"insert_values","cell":"C2","values":["=1/0"],"check":true})").flags.isEmpty());
  // A formula in the way stops the move before anything changes.
  Book blocked =
      book({{"Pipe",
             rowsXml("<row r=\"12\"><c r=\"C12\"><v>1</v></c></row><row r=\"15\"><c r=\"C15\"><f>1</f></c></row>")}});
  // Three new values would move C12 to C15, where the formula is. The message names the formula's
  // cell, not the value that would land on it.
  EXPECT_EQ(runFill(blocked, R"({"op":"insert_values","cell":"C10","values":[1,2,3]})").failed,
            QStringList{"insert_values: C15 holds a formula; the values in column C cannot move down over it"});
  EXPECT_EQ(runFill(blocked, R"({"op":"insert_values","cell":"C10","values":[]})").failed,
            QStringList{"insert_values: values are needed"});
  // One value moves C12 no further than C13, clear of the formula, so the refusal can come from
  // the column list alone. The list may be an array as well as text.
  EXPECT_EQ(runFill(blocked, R"({"op":"insert_values","cell":"C10","values":[1],"shift_columns":["B","4"]})").failed,
            QStringList{"insert_values: \"4\" is not a column letter"});
}

// Six significant digits at most and no exponent, with trailing zeros of the fraction dropped:
// 1234.5678 becomes 1234.57, while 123456789.5 is rounded to six digits and filled up with zeros
// to 123457000.
TEST(XlsxTally, ShortNumbers) {
  const std::pair<double, const char*> cases[] = {
      {1234.5678, "1234.57"},    {31.2, "31.2"}, {30, "30"}, {-25.585, "-25.585"}, {1e20, "100000000000000000000"},
      {123456789.5, "123457000"}};
  for (const auto& [v, want] : cases) EXPECT_EQ(xlsx::shortNumber(v), QString::fromLatin1(want)) << v;
}

// The first formula holds the forms that matter: a plain reference, a quoted one in other letter
// case, one into another workbook ([1]Data) that must stay, and one without a sheet. The link, the
// defined name, the chart and the document properties name the sheet as well.
TEST(XlsxRename, NamesAndEveryReferenceFollow) {
  const QString names = "<definedNames><definedName name=\"Top\">Data!$A$1:$A$4</definedName></definedNames>";
  Book b = book({{"Data", rowsXml("<row r=\"1\"><c r=\"A1\"><f>Data!B2+'data'!$B$2+[1]Data!B2+B2</f></c></row>") +
                              "<hyperlinks><hyperlink ref=\"A1\" location=\"'Data'!B7\"/></hyperlinks>"},
                 {"SHEET2", rowsXml("<row r=\"1\"><c r=\"A1\"><f>SUM(Data!A1:A4)</f></c></row>")},
                 {"Quiet", rowsXml("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>")}},
                names);
  b.add("xl/charts/chart1.xml", "<c:chartSpace xmlns:c=\"x\"><c:f>Data!$B$1:$B$4</c:f></c:chartSpace>");
  b.add("xl/charts/chart2.xml", "<c:chartSpace xmlns:c=\"x\"><c:f>Quiet!$B$1</c:f></c:chartSpace>");
  b.add("xl/tables/table1.xml", "<table name=\"Data\" ref=\"A1:B2\"/>");
  b.add("docProps/app.xml",
        "<Properties><TitlesOfParts><vt:vector "
        "xmlns:vt=\"v\"><vt:lpstr>Data</vt:lpstr></vt:vector></TitlesOfParts></Properties>");
  auto in = unzip(b.zip());
  // The sheet is found whatever its letter case, and the blanks around the new name are cut off.
  // The report uses the name as stored in the workbook, Data, not as typed in the operation.
  const auto r = runFill(b, R"({"op":"rename_sheet","sheet":"data","new_name":" Input "})");
  ASSERT_TRUE(r.failed.isEmpty()) << r.failed.join("|").toStdString();
  EXPECT_EQ(r.done, QStringList{"renamed sheet \"Data\" to \"Input\""});
  EXPECT_EQ(r.touchedSheets, QStringList{"Input"});
  auto out = unzip(r.output);
  EXPECT_EQ(Doc(out["xl/worksheets/sheet1.xml"]).f("A1"), "Input!B2+Input!$B$2+[1]Data!B2+B2");
  EXPECT_EQ(Doc(out["xl/worksheets/sheet1.xml"]).attr("//*[local-name()='hyperlink']", "location"), "Input!B7");
  EXPECT_EQ(Doc(out["xl/worksheets/sheet2.xml"]).f("A1"), "SUM(Input!A1:A4)");
  EXPECT_TRUE(out["xl/workbook.xml"].contains("<sheet name=\"Input\""));
  EXPECT_TRUE(out["xl/workbook.xml"].contains(">Input!$A$1:$A$4<"));
  EXPECT_TRUE(out["xl/charts/chart1.xml"].contains("Input!$B$1:$B$4"));
  EXPECT_TRUE(out["docProps/app.xml"].contains("<vt:lpstr>Input</vt:lpstr>"));
  // These parts must come through byte for byte. The second chart and the third sheet do not
  // mention Data, and the table merely bears the same name, which is not a sheet reference.
  for (const char* same : {"xl/charts/chart2.xml", "xl/tables/table1.xml", "xl/worksheets/sheet3.xml"})
    EXPECT_EQ(out[same], in[same]) << same;

  // Covers the quoting of names in formulas, with an apostrophe doubled inside the quotes, and the
  // limit of 31 characters from both sides. A change of letter case alone is allowed, but Sheet2
  // collides with the existing SHEET2. Excel reserves "history" for itself.
  struct Case {
    const char* name;
    const char* formula;  // Data!B2 written for the new name; empty for a refusal
    const char* failed;
  } cases[] = {
      {"Q1 2024", "'Q1 2024'!B2+'Q1 2024'!$B$2+[1]Data!B2+B2", ""},
      {"Bob's", "'Bob''s'!B2+'Bob''s'!$B$2+[1]Data!B2+B2", ""},
      {"Mud_tank.2", "'Mud_tank.2'!B2+'Mud_tank.2'!$B$2+[1]Data!B2+B2", ""},
      {"data", "data!B2+data!$B$2+[1]Data!B2+B2", ""},
      {"Sheet2", "", "rename_sheet: a sheet named \"Sheet2\" already exists"},
      {"abcdefghijklmnopqrstuvwxyz12345",
       "'abcdefghijklmnopqrstuvwxyz12345'!B2+'abcdefghijklmnopqrstuvwxyz12345'!$B$2+[1]Data!B2+B2", ""},
      {"abcdefghijklmnopqrstuvwxyz123456", "",
       "rename_sheet: \"abcdefghijklmnopqrstuvwxyz123456\" is not a sheet name Excel allows (at most 31 characters, "
       "none of : \\ / ? * [ ], no quote at either end)"},
      {"history", "",
       "rename_sheet: \"history\" is not a sheet name Excel allows (at most 31 characters, none of : \\ / ? * [ ], no "
       "quote at either end)"},
      {"a:b", "",
       "rename_sheet: \"a:b\" is not a sheet name Excel allows (at most 31 characters, none of : \\ / ? * [ ], no "
       "quote at either end)"},
      {"'x", "",
       "rename_sheet: \"'x\" is not a sheet name Excel allows (at most 31 characters, none of : \\ / ? * [ ], no quote "
       "at either end)"},
      {"  ", "", "rename_sheet: new_name is needed"},
  };
  for (const auto& c : cases) {
    // The operation is built as an object rather than parsed from text, so names with quotes or
    // other special characters need no escaping.
    Json o = Json::array({{{"op", "rename_sheet"}, {"sheet", "Data"}, {"new_name", c.name}}});
    const auto x = XlsxPatch::apply(b.zip(), o);
    EXPECT_EQ(x.failed.join("|"), QString::fromUtf8(c.failed)) << c.name;
    if (*c.formula) {
      EXPECT_EQ(Doc(unzip(x.output)["xl/worksheets/sheet1.xml"]).f("A1"), QString::fromUtf8(c.formula)) << c.name;
    }
  }
  // The same name: nothing done, no line.
  const auto same = runFill(b, R"({"op":"rename_sheet","sheet":"Data","new_name":"Data"})");
  EXPECT_TRUE(same.done.isEmpty());
  EXPECT_TRUE(same.failed.isEmpty());
  EXPECT_TRUE(same.touchedSheets.isEmpty());
  EXPECT_EQ(unzip(same.output)["xl/worksheets/sheet1.xml"], in["xl/worksheets/sheet1.xml"]);
  // A new name of the wrong JSON type throws, unlike a text that is no good as a name, which is
  // reported in failed.
  EXPECT_THROW(runFill(b, R"({"op":"rename_sheet","new_name":5})"), XlsxBadOperation);
  // Touched, then renamed: worked out once under the new name, no warning for the old formula.
  const auto later =
      XlsxPatch::apply(b.zip(), Json::parse(R"([{"op":"set_cell","sheet":"Quiet","cell":"B1","value":"=Z9"},
                                                             {"op":"rename_sheet","sheet":"Quiet","new_name":"Calm"}])"));
  // Both names are listed, as the sheet was touched once under each: first by the cell change,
  // then by the renaming.
  EXPECT_EQ(later.touchedSheets, (QStringList{"Quiet", "Calm"}));
  EXPECT_TRUE(later.flags.isEmpty());
  EXPECT_EQ(Doc(unzip(later.output)["xl/worksheets/sheet3.xml"]).t("B1"), "str");  // worked out: an empty cell
}

}  // namespace
