#include "core/export/docx_outline.h"

#include "core/export/docx_patch.h"
#include "core/utils/json.h"
#include "docx_fixture.h"
#include "support/export_readback.h"

#include <gtest/gtest.h>

using namespace docx_fixture;

namespace {

QString cell(const QString& inner) { return "<w:tc>" + inner + "</w:tc>"; }
QString row(const QStringList& cells) {
  QString out = "<w:tr>";
  for (const auto& c : cells) out += cell(paragraph(c));
  return out + "</w:tr>";
}

}  // namespace

TEST(DocxOutline, NumbersParagraphsAndTablesByOneWalk) {
  const QString textBox =
      "<w:r><w:drawing><wp:inline><w:txbxContent><w:p><w:r><w:t>in a box</w:t></w:r></w:p></w:txbxContent>"
      "</wp:inline></w:drawing></w:r>";
  const QString body =
      paragraph("Well A-1") + "<w:p/>" +
      "<w:p><w:pPr><w:tabs><w:tab w:val=\"left\" w:pos=\"720\"/></w:tabs></w:pPr><w:r><w:t>Depth</w:t><w:tab/>"
      "<w:t>12500 ft</w:t><w:br/><w:t>second line</w:t><w:cr/><w:t>third</w:t></w:r>"
      "<w:del><w:r><w:delText>old</w:delText></w:r></w:del><w:r><w:instrText>PAGE</w:instrText></w:r>" +
      textBox + "</w:p>" + "<w:sdt><w:sdtContent>" + paragraph("in a control") + "</w:sdtContent></w:sdt>" + "<w:tbl>" +
      row({"No", "Length", "Grade"}) + "<w:tr>" + cell(paragraph("1") + paragraph("two lines")) +
      cell("<w:tbl>" + row({"inner"}) + "</w:tbl>" + paragraph("after inner")) + "</w:tr>" +
      row({"a", "b", "c", "d", "e"}) + row({"w", "x", "y", "z"}) + "</w:tbl>" + "<w:tbl><w:tblPr/></w:tbl>" +
      paragraph("The end");
  const DocxOutline o = DocxPatch::outline(docx(body));
  EXPECT_EQ(o.toText(),
            "Paragraphs (index: text):\n"
            "0: Well A-1\n"
            "2: Depth\t12500 ft / second line / third\n"
            "  text box in 2: in a box\n"
            "3: in a control\n"
            "4 [table 0]: No\n"
            "5 [table 0]: Length\n"
            "6 [table 0]: Grade\n"
            "7 [table 0]: 1\n"
            "8 [table 0]: two lines\n"
            "9 [table 1]: inner\n"
            "10 [table 0]: after inner\n"
            "11 [table 0]: a\n12 [table 0]: b\n13 [table 0]: c\n14 [table 0]: d\n15 [table 0]: e\n"
            "16 [table 0]: w\n17 [table 0]: x\n18 [table 0]: y\n19 [table 0]: z\n"
            "20: The end\n"
            "Tables:\n"
            "table 0: 4 rows × 5 columns; first row: No | Length | Grade\n"
            "table 1: 1 rows × 1 columns; first row: inner\n"
            "table 2: 0 rows × 0 columns; first row: \n");
  // The numbers are the ones the patch takes.
  const auto r = DocxPatch::apply(
      docx(body), Json::array({{{"op", "set_paragraph"}, {"index", 20}, {"text", "Done"}},
                               {{"op", "set_table_cell"}, {"table", 1}, {"row", 1}, {"col", 1}, {"text", "deep"}}}));
  ASSERT_EQ(r.done.size(), 2);
  const DocxOutline after = DocxPatch::outline(r.output);
  EXPECT_EQ(after.paragraphs[20].text, "Done");
  EXPECT_EQ(after.paragraphs[9].text, "deep");
  EXPECT_EQ(after.tables[0].firstRow, "No | Length | Grade");
  // A cell of two paragraphs reads as both, joined.
  const DocxOutline two = DocxPatch::outline(
      docx("<w:tbl><w:tr>" + cell(paragraph("1") + paragraph("2")) + cell(paragraph("x")) + "</w:tr></w:tbl>"));
  EXPECT_EQ(two.tables[0].firstRow, "1 / 2 | x");
  EXPECT_EQ(DocxPatch::outline(docx(paragraph("only"))).toText(), "Paragraphs (index: text):\n0: only\n");
}

