#include "core/export/docx_patch.h"

#include "core/export/docx_outline.h"
#include "core/utils/json.h"
#include "docx_fixture.h"
#include "support/export_readback.h"

#include <gtest/gtest.h>

using namespace docx_fixture;

namespace {

// The main part of a patched package, as text.
QString mainPart(const QByteArray& package) {
  return QString::fromUtf8(readback::part(package, "word/document.xml").value_or(QByteArray()));
}

// The body between <w:body> and the section properties the fixture adds.
QString bodyOf(const QByteArray& package) {
  const QString xml = mainPart(package);
  const qsizetype from = xml.indexOf("<w:body>") + 8;
  return xml.mid(from, xml.indexOf("<w:sectPr") - from);
}

DocxPatchResult patch(const QString& body, const Json& ops) { return DocxPatch::apply(docx(body), ops); }

}  // namespace

TEST(DocxPatch, ReplacesAcrossRunsKeepingTheFirstRunsFormat) {
  const QString body =
      "<w:p><w:r><w:rPr><w:b/></w:rPr><w:t>Dri</w:t></w:r><w:r><w:rPr><w:i/></w:rPr><w:t>ll</w:t></w:r>"
      "<w:r><w:rPr><w:u w:val=\"single\"/></w:rPr><w:t>er on duty</w:t></w:r></w:p>";
  const auto r = patch(body, Json::array({{{"op", "replace_text"}, {"find", "Driller"}, {"replace", "Toolpusher"}}}));
  EXPECT_EQ(r.done, QStringList{"replaced 1 × \"Driller\""});
  EXPECT_TRUE(r.failed.isEmpty());
  EXPECT_EQ(bodyOf(r.output),
            "<w:p><w:r><w:rPr><w:b/></w:rPr><w:t xml:space=\"preserve\">Toolpusher</w:t></w:r>"
            "<w:r><w:rPr><w:u w:val=\"single\"/></w:rPr><w:t xml:space=\"preserve\"> on duty</w:t></w:r></w:p>");
}

TEST(DocxPatch, ReplaceFirstOrAllAndNeverAcrossParagraphs) {
  const QString body = paragraph("a x a") + paragraph("a");
  struct Case {
    Json op;
    QStringList done, failed;
    QString body;
  };
  const Case cases[] = {
      {{{"op", "replace_text"}, {"find", "a"}, {"replace", "b"}},
       {"replaced 1 × \"a\""},
       {},
       paragraph("b x a") + paragraph("a")},
      {{{"op", "replace_text"}, {"find", "a"}, {"replace", "b"}, {"all", true}},
       {"replaced 3 × \"a\""},
       {},
       paragraph("b x b") + paragraph("b")},
      {{{"op", "replace_text"}, {"find", "a"}, {"replace", "b"}, {"all", "true"}},
       {"replaced 3 × \"a\""},
       {},
       paragraph("b x b") + paragraph("b")},
      {{{"op", "replace_text"}, {"find", "a"}, {"all", "yes"}},
       {"replaced 1 × \"a\""},
       {},
       paragraph(" x a") + paragraph("a")},
      {{{"op", "replace_text"}, {"find", "a a"}}, {}, {"replace_text: \"a a\" was not found"}, ""},
      {{{"op", "replace_text"}, {"find", "A"}}, {}, {"replace_text: \"A\" was not found"}, ""},
      {{{"op", "replace_text"}, {"replace", "b"}}, {}, {"replace_text: find is needed"}, ""},
      {{{"op", "replace_text"}, {"find", 12}, {"replace", 3.5}}, {}, {"replace_text: \"12\" was not found"}, ""},
  };
  for (const auto& c : cases) {
    const QByteArray in = docx(body);
    const auto r = DocxPatch::apply(in, Json::array({c.op}));
    EXPECT_EQ(r.done, c.done) << c.op.dump();
    EXPECT_EQ(r.failed, c.failed) << c.op.dump();
    if (c.done.isEmpty()) {
      EXPECT_EQ(r.output, in);  // nothing done gives the bytes back
    } else {
      // A piece left with its own text keeps it; the rewritten ones are marked preserve.
      QString got = bodyOf(r.output);
      got.replace(" xml:space=\"preserve\"", "");
      EXPECT_EQ(got, c.body) << c.op.dump();
    }
  }
}

