#include <gtest/gtest.h>

#include <QRegularExpression>

#include "core/export/xlsx_calc.h"
#include "core/export/xlsx_patch_book.h"
#include "xlsx_patch_fixture.h"

namespace {

struct Calc {
  pugi::xml_document doc;
  std::unique_ptr<xlsx::XlsxSheet> sheet;
  std::unique_ptr<XlsxCalc> calc;
  explicit Calc(const std::string& rows, const QStringList& shared = {}) {
    const std::string xml = "<worksheet><sheetData>" + rows + "</sheetData></worksheet>";
    doc.load_string(xml.c_str(), pugi::parse_full | pugi::parse_ws_pcdata);
    sheet = std::make_unique<xlsx::XlsxSheet>(doc);
    calc = std::make_unique<XlsxCalc>(*sheet, shared);
  }
  pugi::xml_node cell(const char* r) const {
    return doc.select_node((std::string("//c[@r='") + r + "']").c_str()).node();
  }
};

// A row of numbers and texts the formulas below read: A1 2, B1 3, C1 shared "12", D1 shared
// "abc", E1 true, F1 empty text, G1 an error, H1 "x".
const std::string kData =
    "<row r=\"1\"><c r=\"A1\"><v>2</v></c><c r=\"B1\"><v>3</v></c><c r=\"C1\" t=\"s\"><v>0</v></c>"
    "<c r=\"D1\" t=\"s\"><v>1</v></c><c r=\"E1\" t=\"b\"><v>1</v></c><c r=\"F1\" t=\"inlineStr\"><is><t></t></is></c>"
    "<c r=\"G1\" t=\"e\"><v>#DIV/0!</v></c><c r=\"H1\" t=\"str\"><v>x</v></c></row>";

std::string fcell(const char* r, const std::string& f) {
  std::string esc;
  for (char c : f)
    esc += c == '&'   ? std::string("&amp;")
           : c == '<' ? std::string("&lt;")
           : c == '>' ? std::string("&gt;")
                      : std::string(1, c);
  return std::string("<c r=\"") + r + "\"><f>" + esc + "</f><v>99</v></c>";
}

TEST(XlsxCalculator, FormulasWorkedOutFromTheSheet) {
  struct Case {
    const char* formula;
    const char* v;  // the stored value; "!" for cannot be worked out
    const char* t;
  } cases[] = {
      {"A1+B1*2", "8", ""},
      {"C1+1", "13", ""},
      {"D1+1", "!", ""},
      {"2^3^2", "64", ""},
      {"-2^2", "4", ""},
      {"(A1+B1)/2", "2.5", ""},
      {"A1/0", "!", ""},
      {"IF(A1>1,\"big\",1/0)", "big", "str"},
      {"IF(A1<1,1/0,\"small\")", "small", "str"},
      {"IF(FALSE,1)", "0", "b"},
      {"A1&\"-\"&B1&E1", "2-3TRUE", "str"},
      {"D1>99999", "1", "b"},
      {"\"ABC\"=D1", "1", "b"},
      {"Z9=\"\"", "1", "b"},
      {"SUM(A1:F1)", "5", ""},
      {"SUM(F1:A1)", "5", ""},
      {"SUM(A1:H1)", "!", ""},
      {"SUM(A1,\"7\",TRUE,B1)", "5", ""},
      {"COUNT(A1:F1)", "2", ""},
      {"AVERAGE(D1:D1)", "!", ""},
      {"MIN(D1:D1)", "0", ""},
      {"MAX(A1:B1,-4)", "3", ""},
      {"ROUND(2.345,2)", "2.35", ""},
      {"ROUND(-2.5,0)", "-3", ""},
      {"ROUND(1234,-2)", "1200", ""},
      {"ABS(-A1)", "2", ""},
      {"AND(A1,E1,NOT(FALSE))", "1", "b"},
      {"OR()", "0", "b"},
      {"ISNUMBER(A1)", "1", "b"},
      {"ISBLANK(F1)", "0", "b"},
      {"ISBLANK(Z1)", "1", "b"},
      {"G1+1", "!", ""},
      {"Sheet2!A1", "!", ""},
      {"[1]Data!A1", "!", ""},
      {"S!A1+1", "!", ""},  // a sheet named, with no calculators of sheets linked
      {"VLOOKUP(1,A1:B1,2)", "!", ""},
      {"SUMIF(A1:B1,\">2\")", "!", ""},
      {"IFERROR(1/0,0)", "!", ""},
      {"SUM(A:A)", "!", ""},
      {"Rate*2", "!", ""},
      {"IF(1)", "!", ""},
      {"A1:B1", "!", ""},
      {"1e308*10", "!", ""},
      {"1/3", "0.3333333333333333", ""},
      {"10^15", "1000000000000000.0", ""},
      {"10^21", "1e+21", ""},
      {"0.0000001", "1e-7", ""},
      {" A1 + 1 ", "3", ""},
      {"\"unclosed", "!", ""},
      {"SUM(A1:A200001)", "!", ""},
  };
  for (const auto& c : cases) {
    Calc k(kData + "<row r=\"2\">" + fcell("A2", c.formula) + "</row>", {"12", "abc"});
    k.calc->run();
    const pugi::xml_node cell = k.cell("A2");
    if (std::string(c.v) == "!") {
      EXPECT_STREQ(cell.child_value("v"), "99") << c.formula;  // kept as it was
      EXPECT_THROW(k.calc->valueAt(1, 2), XlsxNoCalc) << c.formula;
    } else {
      EXPECT_STREQ(cell.child_value("v"), c.v) << c.formula;
      EXPECT_STREQ(cell.attribute("t").value(), c.t) << c.formula;
    }
  }
}

// Figures are added as LibreOffice adds them (each case's result is LibreOffice's, measured
// on the same figures): totals keep the rounding of each addition aside and add it back,
// hold their last figure back so that one that cancels what came before leaves 0, add their
// arguments from the last, and two figures that cancel to within the last bits of the
// smaller come to 0.
TEST(XlsxCalculator, FiguresAreAddedAsLibreOfficeAddsThem) {
  struct Case {
    std::vector<const char*> figures;  // A1, B1, ...
    const char* formula;
    const char* v;
  } cases[] = {
      {{"100.1", "200.2", "300.3", "19.1"}, "SUM(A1:D1)", "619.7"},  // not 619.6999999999999
      {{"100.1", "200.2", "300.3", "19.1"}, "AVERAGE(A1:D1)", "154.925"},
      {{"0.1", "0.1", "0.1", "0.1", "0.1", "0.1", "0.1", "0.1", "0.1", "0.1"}, "SUM(A1:J1)", "1"},
      {{"1e16", "1", "-1e16"}, "SUM(A1:C1)", "0"},
      {{"1e16", "1", "-1e16", "5"}, "SUM(A1:D1)", "6"},
      {{"1e16", "1", "-1e16", "0"}, "SUM(A1:D1)", "0"},
      {{"1e16", "1", "-1e16", "5", "-5"}, "SUM(A1:E1)", "1"},
      {{"1e16", "1", "-1e16", "5"}, "SUM(A1,B1,C1,D1)", "0"},
      {{"7", "1e16", "1", "-1e16"}, "SUM(A1,B1,C1,D1)", "8"},
      {{"0.1", "0.2", "-0.3"}, "SUM(A1:C1)", "0"},
      {{"0.1", "0.2", "0.3"}, "A1+B1-C1", "0"},
      {{"0.1", "0.2", "0.3"}, "C1-A1-B1", "0"},
      {{"1", "1.0000000000000033"}, "A1-B1", "0"},
      {{"1", "1.0000000000000036"}, "A1-B1", "-3.552713678800501e-15"},
      {{"1", "1.0000000000000036"}, "-A1+B1", "3.552713678800501e-15"},
      {{"31.48"}, "A1*0.3048", "9.595104000000001"},  // a product is the product
  };
  for (const Case& c : cases) {
    std::string row = "<row r=\"1\">";
    for (size_t i = 0; i < c.figures.size(); ++i)
      row += "<c r=\"" + columnLetters(static_cast<int>(i) + 1).toStdString() + "1\"><v>" + c.figures[i] + "</v></c>";
    row += "</row>";
    Calc k(row + "<row r=\"2\">" + fcell("A2", c.formula) + "</row>");
    k.calc->run();
    EXPECT_STREQ(k.cell("A2").child_value("v"), c.v) << c.formula;
  }
}

// Asked to, a run takes the stored result from every formula it does not work out, so that
// no figure from before an edit is left for a reader to trust: array formulas and data
// tables with the results of their whole ranges, and what reads them.
TEST(XlsxCalculator, WhatIsNotWorkedOutLosesItsStoredResultWhenAsked) {
  const std::string rows =
      "<row r=\"1\"><c r=\"A1\"><v>2</v></c><c r=\"B1\"><v>3</v></c>"
      "<c r=\"C1\"><f t=\"array\" ref=\"C1:C3\">A1:A3*2</f><v>20</v></c>"
      "<c r=\"D1\"><f t=\"array\" ref=\"D1\">SUM(A1:B1*2)</f><v>20</v></c>"
      "<c r=\"E1\"><f>C2+1</f><v>22</v></c><c r=\"F1\"><f>D1*2</f><v>40</v></c>"
      "<c r=\"G1\"><f>VLOOKUP(2,A1:B1,2,FALSE)</f><v>7</v></c><c r=\"H1\" t=\"str\"><f>Rate&amp;\"%\"</f><v>5%</v></c>"
      "<c r=\"I1\"><f>LEN(\"abc\")</f><v>3</v></c><c r=\"J1\"><f>A1+B1</f><v>0</v></c>"
      "<c r=\"K1\"><f t=\"dataTable\" ref=\"K1:K2\" dt2D=\"0\" dtr=\"0\" r1=\"A1\"/><v>1</v></c></row>"
      "<row r=\"2\"><c r=\"A2\">" +
      std::string("<f>") + std::string(5000, '(') + "1" + std::string(5000, ')') +
      "</f><v>5</v></c><c r=\"B2\"><f>A1*10</f><v>1</v></c><c r=\"C2\"><v>21</v></c><c r=\"K2\"><v>2</v></c></row>"
      "<row r=\"3\"><c r=\"C3\"><v>22</v></c></row>";
  // The caller tells which cells the edit reaches: every one here but I1.
  const auto drop = [](const XlsxPos& p) { return !(p.col == 9 && p.row == 1); };
  Calc k(rows);
  EXPECT_EQ(k.calc->run(drop), 2);
  EXPECT_STREQ(k.cell("J1").child_value("v"), "5");
  EXPECT_STREQ(k.cell("B2").child_value("v"), "20");  // after a formula nested too deeply
  EXPECT_STREQ(k.cell("I1").child_value("v"), "3");
  for (const char* gone : {"C1", "C2", "C3", "D1", "E1", "F1", "G1", "H1", "K1", "K2", "A2"}) {
    const pugi::xml_node c = k.cell(gone);
    EXPECT_FALSE(c.child("v")) << gone;
    EXPECT_FALSE(c.attribute("t")) << gone;
    EXPECT_EQ(bool(c.child("f")), std::string(gone) != "C2" && std::string(gone) != "C3" && std::string(gone) != "K2")
        << gone;
  }
  EXPECT_EQ(k.calc->dropped(), (std::vector<XlsxPos>{{3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 1}, {11, 1}, {1, 2}}));
  // Not asked to, it leaves every cell it does not work out as it was.
  Calc kept(rows);
  EXPECT_THROW(kept.calc->run(), XlsxCalcTooDeep);
  Calc shallow(rows.substr(0, rows.find("<row r=\"2\">")) + "<row r=\"2\"><c r=\"C2\"><v>21</v></c></row>");
  EXPECT_EQ(shallow.calc->run(), 1);
  EXPECT_STREQ(shallow.cell("D1").child_value("v"), "20");
  EXPECT_STREQ(shallow.cell("E1").child_value("v"), "22");
  EXPECT_TRUE(shallow.calc->dropped().empty());
}

TEST(XlsxCalculator, CyclesSharedMembersAndFailedReferences) {
  Calc k(
      "<row r=\"1\"><c r=\"A1\"><f>B1+1</f><v>7</v></c><c r=\"B1\"><f>A1+1</f><v>8</v></c>"
      "<c r=\"C1\"><v>5</v></c><c r=\"D1\"><f>1/0</f><v>4</v></c><c r=\"E1\"><f>D1+1</f><v>5</v></c></row>"
      "<row r=\"2\"><c r=\"C2\"><f t=\"shared\" ref=\"C2:C4\" si=\"0\">C1*2</f></c></row>"
      "<row r=\"3\"><c r=\"C3\"><f t=\"shared\" si=\"0\"/></c></row>"
      "<row r=\"4\"><c r=\"C4\"><f t=\"shared\" si=\"0\"/></c><c r=\"D4\"><f t=\"array\" "
      "ref=\"D4\">C4</f><v>1</v></c></row>");
  EXPECT_EQ(k.calc->run(), 3);
  EXPECT_STREQ(k.cell("A1").child_value("v"), "7");
  EXPECT_STREQ(k.cell("B1").child_value("v"), "8");
  EXPECT_STREQ(k.cell("E1").child_value("v"), "5");  // the failing D1 is not read as its stored 4
  EXPECT_STREQ(k.cell("C4").child_value("v"), "40");
  EXPECT_STREQ(k.cell("D4").child_value("v"), "1");  // array formulas are left alone
  EXPECT_THROW(k.calc->valueAt(1, 1), XlsxNoCalc);
}

TEST(XlsxCalculator, LongChainsAreWorkedOutAndNestingIsBounded) {
  // A running total written upwards: each row reads the one below, 20,000 deep.
  const int n = 20000;
  std::string rows;
  for (int r = 1; r <= n; ++r) {
    rows += "<row r=\"" + std::to_string(r) + "\"><c r=\"A" + std::to_string(r) + "\"><v>1</v></c>";
    rows += r < n ? fcell(("B" + std::to_string(r)).c_str(), "B" + std::to_string(r + 1) + "+A" + std::to_string(r))
                  : fcell(("B" + std::to_string(r)).c_str(), "A" + std::to_string(r));
    rows += "</row>";
  }
  Calc k(rows);
  EXPECT_EQ(k.calc->run(), n);
  EXPECT_STREQ(k.cell("B1").child_value("v"), "20000");
  // 100,000 cells in a chain work out too, with the stack never deeper than its bound.
  std::string chain;
  for (int r = 1; r <= 100000; ++r)
    chain +=
        "<row r=\"" + std::to_string(r) + "\">" +
        fcell(("A" + std::to_string(r)).c_str(), r < 100000 ? "A" + std::to_string(r + 1) + "+1" : std::string("1")) +
        "</row>";
  Calc deep(chain);
  EXPECT_EQ(deep.calc->valueAt(1, 1), XlsxValue(100000.0));
  // A cycle through a long chain still cannot be worked out, and ends.
  std::string loop;
  for (int r = 1; r <= 500; ++r)
    loop += "<row r=\"" + std::to_string(r) + "\">" +
            fcell(("A" + std::to_string(r)).c_str(), "A" + std::to_string(r % 500 + 1) + "+1") + "</row>";
  Calc cyc(loop);
  EXPECT_EQ(cyc.calc->run(), 0);
  // Parentheses nested past the bound end the sheet's calculation.
  Calc paren("<row r=\"1\">" + fcell("A1", std::string(5000, '(') + "1" + std::string(5000, ')')) + "</row>");
  EXPECT_THROW(paren.calc->run(), XlsxCalcTooDeep);
  Calc fine("<row r=\"1\">" + fcell("A1", std::string(50, '(') + "1" + std::string(50, ')')) + "</row>");
  EXPECT_EQ(fine.calc->run(), 1);
}

// Formulas copied down a column read alike but for their rows: each must still work out as
// it is written at its own row, whichever of them is met first.
TEST(XlsxCalculator, CopiedFormulasWorkOutAtTheirOwnRows) {
  auto row = [](int r, const std::string& cells) { return "<row r=\"" + std::to_string(r) + "\">" + cells + "</row>"; };
  auto num = [](const std::string& ref, int v) { return "<c r=\"" + ref + "\"><v>" + std::to_string(v) + "</v></c>"; };
  std::string rows;
  for (int r = 1; r <= 6; ++r) {
    const std::string n = std::to_string(r), up = std::to_string(r - 1);
    rows += row(r, num("A" + n, r * 10) +
                       fcell(("B" + n).c_str(), r == 1 ? std::string("A1") : "B" + up + "+A" + n) +  // running total
                       fcell(("C" + n).c_str(), "\"row" + n + "\"&A" + n) +  // a row number inside a text
                       fcell(("D" + n).c_str(), "$A$1+A" + n) +              // a fixed row beside a moving one
                       fcell(("E" + n).c_str(), "SUM(A$1:A" + n + ")") +     // a growing range
                       fcell(("F" + n).c_str(), "A" + up + "*2") +           // above the first row at row 1
                       fcell(("G" + n).c_str(), "IF(A" + n + ">30,A0" + n + ",-A" + n + ")"));  // a leading zero
  }
  struct Case {
    int col, row;
    XlsxValue want;  // XlsxEmpty: cannot be worked out
  } cases[] = {
      {6, 6, 100.0},
      {6, 1, XlsxEmpty{}},
      {6, 2, 20.0},  // the later row first, then the one that fails
      {2, 6, 210.0},
      {2, 1, 10.0},
      {2, 4, 100.0},
      {3, 2, QString("row220")},
      {3, 5, QString("row550")},
      {4, 3, 40.0},
      {4, 1, 20.0},
      {5, 4, 100.0},
      {5, 6, 210.0},
      {7, 5, 50.0},
      {7, 2, -20.0},
  };
  Calc k(rows);
  for (const auto& c : cases) {
    if (std::holds_alternative<XlsxEmpty>(c.want)) {
      EXPECT_THROW(k.calc->valueAt(c.col, c.row), XlsxNoCalc) << c.col << "," << c.row;
    } else {
      EXPECT_EQ(k.calc->valueAt(c.col, c.row), c.want) << c.col << "," << c.row;
    }
  }
  // Run in row order, each family gives every row its own figure.
  Calc all(rows);
  all.calc->run();
  EXPECT_STREQ(all.cell("B6").child_value("v"), "210");
  EXPECT_STREQ(all.cell("C3").child_value("v"), "row330");
  EXPECT_STREQ(all.cell("E2").child_value("v"), "30");
  EXPECT_STREQ(all.cell("F1").child_value("v"), "99");  // kept as it was
  EXPECT_STREQ(all.cell("F3").child_value("v"), "40");
  // Nesting adds up along a chain of copies as it does along any chain of cells.
  std::string deep;
  for (int r = 1; r <= 40; ++r)
    deep += row(r, fcell(("A" + std::to_string(r)).c_str(),
                         std::string(12, '(') + (r < 40 ? "A" + std::to_string(r + 1) + "+1" : std::string("1")) +
                             std::string(12, ')')));
  Calc chain(deep);
  EXPECT_THROW(chain.calc->run(), XlsxCalcTooDeep);
}

}  // namespace