TEST(DocxOutline, ParagraphsAndTablesStayWithinTheirBounds) {
  DocxOutline many;
  for (int i = 0; i < 400; ++i) many.paragraphs.append({i, std::nullopt, QString(100, 'p'), {}, {}});
  const QString text = many.toText();
  EXPECT_TRUE(text.endsWith("… (more paragraphs left out)\n"));
  EXPECT_LE(text.size(), DocxOutline::kParagraphTextMax + 40);
  // Lines are whole: the last one listed is the last that fits.
  const QString kept = text.left(text.size() - QString("… (more paragraphs left out)\n").size());
  EXPECT_TRUE(kept.endsWith(QString(100, 'p') + "\n"));
  EXPECT_LE(kept.size(), DocxOutline::kParagraphTextMax);
  EXPECT_GT(kept.size() + QString("188: ").size() + 101, DocxOutline::kParagraphTextMax);

  // Fifty thousand small tables reach the model as a bounded list too.
  QString body;
  for (int i = 0; i < 50000; ++i) body += "<w:tbl>" + row({QString::number(i * 7919 % 100003)}) + "</w:tbl>";
  const DocxOutline tables = DocxPatch::outline(docx(body));
  ASSERT_EQ(tables.tables.size(), 50000);
  const QString t = tables.toText();
  EXPECT_TRUE(t.endsWith("… (more tables left out)\n"));
  EXPECT_LE(t.size(), DocxOutline::kParagraphTextMax + DocxOutline::kTableTextMax + 100);
  // A first row of one long cell is cut, not the table line left out.
  DocxOutline wide;
  wide.tables.append({1, QString(5000, 'w'), 0, 1});
  EXPECT_EQ(wide.toText(), "Paragraphs (index: text):\nTables:\ntable 0: 1 rows × 1 columns; first row: " +
                               QString(DocxOutline::kFirstRowMax, 'w') + "…\n");
}

TEST(DocxOutline, ReadsDocumentsLibreOfficeWrote) {
  const QString python = pythonWithDocx();
  if (python.isEmpty() || !readback::hasLibreOffice()) GTEST_SKIP() << "python3-docx or LibreOffice is not installed";
  const auto made = runPython(python,
                              "import docx,sys\n"
                              "d=docx.Document(); d.add_paragraph('Kill sheet')\n"
                              "t=d.add_table(rows=2,cols=3); t.rows[0].cells[0].text='SIDPP'\n"
                              "d.add_paragraph('Signed')\n"
                              "d.save(sys.argv[2])\n");
  ASSERT_TRUE(made && !made->written.isEmpty());
  // Through ODF and back, so that the package is LibreOffice's own.
  const auto odt = readback::convert(made->written, "docx", "odt");
  ASSERT_TRUE(odt);
  const auto saved = readback::convert(*odt, "odt", "docx:MS Word 2007 XML");
  ASSERT_TRUE(saved);
  ASSERT_NE(*saved, made->written);
  const DocxOutline o = DocxPatch::outline(*saved);
  ASSERT_EQ(o.tables.size(), 1);
  EXPECT_EQ(o.tables[0].rows, 2);
  EXPECT_EQ(o.tables[0].cols, 3);
  EXPECT_EQ(o.tables[0].firstRow, "SIDPP |  | ");
  QStringList texts;
  for (const auto& p : o.paragraphs)
    if (!p.text.isEmpty()) texts << p.text;
  EXPECT_EQ(texts, (QStringList{"Kill sheet", "SIDPP", "Signed"}));
  // And a patch of LibreOffice's file opens in python-docx again.
  const auto r = DocxPatch::apply(
      *saved, Json::array({{{"op", "replace_text"}, {"find", "Signed"}, {"replace", "Signed: J. Doe"}}}));
  ASSERT_EQ(r.done.size(), 1);
  const auto read =
      runPython(python, "import docx,sys\nprint(docx.Document(sys.argv[1]).paragraphs[-1].text)\n", r.output);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->out.trimmed(), "Signed: J. Doe");
}