TEST(DocxPatch, SetParagraphKeepsPicturesFieldsAndTheMarkFormat) {
  const QString drawing = "<w:r><w:drawing><wp:inline><wp:extent cx=\"1\" cy=\"1\"/></wp:inline></w:drawing></w:r>";
  const QString field =
      "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText> PAGE </w:instrText></w:r>"
      "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>7</w:t></w:r><w:r><w:fldChar "
      "w:fldCharType=\"end\"/></w:r>";
  const QString simple = "<w:fldSimple w:instr=\"NUMPAGES\"><w:r><w:t>9</w:t></w:r></w:fldSimple>";
  const QString body = "<w:p>" + drawing + "<w:r><w:rPr><w:b/></w:rPr><w:t>old</w:t></w:r>" + field + simple +
                       "<w:ins w:id=\"1\"><w:r><w:t>tracked</w:t></w:r></w:ins></w:p>"
                       "<w:p><w:pPr><w:rPr><w:i/><w:ins w:id=\"2\"/><w:rPrChange w:id=\"3\"/></w:rPr></w:pPr></w:p>"
                       "<w:p/>";
  const auto r = patch(body, Json::array({{{"op", "set_paragraph"}, {"index", 0}, {"text", "line 1\nline\t2"}},
                                          {{"op", "set_paragraph"}, {"index", "1"}, {"text", "new"}},
                                          {{"op", "set_paragraph"}, {"index", 2.9}, {"text", ""}}}));
  EXPECT_EQ(r.done, (QStringList{"set paragraph 0", "set paragraph 1", "set paragraph 2"}));
  EXPECT_EQ(
      bodyOf(r.output),
      "<w:p>" + drawing +
          "<w:r><w:rPr><w:b/></w:rPr><w:t xml:space=\"preserve\">line 1</w:t><w:br/><w:t xml:space=\"preserve\">line"
          "</w:t><w:tab/><w:t xml:space=\"preserve\">2</w:t></w:r>" +
          field + simple +
          "</w:p><w:p><w:pPr><w:rPr><w:i/><w:ins w:id=\"2\"/><w:rPrChange w:id=\"3\"/></w:rPr></w:pPr>"
          "<w:r><w:rPr><w:i/></w:rPr><w:t xml:space=\"preserve\">new</w:t></w:r></w:p><w:p/>");
  // The field's result is still text that replace_text reaches.
  const auto again =
      DocxPatch::apply(r.output, Json::array({{{"op", "replace_text"}, {"find", "7"}, {"replace", "8"}}}));
  EXPECT_EQ(again.done, QStringList{"replaced 1 × \"7\""});
  EXPECT_TRUE(mainPart(again.output).contains("<w:t xml:space=\"preserve\">8</w:t>"));
}

TEST(DocxPatch, EmptiedWrappersGoWithTheirLastRun) {
  const QString body =
      "<w:p><w:r><w:t>see </w:t></w:r><w:hyperlink r:id=\"rId9\"><w:r><w:t>the manual</w:t></w:r></w:hyperlink>"
      "<w:smartTag><w:r><w:t> now</w:t></w:r></w:smartTag></w:p>";
  const auto r = patch(body, Json::array({{{"op", "replace_text"}, {"find", "the manual now"}, {"replace", ""}}}));
  EXPECT_EQ(r.done, QStringList{"replaced 1 × \"the manual now\""});
  EXPECT_EQ(bodyOf(r.output), "<w:p><w:r><w:t>see </w:t></w:r></w:p>");
}