TEST(XlsxCalculator, AnEditReachesFormulasOnEverySheet) {
  // Data!A1:A3 feed Summary; Notes reads nothing of them and is left as it was. A reference
  // to another sheet is worked out by that sheet's calculator, in both directions; where that
  // calculator cannot work out a formula the edit reaches (a lookup of the edited cell, an
  // array formula reading it) the formula is saved without a result and the answer names
  // it. One the edit does not reach keeps its result, whether or not it can be worked out
  // here (a cycle between the sheets, a formula nested too deeply, a sheet that does not
  // exist, constants alone).
  const QString data =
      "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row><row r=\"2\"><c r=\"A2\"><v>2</v></c></row>"
      "<row r=\"3\"><c r=\"A3\"><v>3</v></c></row>"
      "<row r=\"4\"><c r=\"A4\"><f>Summary!B2/2</f><v>5</v></c></row>"
      "<row r=\"5\"><c r=\"A5\"><f t=\"array\" ref=\"A5\">A1*2</f><v>2</v></c></row>"
      "<row r=\"6\"><c r=\"A6\"><f>Summary!B9+1</f><v>0</v></c></row>"
      "<row r=\"7\"><c r=\"A7\"><f>" +
      QString(500, '(') + "A2" + QString(500, ')') + "</f><v>1</v></c></row>";
  struct Case {
    const char* cell;
    const char* formula;
    const char* after;  // the cell's stored result after the edit (3 before it); "" for none
  } cases[] = {
      {"B1", "SUM(Data!A1:A3)", "15"},
      {"B2", "Data!A1*10", "100"},
      {"B3", "VLOOKUP(1,Data!A1:A3,1,FALSE)", ""},
      {"B4", "'Data'!A2+B1", "17"},
      {"B5", "LEN(\"abc\")", "3"},
      {"B6", "Data!A5+1", ""},      // an array formula there is not worked out
      {"B7", "Notes!A1+1", "3"},    // reads a sheet the edit does not reach: kept
      {"B8", "Nowhere!A1+1", "3"},  // no such sheet
      {"B9", "Data!A6+1", "3"},     // Data!A6 reads this cell back
      {"B10", "Data!A7+1", "3"},    // nested too deeply there
      {"B11", "Summary!B1*2", "30"},
  };
  QString summary;
  for (const Case& c : cases) {
    const QString cell = c.cell;
    summary +=
        "<row r=\"" + cell.mid(1) + "\"><c r=\"" + cell + "\"><f>" + QString(c.formula) + "</f><v>3</v></c></row>";
  }
  const QString notes = "<row r=\"1\"><c r=\"A1\"><f>ROUND(1.4,0)</f><v>1</v></c></row>";
  const QByteArray input =
      xfx::book({{"Data", xfx::rowsXml(data)}, {"Summary", xfx::rowsXml(summary)}, {"Notes", xfx::rowsXml(notes)}})
          .zip();
  const auto r = XlsxPatch::apply(input, Json::parse(R"([{"op":"set_cell","sheet":"Data","cell":"A1","value":10}])"));
  ASSERT_TRUE(r.failed.isEmpty()) << r.failed.join("\n").toStdString();
  const QString out = QString::fromUtf8(xfx::unzip(r.output).at("xl/worksheets/sheet2.xml"));
  for (const Case& c : cases) {
    const QString want = QString("<c r=\"%1\"><f>%2</f>%3</c>")
                             .arg(c.cell, QString(c.formula), *c.after ? QString("<v>%1</v>").arg(c.after) : QString());
    EXPECT_TRUE(out.contains(want)) << want.toStdString() << " in " << out.toStdString();
  }
  const QString back = QString::fromUtf8(xfx::unzip(r.output).at("xl/worksheets/sheet1.xml"));
  EXPECT_TRUE(back.contains("<c r=\"A4\"><f>Summary!B2/2</f><v>50</v></c>")) << back.toStdString();
  EXPECT_TRUE(back.contains("<c r=\"A5\"><f t=\"array\" ref=\"A5\">A1*2</f></c>")) << back.toStdString();
  EXPECT_TRUE(back.contains("<c r=\"A6\"><f>Summary!B9+1</f><v>0</v></c>")) << back.toStdString();
  EXPECT_EQ(r.flags,
            (QStringList{"Data: 1 formula(s) could not be worked out here (A5): they were saved without a result, and "
                         "the workbook is marked to be worked out again when Excel or LibreOffice opens it. Say so "
                         "when you give figures that use them.",
                         "Summary: 2 formula(s) could not be worked out here (B3, B6): they were saved without a "
                         "result, and the workbook is marked to be worked out again when Excel or LibreOffice opens "
                         "it. Say so when you give figures that use them."}))
      << r.flags.join("\n").toStdString();
  EXPECT_EQ(xfx::unzip(r.output).at("xl/worksheets/sheet3.xml"), xfx::unzip(input).at("xl/worksheets/sheet3.xml"));
}

