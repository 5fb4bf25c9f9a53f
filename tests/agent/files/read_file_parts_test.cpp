// read_file on what a file holds besides its plain cells and paragraphs, on the fixtures of
// tests/fixtures/office (make_office_fixtures.py prints LibreOffice's rendering of each):
// what the conversion leaves out because LibreOffice does not show it, read_file shows
// marked, so the two readers agree on what is hidden.

#include "agent/files/file_tools.h"

#include "core/export/delivery_gate.h"
#include "core/export/docx_outline.h"
#include "core/export/docx_patch.h"
#include "core/export/layout_grid.h"
#include "core/export/layout_sources.h"
#include "core/files/office_archive.h"
#include "core/utils/json.h"
#include "file_packages.h"
#include "support/await_task.h"

#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace file_packages;

namespace {

QByteArray partsFile(const QString& name) {
  QFile f(QStringLiteral(KESTROVE_FIXTURES_DIR "/office/") + name);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

Json readJson(const WorkFileStore& store, const Json& input) {
  return json::parse(FileTools::readFile(input, store)).value_or(Json());
}

std::string field(const Json& j, const char* key) {
  const Json* v = json::find(j, key);
  return v && v->is_string() ? v->get<std::string>() : j.dump();
}

// The cell texts of numbered row lines ("3: a | b"), what read_file marks as not shown left
// out: hidden rows, cells of hidden columns and cells under a merge.
QStringList shownCells(const QString& lines) {
  QStringList out;
  static const QRegularExpression line(QStringLiteral("^(\\d+)( \\(hidden row\\))?: (.*)$"));
  for (const QString& l : lines.split(u'\n')) {
    const auto m = line.match(l);
    if (!m.hasMatch() || !m.captured(2).isEmpty()) continue;
    for (const QString& cell : m.captured(3).split(QStringLiteral(" | ")))
      if (!cell.isEmpty() && !cell.startsWith(u'(')) out << cell;
  }
  return out;
}

// A workbook's worksheets written with a namespace prefix, which the quick cell reader
// leaves to the full one.
QByteArray prefixed(const QByteArray& book) {
  PackageParts parts;
  OfficePackage package(book);
  for (const QString& name : package.names()) {
    QByteArray bytes = package.entry(name);
    if (name.startsWith("xl/worksheets/"))
      bytes.replace("<sheetData>", "<x:sheetData xmlns:x=\"urn:x\">").replace("</sheetData>", "</x:sheetData>");
    parts.emplace_back(name, bytes);
  }
  return zipParts(parts);
}

}  // namespace

TEST(ReadFileParts, HiddenSheetsRowsAndCellsUnderMergesAreMarked) {
  WorkFileStore store;
  store.add(WorkFile{"Plan.xlsx", "", partsFile("sheet_parts.xlsx")});
  const std::string outline = field(readJson(store, Json{{"file_name", "Plan.xlsx"}}), "outline");
  EXPECT_EQ(outline,
            "Sheets:\n"
            "- \"Plan\": 7 rows × 3 columns\n"
            "- \"Spare\" (hidden sheet): 1 rows × 1 columns\n"
            "- \"Macro\" (very hidden sheet): 1 rows × 1 columns\n"
            "- \"خطة\": 2 rows × 2 columns\n"
            "=== Sheet \"Plan\", first rows ===\n"
            "1: Well plan | (under merged A1:C1) old title\n"
            "2: Section | Depth m | Mud\n"
            "3: Surface | 500 | Spud\n"
            "4 (hidden row): Pilot | 300 | Water\n"
            "5: Intermediate | 1500 | OBM\n"
            "6: Casing | 13 3/8\n"
            "7: (under merged A6:A7) Liner | 9 5/8\n"
            "=== Sheet \"Spare\", first rows ===\n"
            "1: spare figures\n"
            "=== Sheet \"Macro\", first rows ===\n"
            "1: macro data\n"
            "=== Sheet \"خطة\", first rows ===\n"
            "1: القسم | العمق\n"
            "2: سطحي | 500\n"
            "Marked hidden sheets, rows and columns, and cells under a merged cell, do not show when the workbook is "
            "opened: say so when a figure comes from one.\n"
            "This is an outline. Read a sheet or rows in full with read_file (file_name, sheet, from_row, to_row).");

  // The two readers agree: what read_file leaves unmarked is what the conversion shows, for
  // the quick cell reader and for the full reader it falls back on.
  const LayoutGrid grid = LayoutGrid::fromHtml(xlsxToLayoutHtml(partsFile("sheet_parts.xlsx")));
  QStringList converted;
  for (const QStringList& row : grid.toRows())
    for (const QString& cell : row)
      if (!cell.isEmpty() && cell != "Plan" && cell != "خطة") converted << cell;
  store.add(WorkFile{"Prefixed.xlsx", "", prefixed(partsFile("sheet_parts.xlsx"))});
  for (const char* name : {"Plan.xlsx", "Prefixed.xlsx"}) {
    QStringList read;
    for (const char* sheet : {"Plan", "Spare", "Macro", "خطة"}) {
      const Json rows = readJson(store, Json{{"file_name", name}, {"sheet", sheet}});
      const bool hidden = std::string(sheet) == "Spare" || std::string(sheet) == "Macro";
      if (!hidden) read += shownCells(QString::fromStdString(field(rows, "rows")));
    }
    EXPECT_EQ(read, converted) << name;
  }
  EXPECT_EQ(field(readJson(store, Json{{"file_name", "Prefixed.xlsx"}, {"sheet", "Plan"}, {"to_row", 7}}), "rows"),
            "1: Well plan | (under merged A1:C1) old title\n2: Section | Depth m | Mud\n3: Surface | 500 | Spud\n"
            "4 (hidden row): Pilot | 300 | Water\n5: Intermediate | 1500 | OBM\n6: Casing | 13 3/8\n"
            "7: (under merged A6:A7) Liner | 9 5/8");
  const std::string fallback = field(readJson(store, Json{{"file_name", "Prefixed.xlsx"}}), "outline");
  EXPECT_NE(fallback.find("- \"Macro\" (very hidden sheet): 1 rows × 1 columns\n"), std::string::npos) << fallback;
}

TEST(ReadFileParts, RowsPastTheGridAndSheetsListedTwice) {
  WorkFileStore store;
  store.add(WorkFile{"Far.xlsx", "", partsFile("far_row.xlsx")});
  store.add(WorkFile{"Listed.xlsx", "", partsFile("one_sheet_listed.xlsx")});
  // LibreOffice shows the five rows and leaves out the one numbered 2,000,000.
  EXPECT_EQ(field(readJson(store, Json{{"file_name", "Far.xlsx"}, {"sheet", "Log"}}), "rows"),
            "1: Joint | Length\n2: 1 | 30.1\n3: 2 | 29.8\n4: 3 | 30.4\n5: 4 | 30");
  const Json converted = json::parse(awaitTask(FileTools::convertFile(Json{{"source", "Far.xlsx"}, {"format", "csv"}},
                                                                      store, PageReaders{})))
                             .value_or(Json());
  ASSERT_TRUE(converted.contains("__export__")) << converted.dump();
  const Json& summary = converted["__export__"]["summary"];
  EXPECT_FALSE(summary.contains("rows_in_source"));
  EXPECT_EQ(summary["cells_past_the_grid"], 1);
  EXPECT_NE(field(summary, "note").find("1 cell(s) of the file are numbered past a sheet's last row"),
            std::string::npos);
  // Every listing of the one part shows its rows, as LibreOffice shows them.
  const std::string outline = field(readJson(store, Json{{"file_name", "Listed.xlsx"}}), "outline");
  for (const char* sheet : {"Tally", "Copy", "Again"})
    EXPECT_NE(outline.find("- \"" + std::string(sheet) + "\": 3 rows × 2 columns"), std::string::npos) << outline;
  EXPECT_EQ(field(readJson(store, Json{{"file_name", "Listed.xlsx"}, {"sheet", "Again"}}), "rows"),
            "1: Joint | Length\n2: 1 | 30.1\n3: 2 | 29.8");
}

TEST(ReadFileParts, WordPartsInTheOutline) {
  WorkFileStore store;
  store.add(WorkFile{"Casing.docx", "", partsFile("word_parts.docx")});
  const std::string outline = field(readJson(store, Json{{"file_name", "Casing.docx"}}), "outline");
  // What LibreOffice's page shows, each where the edits can find it: list labels beside the
  // index (the text an edit sets comes after them), the footnote's mark and note, the text
  // box under its paragraph, the hidden run marked as hidden, the header and footer apart.
  EXPECT_EQ(outline,
            "Paragraphs (index: text):\n"
            "0: Casing run\n"
            "1 (list item 1.): Pick up the shoe track\n"
            "2 (list item 2.): Run casing to 1500 m\n"
            "3 (list item a)): Fill every fifth joint\n"
            "4 (list item b)): Break circulation at the shoe\n"
            "5 (list item i.): Watch the returns\n"
            "6 (list item 3.): Land the hanger\n"
            "7 (list item 1.): Safety meeting\n"
            "8 (list item 2.): Permit signed\n"
            "9 (list item •): Check the float\n"
            "10 (list item •): Record the volumes\n"
            "11: Cement volume was 120 bbl[footnote 1]\n"
            "12: Shoe depth 1500 m[hidden text:  (draft: 1498 m)]\n"
            "13: Remarks follow\n"
            "  text box in 13: Wait on cement 12 h\n"
            "14: Next: drill out\n"
            "Around the body (the edits do not change these):\n"
            "header: Rig 7 daily report\n"
            "footer: Confidential to the crew\n"
            "footnote 1: Measured at the tanks.\n");
  // The numbers are still the edits' own: setting item 3 keeps its label and the list.
  const QString edited = FileTools::editDocument(
      Json{{"file_name", "Casing.docx"},
           {"operations", Json::array({{{"op", "set_paragraph"}, {"index", 3}, {"text", "Fill every joint"}}})}},
      store);
  ASSERT_TRUE(edited.contains("__export__")) << edited.toStdString();
  const std::string after = field(readJson(store, Json{{"file_name", "Casing (v2).docx"}}), "outline");
  EXPECT_NE(after.find("3 (list item a)): Fill every joint\n"), std::string::npos) << after;
}

TEST(ReadFileParts, AWordFileWithALargePictureIsReadEditedConvertedAndDelivered) {
  // 17.9 MB of picture that does not pack (under the 20 MB attachment bound) beside the
  // text: LibreOffice shows the two paragraphs around it.
  QByteArray photo(17900000, Qt::Uninitialized);
  QRandomGenerator noise(7);
  noise.fillRange(reinterpret_cast<quint32*>(photo.data()), photo.size() / 4);
  const QByteArray types =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
      "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default Extension=\"rels\" "
      "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/><Default Extension=\"xml\" "
      "ContentType=\"application/xml\"/><Default Extension=\"png\" ContentType=\"image/png\"/></Types>";
  const QByteArray picture =
      "<w:p><w:r><w:drawing><wp:inline><wp:extent cx=\"2743200\" cy=\"2743200\"/><wp:docPr id=\"1\" "
      "name=\"Chart\"/><a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
      "<pic:pic><pic:blipFill><a:blip r:embed=\"rIdChart\"/></pic:blipFill></pic:pic></a:graphicData></a:graphic>"
      "</wp:inline></w:drawing></w:r></w:p>";
  const QByteArray document =
      "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
      "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
      "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
      "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><w:body>" +
      para("BOP test passed at 5000 psi").toUtf8() + picture + para("Photo of the test chart above").toUtf8() +
      "</w:body></w:document>";
  const QByteArray report =
      zipParts({{"[Content_Types].xml", types},
                {"_rels/.rels",
                 "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/"
                 "package/2006/relationships\"><Relationship Id=\"rId1\" Type=\"http://schemas."
                 "openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
                 "Target=\"word/document.xml\"/></Relationships>"},
                {"word/document.xml", document},
                {"word/_rels/document.xml.rels",
                 "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                 "relationships\"><Relationship Id=\"rIdChart\" Type=\"http://schemas.openxmlformats.org/"
                 "officeDocument/2006/relationships/image\" Target=\"media/image1.png\"/></Relationships>"},
                {"word/media/image1.png", photo}});
  ASSERT_LT(report.size(), 20 * 1024 * 1024);
  photo.clear();
  WorkFileStore store;
  store.add(WorkFile{"BOP.docx", "", report});
  EXPECT_EQ(DeliveryGate::problemWith("BOP.docx", report), std::nullopt);
  EXPECT_EQ(field(readJson(store, Json{{"file_name", "BOP.docx"}}), "outline"),
            "Paragraphs (index: text):\n0: BOP test passed at 5000 psi\n2: Photo of the test chart above\n"
            "Pictures (not read here): 1\n");
  const Json edited =
      json::parse(
          FileTools::editDocument(
              Json{{"file_name", "BOP.docx"},
                   {"operations", Json::array({{{"op", "replace_text"}, {"find", "5000"}, {"replace", "5,000"}}})}},
              store))
          .value_or(Json());
  ASSERT_TRUE(edited.contains("__export__")) << edited.dump().substr(0, 300);
  const QByteArray after = store.find("BOP (v2).docx")->bytes;
  EXPECT_EQ(DeliveryGate::problemWith("BOP (v2).docx", after), std::nullopt);
  OfficePackage out(after);
  EXPECT_EQ(out.largeEntry("word/media/image1.png").size(), 17900000);
  const Json converted = json::parse(awaitTask(FileTools::convertFile(
                                         Json{{"source", "BOP (v2).docx"}, {"format", "pdf"}}, store, PageReaders{})))
                             .value_or(Json());
  ASSERT_TRUE(converted.contains("__export__")) << converted.dump().substr(0, 300);
  EXPECT_EQ(field(converted["__export__"]["summary"], "preview"),
            "BOP test passed at 5,000 psi\nPhoto of the test chart above");
}

TEST(ReadFileParts, TextFilesAreReadAsFarAsShownAndBinaryOnesRefused) {
  WorkFileStore store;
  // A picture under a text file's name reaches the model as no bytes at all.
  const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) + QByteArray(5000, '\x03');
  store.add(WorkFile{"log.csv", "text/csv", png});
  EXPECT_EQ(readJson(store, Json{{"file_name", "log.csv"}}),
            (Json{{"error",
                   "log.csv could not be read: it is not text: its bytes are those of a picture, an archive "
                   "or a program, not of a .csv file"}}));
  const Json converted = json::parse(awaitTask(FileTools::convertFile(Json{{"source", "log.csv"}, {"format", "xlsx"}},
                                                                      store, PageReaders{})))
                             .value_or(Json());
  EXPECT_EQ(field(converted, "error"),
            "log.csv could not be read for conversion: it is not text: its bytes are those of a picture, an archive "
            "or a program, not of a .csv file");
  // Long texts are cut as before, whatever the width of their characters, from what is
  // decoded of their start; UTF-16 (Excel's "Unicode text") is read as text.
  struct Case {
    const char* what;
    QByteArray bytes;
  };
  const QByteArray arabic = QString("عمق,").toUtf8();
  const std::vector<Case> cases{
      {"short", "a,b\n1,2\n"},
      {"exactly the bound", QByteArray(FileTools::kTextMax, 'x')},
      {"one past", QByteArray(FileTools::kTextMax + 1, 'x')},
      {"large ASCII", QByteArray("Joint,Length\n").repeated(40000)},
      {"large two-byte", arabic.repeated(30000)},
      {"large with a cut character", "x" + QByteArray("\xe2\x82\xac").repeated(40000)},
  };
  for (const Case& c : cases) {
    store.add(WorkFile{"t.csv", "text/csv", c.bytes}, true);
    EXPECT_EQ(field(readJson(store, Json{{"file_name", "t.csv"}}), "text"),
              FileTools::clip(QString::fromUtf8(c.bytes)).toStdString())
        << c.what;
  }
  store.add(WorkFile{"u.txt", "text/plain",
                     QByteArray("\xFF\xFE"
                                "d\0e\0p\0t\0h\0",
                                12)});
  EXPECT_EQ(field(readJson(store, Json{{"file_name", "u.txt"}}), "text"), "depth");
}