TEST(DocxPatch, TableCellsAndRemovedParagraphs) {
  const QString body =
      "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>a</w:t></w:r></w:p><w:p><w:r><w:t>b</w:t></w:r></w:p>"
      "<w:p><w:r><w:drawing/></w:r></w:p><w:p><w:r><w:t>c</w:t></w:r></w:p></w:tc><w:tc/></w:tr></w:tbl>" +
      paragraph("after");
  const auto r =
      patch(body, Json::array({{{"op", "set_table_cell"}, {"table", 0}, {"row", 1}, {"col", 1}, {"text", "X"}},
                               {{"op", "set_table_cell"}, {"table", "0"}, {"row", 1}, {"col", 2}, {"text", "Y"}},
                               {{"op", "set_paragraph"}, {"index", 1}, {"text", "gone"}},
                               {{"op", "set_paragraph"}, {"index", 2}, {"text", "kept"}},
                               {{"op", "set_table_cell"}, {"table", 0}, {"row", 2}, {"col", 1}},
                               {{"op", "set_table_cell"}, {"table", 0}, {"row", 1}, {"col", 3}},
                               {{"op", "set_table_cell"}, {"table", 1}, {"row", 1}, {"col", 1}},
                               {{"op", "set_paragraph"}, {"index", 5}},
                               {{"op", "set_paragraph"}, {"index", -1}},
                               {{"op", "set_paragraph"}, {"index", "two"}},
                               {{"op", "set_paragraph"}, {"index", 1e300}},
                               {{"op", "set_table_cell"}, {"table", 0}, {"row", 0}, {"col", 1}},
                               {{"op", "delete_paragraph"}, {"index", 0}}}));
  EXPECT_EQ(r.done, (QStringList{"set table 0 row 1 column 1", "set table 0 row 1 column 2", "set paragraph 2"}));
  EXPECT_EQ(
      r.failed,
      (QStringList{"set_paragraph: paragraph 1 was removed by an edit", "set_table_cell: the table has 1 rows",
                   "set_table_cell: row 1 has 2 cells", "set_table_cell: there is no table 1 (the document has 1)",
                   "set_paragraph: there is no paragraph 5 (the document has 5)",
                   "set_paragraph: index must be a number from 0", "set_paragraph: index must be a number from 0",
                   "set_paragraph: there is no paragraph 2147483647 (the document has 5)",
                   "set_table_cell: row must be a number from 1",
                   "delete_paragraph: delete_paragraph cannot be done in place"}));
  EXPECT_EQ(bodyOf(r.output),
            "<w:tbl><w:tr><w:tc><w:p><w:r><w:t xml:space=\"preserve\">X</w:t></w:r></w:p><w:p><w:r><w:drawing/></w:r>"
            "<w:r><w:t xml:space=\"preserve\">kept</w:t></w:r></w:p></w:tc><w:tc><w:p><w:r><w:t "
            "xml:space=\"preserve\">Y</w:t>"
            "</w:r></w:p></w:tc></w:tr></w:tbl>" +
                paragraph("after"));
}

TEST(DocxPatch, AddedRowsDropTheHeaderMarkAndVerticalMerges) {
  const QString body =
      "<w:tbl><w:tr><w:trPr><w:tblHeader/><w:cantSplit/></w:trPr><w:tc><w:tcPr><w:vMerge w:val=\"restart\"/>"
      "<w:shd w:fill=\"14365E\"/></w:tcPr><w:p><w:r><w:rPr><w:b/></w:rPr><w:t>No</w:t></w:r></w:p></w:tc>"
      "<w:tc><w:p><w:r><w:t>Length</w:t></w:r></w:p></w:tc></w:tr>"
      "<w:tr><w:tc><w:p><w:r><w:t>1</w:t></w:r></w:p></w:tc><w:tc><w:p><w:r><w:t>9.45</w:t></w:r></w:p></w:tc></w:tr></"
      "w:tbl>";
  const auto r = patch(
      body, Json::array({{{"op", "add_table_rows"},
                          {"table", 0},
                          {"after_row", 1},
                          {"rows", Json::array({Json::array({"a", 1}), Json::array({"b", nullptr, "extra"})})}},
                         {{"op", "add_table_rows"}, {"table", 0}, {"after_row", 1}, {"rows", Json::array({"only"})}},
                         {{"op", "add_table_rows"}, {"table", 0}, {"after_row", 3}, {"rows", Json::array({"x"})}},
                         {{"op", "add_table_rows"}, {"table", 0}, {"after_row", 1}, {"rows", Json::array()}},
                         {{"op", "add_table_rows"}, {"table", 0}, {"after_row", 1}, {"rows", Json::object()}},
                         {{"op", "add_table_rows"}, {"table", 0}, {"rows", Json::array({"x"})}}}));
  EXPECT_EQ(r.done, (QStringList{"added 2 rows to table 0 after row 1", "added 1 rows to table 0 after row 1"}));
  EXPECT_EQ(r.failed, (QStringList{"add_table_rows: the table has 2 rows",
                                   "add_table_rows: rows are needed, like [[\"a\", \"b\"]]",
                                   "add_table_rows: rows are needed, like [[\"a\", \"b\"]]",
                                   "add_table_rows: after_row must be a number from 1"}));
  const auto outline = DocxPatch::outline(r.output);
  ASSERT_EQ(outline.tables.size(), 1);
  EXPECT_EQ(outline.tables[0].rows, 5);
  QStringList texts;
  for (const auto& p : outline.paragraphs) texts << p.text;
  EXPECT_EQ(texts, (QStringList{"No", "Length", "a", "1", "b", "", "only", "", "1", "9.45"}));
  const QString xml = mainPart(r.output);
  EXPECT_EQ(xml.count("<w:tblHeader/>"), 1);
  EXPECT_EQ(xml.count("<w:vMerge"), 1);
  EXPECT_EQ(xml.count("<w:cantSplit/>"), 4);
  EXPECT_EQ(xml.count("<w:shd w:fill=\"14365E\"/>"), 4);
  // The copies take the template's run format.
  EXPECT_EQ(xml.count("<w:b/>"), 4);
}