// A formula of constants alone keeps its stored result through an edit; one that asks
// where it stands does not once rows above it are inserted.
TEST(XlsxCalculator, AFormulaThatAsksWhereItStandsLosesItsResultWhenItMoves) {
  const QString rows =
      "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"
      "<row r=\"2\"><c r=\"A2\"><f>ROW()</f><v>2</v></c><c r=\"B2\"><f>COLUMN()*10</f><v>20</v></c>"
      "<c r=\"C2\"><f>LEN(\"abc\")</f><v>3</v></c></row>";
  const auto r = XlsxPatch::apply(xfx::book({{"Data", xfx::rowsXml(rows)}}).zip(),
                                  Json::parse(R"([{"op":"insert_rows","row":2,"count":1}])"));
  ASSERT_TRUE(r.failed.isEmpty()) << r.failed.join("\n").toStdString();
  const QString out = QString::fromUtf8(xfx::unzip(r.output).at("xl/worksheets/sheet1.xml"));
  EXPECT_TRUE(out.contains("<c r=\"A3\"><f>ROW()</f></c>")) << out.toStdString();
  EXPECT_TRUE(out.contains("<c r=\"B3\"><f>COLUMN()*10</f></c>"));
  EXPECT_TRUE(out.contains("<c r=\"C3\"><f>LEN(\"abc\")</f><v>3</v></c>"));
  ASSERT_EQ(r.flags.size(), 1);
  EXPECT_TRUE(r.flags[0].startsWith("Data: 2 formula(s) could not be worked out here (A3, B3)"))
      << r.flags[0].toStdString();
}