TEST(DocxPatch, TextsAndRowCountsStayWithinWhatWordOpens) {
  // Characters XML 1.0 forbids would be written as references that no reader accepts.
  const auto r =
      patch(paragraph("x"), Json::array({{{"op", "set_paragraph"}, {"index", 0}, {"text", "a\u0001b\u000Bc\u001Fd"}}}));
  ASSERT_EQ(r.done.size(), 1);
  EXPECT_TRUE(mainPart(r.output).contains(">abcd</w:t>"));
  EXPECT_FALSE(mainPart(r.output).contains("&#"));
  const auto replaced =
      DocxPatch::apply(r.output, Json::array({{{"op", "replace_text"}, {"find", "bc"}, {"replace", "\u0002B"}}}));
  EXPECT_TRUE(mainPart(replaced.output).contains(">aBd</w:t>"));

  // One operation may add at most 10,000 rows: a million copies of a row is no edit.
  const QString table = "<w:tbl><w:tr><w:tc><w:p/></w:tc></w:tr></w:tbl>";
  Json rows = Json::array();
  for (int i = 0; i <= DocxPatch::kMaxNewRows; ++i) rows.push_back(i);
  const auto big =
      patch(table, Json::array({{{"op", "add_table_rows"}, {"table", 0}, {"after_row", 1}, {"rows", rows}}}));
  EXPECT_TRUE(big.done.isEmpty());
  EXPECT_EQ(big.failed,
            QStringList{
                "add_table_rows: at most 10000 rows can be added at once; send the other rows in further operations"});
}

TEST(DocxPatch, PackagesThatCannotBeOpenedEndTheCall) {
  const struct {
    QByteArray bytes;
    std::string message;
  } cases[] = {
      {"not a zip", "the file is not a ZIP package"},
      {zipParts({{"word/other.xml", "<x/>"}}), "word/document.xml is missing"},
      {zipParts({{"word/document.xml", "<w:document><w:body>"}}), "word/document.xml is not well-formed XML"},
      {zipParts({{"word/document.xml", documentXml("").replace("w:body", "w:bodx")}}), "the document has no body"},
      {zipParts({{"word/document.xml", QByteArray(17 * 1024 * 1024, ' ')}}),
       "the part word/document.xml unpacks to more than 16 MB"},
      {zipParts({{"word/document.xml", QByteArray(8 * 1024 * 1024, ' ')}}),
       "the part word/document.xml unpacks to more than 200 times its packed size"},
  };
  for (const auto& c : cases) {
    try {
      DocxPatch::apply(c.bytes, Json::array({{{"op", "set_paragraph"}, {"index", 0}, {"text", "x"}}}));
      ADD_FAILURE() << c.message;
    } catch (const DocxFormatError& e) {
      EXPECT_EQ(std::string(e.what()).substr(0, c.message.size()), c.message);
    }
    EXPECT_THROW(DocxPatch::outline(c.bytes), DocxFormatError);
  }
  // A body under another prefix bound to the main namespace is still the body.
  const QByteArray prefixed = zipParts(
      {{"word/document.xml",
        "<x:document "
        "xmlns:x=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><x:body><x:p><x:r><x:t>a</x:t>"
        "</x:r></x:p></x:body></x:document>"}});
  const auto r = DocxPatch::apply(prefixed, Json::array({{{"op", "set_paragraph"}, {"index", 0}, {"text", "b"}}}));
  EXPECT_EQ(r.done, QStringList{"set paragraph 0"});
  EXPECT_TRUE(mainPart(r.output).contains("<x:t xml:space=\"preserve\">b</x:t>"));
}