// A chain of formulas that crosses sheets is bounded as one chain: thirty sheets, each with
// a formula nested nearly as deep as one sheet allows, reading the next sheet and the edited
// cell. Each result is the new figure or none, never the old one, and nothing overflows.
TEST(XlsxCalculator, AChainAcrossSheetsIsBoundedAsOneChain) {
  const int n = 30;
  std::vector<xfx::Sheet> sheets{{"T", xfx::rowsXml("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>")}};
  for (int i = 1; i <= n; ++i) {
    const QString f =
        i < n ? QString(150, '(') + QString("S%1!A1+T!A1").arg(i + 1) + QString(150, ')') : QString("T!A1");
    sheets.push_back(
        {"S" + QString::number(i),
         xfx::rowsXml(QString("<row r=\"1\"><c r=\"A1\"><f>%1</f><v>%2</v></c></row>").arg(f).arg(n + 1 - i))});
  }
  const auto r = XlsxPatch::apply(xfx::book(sheets).zip(),
                                  Json::parse(R"([{"op":"set_cell","sheet":"T","cell":"A1","value":2}])"));
  ASSERT_TRUE(r.failed.isEmpty()) << r.failed.join("\n").toStdString();
  const auto parts = xfx::unzip(r.output);
  int worked = 0;
  for (int i = 1; i <= n; ++i) {
    const QString sheet = QString::fromUtf8(parts.at(QString("xl/worksheets/sheet%1.xml").arg(i + 1)));
    const qsizetype at = sheet.indexOf("<v>");
    if (at < 0) continue;
    EXPECT_EQ(sheet.mid(at + 3, sheet.indexOf("</v>", at) - at - 3), QString::number(2 * (n + 1 - i))) << "S" << i;
    ++worked;
  }
  EXPECT_GE(worked, 2);
}

// A thousand sheets in a chain, each reading the next and the last reading the edited
// sheet, listed so that every link is found only after the one before it: the edit reaches
// the whole chain (each result the new figure or none, never the old one) and the patch
// ends; asking every sheet again for each link found took hours.
TEST(XlsxCalculator, AnEditReachesALongChainOfSheets) {
  const int n = 1000;
  std::vector<xfx::Sheet> sheets{{"T", xfx::rowsXml("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>")}};
  auto name = [](int i) { return QString("C%1").arg(i, 4, 10, QChar('0')); };
  for (int i = 1; i <= n; ++i) {
    const QString f = i < n ? name(i + 1) + "!A1+1" : QString("T!A1+1");
    sheets.push_back(
        {name(i),
         xfx::rowsXml(QString("<row r=\"1\"><c r=\"A1\"><f>%1</f><v>%2</v></c></row>").arg(f).arg(n + 2 - i))});
  }
  const auto r = XlsxPatch::apply(xfx::book(sheets).zip(),
                                  Json::parse(R"([{"op":"set_cell","sheet":"T","cell":"A1","value":5}])"));
  ASSERT_TRUE(r.failed.isEmpty()) << r.failed.join("\n").toStdString();
  const auto parts = xfx::unzip(r.output);
  for (int i = 1; i <= n; ++i) {
    const QString sheet = QString::fromUtf8(parts.at(QString("xl/worksheets/sheet%1.xml").arg(i + 1)));
    const qsizetype at = sheet.indexOf("<v>");
    if (at < 0) continue;
    EXPECT_EQ(sheet.mid(at + 3, sheet.indexOf("</v>", at) - at - 3), QString::number(n + 6 - i))
        << name(i).toStdString();
  }
  const QString last = QString::fromUtf8(parts.at(QString("xl/worksheets/sheet%1.xml").arg(n + 1)));
  EXPECT_TRUE(last.contains("<v>6</v>")) << last.toStdString();
}