TEST(DocxPatch, CanApplyOnlyTheFourOperations) {
  EXPECT_TRUE(DocxPatch::canApply(Json::array({{{"op", "replace_text"}}, {{"op", "add_table_rows"}}})));
  EXPECT_FALSE(DocxPatch::canApply(Json::array()));
  EXPECT_FALSE(DocxPatch::canApply(Json::object({{"op", "replace_text"}})));
  EXPECT_FALSE(DocxPatch::canApply(Json::array({{{"op", "replace_text"}}, {{"op", "set_cell"}}})));
  EXPECT_FALSE(DocxPatch::canApply(Json::array({{{"op", "replace_text"}}, "replace_text"})));
}

TEST(DocxPatch, UntouchedEntriesStayByteForByte) {
  const QByteArray in = docx(paragraph("Mud weight 10.2 ppg"));
  const auto r = DocxPatch::apply(in, Json::array({{{"op", "replace_text"}, {"find", "10.2"}, {"replace", "10.4"}}}));
  ASSERT_EQ(r.done.size(), 1);
  const QStringList names = readback::partNames(in);
  EXPECT_EQ(readback::partNames(r.output), names);
  for (const QString& name : names) {
    if (name != "word/document.xml") {
      EXPECT_EQ(readback::part(r.output, name), readback::part(in, name)) << name.toStdString();
    }
  }
  EXPECT_TRUE(mainPart(r.output).startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"));
}

TEST(DocxPatch, PythonDocxAndLibreOfficeReadThePatchedDocument) {
  const QString python = pythonWithDocx();
  if (python.isEmpty()) GTEST_SKIP() << "python3-docx is not installed";
  // A document written by python-docx: a styled heading, a split word and a table.
  const auto made =
      runPython(python,
                "import docx,sys\n"
                "d=docx.Document(); d.add_heading('Trip report',1)\n"
                "p=d.add_paragraph(); r=p.add_run('Dri'); r.bold=True; r=p.add_run('ll'); r.italic=True\n"
                "p.add_run('er on duty')\n"
                "t=d.add_table(rows=2,cols=2); t.rows[0].cells[0].text='No'; t.rows[0].cells[1].text='Length'\n"
                "t.rows[1].cells[0].text='1'; t.rows[1].cells[1].text='9.45'\n"
                "d.save(sys.argv[2])\n");
  ASSERT_TRUE(made && !made->written.isEmpty());
  const auto r = DocxPatch::apply(
      made->written, Json::array({{{"op", "replace_text"}, {"find", "Driller"}, {"replace", "Toolpusher"}},
                                  {{"op", "set_table_cell"}, {"table", 0}, {"row", 2}, {"col", 2}, {"text", "9.50"}},
                                  {{"op", "add_table_rows"},
                                   {"table", 0},
                                   {"after_row", 2},
                                   {"rows", Json::array({Json::array({"2", "9.61"})})}},
                                  {{"op", "set_paragraph"}, {"index", 0}, {"text", "Trip report — day 2"}}}));
  ASSERT_EQ(r.done.size(), 4) << r.failed.join("; ").toStdString();
  const auto read = runPython(python,
                              "import docx,sys\n"
                              "d=docx.Document(sys.argv[1])\n"
                              "p=d.paragraphs[1]\n"
                              "print(d.paragraphs[0].text, d.paragraphs[0].style.name, sep='|')\n"
                              "print('|'.join(r.text for r in p.runs), p.runs[0].bold, p.runs[0].italic, sep='|')\n"
                              "print(';'.join(','.join(c.text for c in row.cells) for row in d.tables[0].rows))\n",
                              r.output);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->out, "Trip report — day 2|Heading 1\nToolpusher| on duty|True|None\nNo,Length;1,9.50;2,9.61\n");

  if (!readback::hasLibreOffice()) GTEST_SKIP() << "LibreOffice is not installed";
  const auto pdf = readback::convert(r.output, "docx", "pdf");
  ASSERT_TRUE(pdf);
  const auto text = readback::pdfText(*pdf);
  ASSERT_TRUE(text);
  EXPECT_TRUE(text->contains("Toolpusher on duty"));
  EXPECT_TRUE(text->contains("9.61"));
  // The control characters that LibreOffice refused are gone before they are written.
  const auto control =
      DocxPatch::apply(made->written, Json::array({{{"op", "set_paragraph"}, {"index", 1}, {"text", "a\u0001b"}}}));
  const auto controlPdf = readback::convert(control.output, "docx", "pdf");
  ASSERT_TRUE(controlPdf);
  EXPECT_TRUE(readback::pdfText(*controlPdf).value_or("").contains("ab"));
}