// Which formulas an edit reaches, one kind of reference at a time. Data!E10 holds a formula
// the calculator cannot work out, stored with the result 99; after the edit it keeps 99
// unless the edit reaches what it reads, directly or through other formulas, and then it is
// saved without a result. Data: A1:A3 numbers, A5 =A1*2, G1:I1 an array formula of A1:A3;
// Other!A1 a number; the name Rate is Data!$A$2, Odd an OFFSET.
TEST(XlsxCalculator, AnEditReachesOnlyTheFormulasThatReadWhatItChanged) {
  struct Case {
    const char* formula;  // at Data!E10
    const char* ops;
    bool kept;
  } cases[] = {
      // clang-format off
      {"COUNTIF(A1:A3,\">1\")",   R"([{"op":"set_cell","cell":"A1","value":7}])", false},
      {"COUNTIF(A2:A3,\">1\")",   R"([{"op":"set_cell","cell":"A1","value":7}])", true},
      {"COUNTIF(A:A,\">1\")",     R"([{"op":"set_cell","cell":"A1","value":7}])", false},
      {"COUNTIF(B:D,\">1\")",     R"([{"op":"set_cell","cell":"A1","value":7}])", true},
      {"COUNTIF(1:1,\">1\")",     R"([{"op":"set_cell","cell":"A1","value":7}])", false},
      {"COUNTIF(2:3,\">1\")",     R"([{"op":"set_cell","cell":"A1","value":7}])", true},
      {"COUNTIF(A2:A3,\">1\")",   R"([{"op":"set_row","row":3,"values":[8]}])", false},
      {"TEXT(A5,\"0\")",          R"([{"op":"set_cell","cell":"A1","value":7}])", false},  // through A5
      {"TEXT(A5,\"0\")",          R"([{"op":"set_cell","cell":"A2","value":7}])", true},
      {"TEXT(H1,\"0\")",          R"([{"op":"set_cell","cell":"A3","value":7}])", false},  // the array's results
      {"TEXT(H1,\"0\")",          R"([{"op":"set_cell","cell":"B1","value":7}])", true},
      {"TEXT(Other!A1,\"0\")",    R"([{"op":"set_cell","cell":"A1","value":7}])", true},
      {"TEXT('other'!A1,\"0\")",  R"([{"op":"set_cell","sheet":"Other","cell":"A1","value":7}])", false},
      {"TEXT(Rate,\"0\")",        R"([{"op":"set_cell","cell":"A1","value":7}])", true},
      {"TEXT(Rate,\"0\")",        R"([{"op":"set_cell","cell":"A2","value":7}])", false},
      {"TEXT(Odd,\"0\")",         R"([{"op":"set_cell","cell":"A3","value":7}])", false},  // a name of no plain cells
      {"INDIRECT(\"A3\")",        R"([{"op":"set_cell","cell":"B1","value":7}])", false},
      {"SUM(OFFSET(A1,1,0))",     R"([{"op":"set_cell","cell":"B1","value":7}])", false},
      {"ROW()",                   R"([{"op":"insert_rows","row":20,"count":1}])", true},
      {"ROW()",                   R"([{"op":"insert_rows","row":2,"count":1}])", false},
      {"ROW()",                   R"([{"op":"set_cell","cell":"A1","value":7}])", true},
      {"LEN(\"abc\")",            R"([{"op":"insert_rows","row":2,"count":1}])", true},
      {"COUNTIF(A1:A3,\">1\")",   R"([{"op":"insert_rows","row":20,"count":1}])", true},
      {"COUNTIF(A1:A3,\">1\")",   R"([{"op":"delete_rows","row":3,"count":1}])", false},
      {"TEXT(Other!A1,\"0\")",    R"([{"op":"rename_sheet","sheet":"Other","new_name":"Rig"}])", true},
      {"CELL(\"filename\")",      R"([{"op":"rename_sheet","sheet":"Data","new_name":"Rig"}])", false},
      {"COUNTIF(A1:A3,\">1\")",   R"([{"op":"set_cell","cell":"A1","value":1}])", true},  // the value it held
      // clang-format on
  };
  const QString data =
      "<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"G1\"><f t=\"array\" ref=\"G1:I1\">TRANSPOSE(A1:A3*2)</f>"
      "<v>2</v></c><c r=\"H1\"><v>4</v></c><c r=\"I1\"><v>6</v></c></row>"
      "<row r=\"2\"><c r=\"A2\"><v>2</v></c></row><row r=\"3\"><c r=\"A3\"><v>3</v></c></row>"
      "<row r=\"5\"><c r=\"A5\"><f>A1*2</f><v>2</v></c></row>";
  const QString names =
      "<definedNames><definedName name=\"Rate\">Data!$A$2</definedName>"
      "<definedName name=\"Odd\">OFFSET(Data!$A$1,0,0)</definedName></definedNames>";
  for (const Case& c : cases) {
    QString formula = c.formula;
    formula.replace("&", "&amp;").replace("\"", "&quot;").replace("<", "&lt;").replace(">", "&gt;");
    const QString rows = data + "<row r=\"10\"><c r=\"E10\"><f>" + formula + "</f><v>99</v></c></row>";
    const QByteArray input = xfx::book({{"Data", xfx::rowsXml(rows)},
                                        {"Other", xfx::rowsXml("<row r=\"1\"><c r=\"A1\"><v>5</v></c></row>")}},
                                       names)
                                 .zip();
    const auto r = XlsxPatch::apply(input, Json::parse(c.ops));
    ASSERT_TRUE(r.failed.isEmpty()) << c.formula << " " << c.ops << ": " << r.failed.join("\n").toStdString();
    pugi::xml_document doc;
    const QByteArray sheet = xfx::unzip(r.output).at("xl/worksheets/sheet1.xml");
    doc.load_buffer(sheet.constData(), size_t(sheet.size()));
    pugi::xml_node under;
    for (pugi::xml_node row : doc.document_element().child("sheetData").children("row"))
      for (pugi::xml_node cell : row.children("c"))
        if (cell.attribute("r").value()[0] == 'E' && cell.child("f")) under = cell;
    ASSERT_TRUE(under) << c.formula << " " << c.ops;
    EXPECT_EQ(std::string(under.child_value("v")), c.kept ? "99" : "") << c.formula << " " << c.ops;
    EXPECT_EQ(r.flags.join("\n").contains(QRegularExpression(QString("\\b%1\\b").arg(under.attribute("r").value()))),
              !c.kept)
        << c.formula << " " << c.ops << ": " << r.flags.join("\n").toStdString();
  }
  // A formula shared down a column reads its own row in each cell: an edit of A2 reaches the
  // copy in row 2 alone.
  const QString shared =
      "<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\"><f t=\"shared\" ref=\"B1:B3\" si=\"0\">TEXT(A1,\"0\")</f>"
      "<v>91</v></c></row><row r=\"2\"><c r=\"A2\"><v>2</v></c><c r=\"B2\"><f t=\"shared\" "
      "si=\"0\"/><v>92</v></c></row>"
      "<row r=\"3\"><c r=\"A3\"><v>3</v></c><c r=\"B3\"><f t=\"shared\" si=\"0\"/><v>93</v></c></row>";
  const auto r = XlsxPatch::apply(xfx::book({{"Data", xfx::rowsXml(shared)}}).zip(),
                                  Json::parse(R"([{"op":"set_cell","cell":"A2","value":7}])"));
  const QString out = QString::fromUtf8(xfx::unzip(r.output).at("xl/worksheets/sheet1.xml"));
  EXPECT_TRUE(out.contains("<v>91</v>") && out.contains("<v>93</v>") && !out.contains("<v>92</v>"))
      << out.toStdString();
  ASSERT_EQ(r.flags.size(), 1);
  EXPECT_TRUE(r.flags[0].startsWith("Data: 1 formula(s) could not be worked out here (B2)"))
      << r.flags[0].toStdString();
}

// A name that stands for one fixed cell or range is worked out as that reference, the
// sheet's own name of it before the workbook's; any other name is not worked out here, and
// a formula the edit reaches through it is saved without a result.
TEST(XlsxCalculator, ANameOfACellOrRangeIsWorkedOutAsItsReference) {
  struct Case {
    const char* sheet;
    const char* cell;
    const char* formula;
    const char* after;  // "" for saved without a result
  } cases[] = {
      {"Data", "B1", "Local*10", "100"},          // the workbook's Local: Data!$A$1
      {"Summary", "B1", "Rate*2", "40"},          // Data!$A$2
      {"Summary", "B2", "SUM(Costs)", "60"},      // Data!$A$1:$A$3
      {"Summary", "B3", "Local*10", "300"},       // Summary's own Local: Data!$A$3
      {"Summary", "B4", "'Data'!A1+rate", "30"},  // names are read in any case
      {"Summary", "B5", "Rel*2", ""},             // Data!A2 moves with the cell that uses it
      {"Summary", "B6", "SUM(Odd)", ""},          // an OFFSET
      {"Summary", "B7", "Nowhere*2", "99"},       // no such name, and nothing the edit reaches
  };
  QString data = "<row r=\"1\"><c r=\"A1\"><v>1</v></c>";
  QString summary;
  for (const Case& c : cases) {
    const QString cell = "<c r=\"" + QString(c.cell) + "\"><f>" + QString(c.formula) + "</f><v>99</v></c>";
    if (QString(c.sheet) == "Data") data += cell;
    else summary += "<row r=\"" + QString(c.cell).mid(1) + "\">" + cell + "</row>";
  }
  data += "</row><row r=\"2\"><c r=\"A2\"><v>2</v></c></row><row r=\"3\"><c r=\"A3\"><v>3</v></c></row>";
  const QString names =
      "<definedNames><definedName name=\"Rate\">Data!$A$2</definedName>"
      "<definedName name=\"Costs\">Data!$A$1:$A$3</definedName><definedName name=\"Local\">Data!$A$1</definedName>"
      "<definedName name=\"Local\" localSheetId=\"1\">Data!$A$3</definedName>"
      "<definedName name=\"Rel\">Data!A2</definedName><definedName name=\"Odd\">OFFSET(Data!$A$1,0,0)</definedName>"
      "</definedNames>";
  const auto r =
      XlsxPatch::apply(xfx::book({{"Data", xfx::rowsXml(data)}, {"Summary", xfx::rowsXml(summary)}}, names).zip(),
                       Json::parse(R"([{"op":"set_cell","sheet":"Data","cell":"A1","value":10},
                      {"op":"set_cell","sheet":"Data","cell":"A2","value":20},
                      {"op":"set_cell","sheet":"Data","cell":"A3","value":30}])"));
  ASSERT_TRUE(r.failed.isEmpty()) << r.failed.join("\n").toStdString();
  const auto parts = xfx::unzip(r.output);
  for (const Case& c : cases) {
    const QString sheet = QString::fromUtf8(
        parts.at(QString(c.sheet) == "Data" ? "xl/worksheets/sheet1.xml" : "xl/worksheets/sheet2.xml"));
    const QString want = QString("<c r=\"%1\"><f>%2</f>%3</c>")
                             .arg(c.cell, QString(c.formula), *c.after ? QString("<v>%1</v>").arg(c.after) : QString());
    EXPECT_TRUE(sheet.contains(want)) << want.toStdString() << " in " << sheet.toStdString();
  }
}
