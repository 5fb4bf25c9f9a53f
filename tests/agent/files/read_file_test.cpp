#include "agent/files/file_tools.h"

#include "agent/audit/xlsx_cells.h"
#include "core/export/delivery_gate.h"
#include "core/export/xlsx_reader.h"
#include "core/files/office_archive.h"
#include "core/utils/json.h"
#include "file_packages.h"
#include "support/await_task.h"
#include "support/peak_memory.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace file_packages;

namespace {

Json read(const WorkFileStore& store, const Json& input) {
  const auto out = json::parse(FileTools::readFile(input, store));
  EXPECT_TRUE(out);
  return out.value_or(Json());
}

QList<QStringList> numbered(int count, int from = 1) {
  QList<QStringList> rows;
  for (int i = 0; i < count; ++i) rows.append({QString::number(from + i), QStringLiteral("j%1").arg(from + i)});
  return rows;
}

const QString kClosing =
    "This is an outline. Read a sheet or rows in full with read_file (file_name, sheet, from_row, to_row).";

// A workbook of one sheet named `sheet` whose sheet data is `data` (its rows' XML).
QByteArray oneSheetBook(const QString& sheet, const QByteArray& data) {
  PackageParts parts;
  OfficePackage plain(workbook({{sheet, {{"x"}}}}));
  for (const QString& name : plain.names()) {
    QByteArray bytes = plain.entry(name);
    if (name == "xl/worksheets/sheet1.xml") {
      const qsizetype from = bytes.indexOf("<sheetData>") + 11, to = bytes.indexOf("</sheetData>");
      bytes.replace(from, to - from, data);
    }
    parts.emplace_back(name, bytes);
  }
  return zipParts(parts);
}

// A workbook of one sheet "Far" whose `rows` rows each hold one number, in column XFD.
QByteArray farColumnBook(int rows) {
  QByteArray data;
  for (int r = 1; r <= rows; ++r) {
    const QByteArray n = QByteArray::number(r);
    data += "<row r=\"" + n + "\"><c r=\"XFD" + n + "\"><v>" + n + "</v></c></row>";
  }
  return oneSheetBook("Far", data);
}

}  // namespace

TEST(ReadFile, FindsTheFileOrSaysThereIsNone) {
  WorkFileStore store;
  EXPECT_EQ(FileTools::readFile(Json{{"file_name", "a.txt"}}, store), R"({"error":"No files in this chat."})");
  store.add(WorkFile{"old.txt", "text/plain", "old"});
  store.add(WorkFile{"new.txt", "text/plain", "new"});
  EXPECT_EQ(FileTools::readFile(Json{{"file_name", "nothing like it"}}, store),
            R"({"file_name":"new.txt","text":"new"})");
  EXPECT_EQ(read(store, Json{{"file_name", 42}})["file_name"], "new.txt");
  EXPECT_EQ(read(store, Json::array())["file_name"], "new.txt");
  EXPECT_EQ(read(store, Json{{"file_name", "OLD"}})["text"], "old");
}

TEST(ReadFile, TextsAreClippedAndOtherTypesExplained) {
  WorkFileStore store;
  struct Case {
    QString name;
    QByteArray bytes;
    QString answer;
  };
  const QByteArray exact(20000, 'a');
  const Case cases[] = {
      {"exact.md", exact, R"({"file_name":"exact.md","text":")" + QString(exact) + "\"}"},
      {"long.json", exact + "b", R"({"file_name":"long.json","text":")" + QString(exact) + "\\n… (cut)\"}"},
      {"bad.txt",
       "a\xff"
       "b",
       "{\"file_name\":\"bad.txt\",\"text\":\"a\uFFFDb\"}"},
      {"book.xlsm", "PK",
       R"({"file_name":"book.xlsm","note":"This file type (xlsm) cannot be read as text. For images, ask the user to attach them in the chat so you can see them."})"},
      {"t.TSV", "a\tb",
       R"({"file_name":"t.TSV","note":"This file type (tsv) cannot be read as text. For images, ask the user to attach them in the chat so you can see them."})"},
      {"scan.pdf", "%PDF",
       R"({"file_name":"scan.pdf","note":"The PDF's pages come with this result, for this step only. Take what you need from them now."})"},
      {"broken.xlsx", "not a zip", ""},
      {"broken.docx", "PK\x03\x04", ""},
  };
  for (const auto& c : cases) {
    store.add(WorkFile{c.name, "", c.bytes});
    const QString got = FileTools::readFile(Json{{"file_name", c.name.toStdString()}}, store);
    if (c.answer.isEmpty()) {
      EXPECT_TRUE(got.startsWith("{\"error\":\"" + c.name + " could not be read: ")) << got.toStdString();
    } else {
      EXPECT_EQ(got, c.answer);
    }
  }
  EXPECT_EQ(FileTools::pdfToAttach(Json{{"file_name", "scan"}}, store)->fileName, "scan.pdf");
  EXPECT_FALSE(FileTools::pdfToAttach(Json{{"file_name", "exact.md"}}, store));
  // Reading never changes the store.
  EXPECT_EQ(store.size(), 8);
}

TEST(ReadFile, WorkbookOutline) {
  QList<QStringList> pipe = numbered(9);
  pipe.prepend({"No", "Length"});
  pipe[3] = {"x", "", "y", ""};
  pipe[5] = {"", ""};
  QList<QStringList> sums = {{"Total", "=SUM(B2:B9)|42"}, {"empty", "=A1|"}};
  WorkFileStore store;
  store.add(
      WorkFile{"Tally.xlsx", "", workbook({{"Pipe", pipe}, {"Sums", sums}, {"Blank", {}}, {"Eight", numbered(8)}})});
  const Json out = read(store, Json{{"file_name", "tally"}, {"sheet", " "}});
  EXPECT_EQ(out["file_name"], "Tally.xlsx");
  EXPECT_EQ(out["outline"].get<std::string>(),
            "Sheets:\n"
            "- \"Pipe\": 10 rows × 3 columns\n"
            "- \"Sums\": 2 rows × 2 columns\n"
            "- \"Blank\": 0 rows × 0 columns\n"
            "- \"Eight\": 8 rows × 2 columns\n"
            "=== Sheet \"Pipe\", first rows ===\n"
            "1: No | Length\n2: 1 | j1\n3: 2 | j2\n4: x |  | y\n5: 4 | j4\n7: 6 | j6\n8: 7 | j7\n9: 8 | j8\n"
            "… (10 rows in total)\n"
            "=== Sheet \"Sums\", first rows ===\n"
            "1: Total | =SUM(B2:B9) → 42\n2: empty\n"
            "=== Sheet \"Eight\", first rows ===\n"
            "1: 1 | j1\n2: 2 | j2\n3: 3 | j3\n4: 4 | j4\n5: 5 | j5\n6: 6 | j6\n7: 7 | j7\n8: 8 | j8\n" +
                kClosing.toStdString());
  // Keys in their order; no data_check when the audit finds nothing.
  const QString text = FileTools::readFile(Json{{"file_name", "Tally.xlsx"}}, store);
  EXPECT_TRUE(text.startsWith("{\"file_name\":\"Tally.xlsx\",\"outline\":\"Sheets:"));

  // The previews stop at the first block that would pass 8,000 characters; every sheet is
  // still listed.
  QList<std::pair<QString, QList<QStringList>>> many;
  for (int s = 0; s < 40; ++s) {
    QList<QStringList> rows;
    for (int r = 0; r < 8; ++r) rows.append({QString(30, QChar(u'a' + s % 26)), QString::number(r)});
    many.append({QStringLiteral("S%1").arg(s), rows});
  }
  const QString outline = FileTools::outlineWorkbook(workbook(many));
  EXPECT_TRUE(outline.contains("- \"S39\": 8 rows × 2 columns\n"));
  EXPECT_TRUE(outline.contains("… (more sheet previews left out)\n" + kClosing));
  EXPECT_LE(outline.size(), FileTools::kOutlineMax + 200);
  EXPECT_THROW(FileTools::outlineWorkbook("not a workbook"), std::runtime_error);
}

TEST(ReadFile, SheetRowsAreNumberedAndBounded) {
  QList<QStringList> rows = numbered(400);
  rows[2] = {"x", "", "y", ""};
  rows[4] = {};
  WorkFileStore store;
  store.add(WorkFile{"Log.xlsx", "", workbook({{"Front", {{"a"}}}, {"Summary", rows}})});
  struct Case {
    Json input;
    QString rows;
  };
  auto lines = [&](int from, int to) {
    QStringList out;
    for (int r = from; r <= to; ++r) {
      if (r == 3) out << "3: x |  | y";
      else if (r != 5) out << QStringLiteral("%1: %1 | j%1").arg(r);
    }
    return out.join('\n');
  };
  const Case cases[] = {
      {{{"sheet", "Summary"}, {"from_row", 398}}, lines(398, 400)},
      {{{"sheet", "Summary"}, {"from_row", 0}}, lines(1, 299) + "\n… rows 300–400 not shown (read them next)."},
      {{{"sheet", "Summary"}, {"from_row", 10}, {"to_row", 5}},
       lines(10, 10) + "\n… rows 11–400 not shown (read them next)."},
      {{{"sheet", "Summary"}, {"to_row", 1000}}, lines(1, 300) + "\n… rows 301–400 not shown (read them next)."},
      {{{"sheet", "Summary"}, {"from_row", 2.9}, {"to_row", 4.2}},
       lines(2, 4) + "\n… rows 5–400 not shown (read them next)."},
      // "to_row" is held near "from_row" before "from_row" is held at 1.
      {{{"sheet", "Summary"}, {"from_row", -1e300}, {"to_row", 2}},
       lines(1, 1) + "\n… rows 2–400 not shown (read them next)."},
  };
  for (const auto& c : cases) {
    Json input = c.input;
    input["file_name"] = "Log.xlsx";
    const Json out = read(store, input);
    EXPECT_EQ(out["rows"].get<std::string>(), c.rows.toStdString()) << c.input.dump();
  }
  // The sheet is found trimmed and in any case, and answered as asked.
  EXPECT_EQ(FileTools::readFile(Json{{"file_name", "Log.xlsx"}, {"sheet", "summary "}, {"from_row", 400}}, store),
            R"({"file_name":"Log.xlsx","sheet":"summary ","rows":"400: 400 | j400"})");
  const struct {
    Json input;
    QString error;
  } errors[] = {
      {{{"sheet", "Nope"}}, "No sheet \"Nope\". Sheets: Front, Summary"},
      {{{"sheet", "Summary"}, {"from_row", 401}},
       "Log.xlsx could not be read: from_row 401 is past the last row (400)"},
      {{{"sheet", "Summary"}, {"from_row", 1e300}},
       "Log.xlsx could not be read: from_row 1048576 is past the last row (400)"},
      {{{"sheet", "Summary"}, {"from_row", "5"}}, "Log.xlsx could not be read: from_row must be a number"},
      {{{"sheet", "Summary"}, {"to_row", Json::object()}}, "Log.xlsx could not be read: to_row must be a number"},
      {{{"sheet", 5}}, "Log.xlsx could not be read: sheet must be a text"},
  };
  for (const auto& e : errors) {
    Json input = e.input;
    input["file_name"] = "Log.xlsx";
    EXPECT_EQ(read(store, input), (Json{{"error", e.error.toStdString()}})) << e.input.dump();
  }
}

TEST(ReadFile, SlidesWordOutlinesAndArchives) {
  WorkFileStore store;
  const QByteArray slides =
      zipParts({{"ppt/slides/slide2.xml",
                 "<p:sld><a:p><a:r><a:t>R&amp;D &lt;b&gt; &#169; &#x263A; &#0; &amp;lt;</a:t></a:r></a:p>"
                 "<a:p><a:t>second</a:t></a:p></p:sld>"},
                {"ppt/slides/slide1.xml", "<p:sld><a:p><a:t> first </a:t></a:p></p:sld>"},
                {"ppt/slides/_rels/slide1.xml.rels", "<Relationships/>"},
                {"ppt/notesSlides/notesSlide1.xml", "<a:t>notes</a:t>"}});
  store.add(WorkFile{"deck.pptx", "", slides});
  // Archive order; entities decoded once, so an escaped entity reads as written.
  EXPECT_EQ(read(store, Json{{"file_name", "deck.pptx"}})["text"], "R&D <b> © ☺ \uFFFD &lt;\nsecond\n\nfirst");

  store.add(WorkFile{"report.docx", "",
                     docx(para("Kill sheet") + "<w:tbl><w:tr><w:tc>" + para("SIDPP") + "</w:tc></w:tr></w:tbl>")});
  EXPECT_EQ(
      FileTools::readFile(Json{{"file_name", "report.docx"}}, store),
      R"({"file_name":"report.docx","outline":"Paragraphs (index: text):\n0: Kill sheet\n1 [table 0]: SIDPP\nTables:\ntable 0: 1 rows × 1 columns; first row: SIDPP\n"})");

  store.add(WorkFile{"bundle.zip", "", zipParts({{"a.txt", "abc"}, {"docs/b.csv", "1,2"}})});
  {
    // A folder entry is left out of the listing.
    PackageParts withFolder = {{"docs/", ""}, {"docs/b.csv", "1,2"}, {"a.txt", "abc"}};
    store.add(WorkFile{"folders.zip", "", zipParts(withFolder)});
  }
  EXPECT_EQ(read(store, Json{{"file_name", "bundle.zip"}})["files"],
            Json::array({"a.txt (3 bytes)", "docs/b.csv (3 bytes)"}));
  EXPECT_EQ(read(store, Json{{"file_name", "folders.zip"}})["files"],
            Json::array({"docs/b.csv (3 bytes)", "a.txt (3 bytes)"}));

  // An archive of thousands of entries is listed within the text bound.
  PackageParts big;
  for (int i = 0; i < 3000; ++i) big.emplace_back(QStringLiteral("folder/entry-%1.txt").arg(i, 5, 10, QChar('0')), "x");
  store.add(WorkFile{"big.zip", "", zipParts(big)});
  const Json files = read(store, Json{{"file_name", "big.zip"}})["files"];
  qsizetype total = 0;
  for (const auto& f : files) total += QString::fromStdString(f.get<std::string>()).size();
  EXPECT_LE(total, FileTools::kTextMax + 100);
  ASSERT_EQ(files.size(), 626);
  EXPECT_EQ(files.back(), "… (2375 more files left out)");
}

TEST(FileToolSet, DispatchesTheFileTools) {
  WorkFileStore store;
  store.add(WorkFile{"a.txt", "text/plain", "hello"});
  FileToolSet tools(store);
  EXPECT_TRUE(tools.handles("read_file"));
  EXPECT_TRUE(tools.handles("check_data"));
  EXPECT_TRUE(tools.handles("edit_document"));
  EXPECT_TRUE(tools.handles("create_file"));
  EXPECT_EQ(awaitTask(tools.run("read_file", Json{{"file_name", "a.txt"}}, {})),
            R"({"file_name":"a.txt","text":"hello"})");
  EXPECT_EQ(awaitTask(tools.run("check_data", Json{{"rows", Json::array()}}, {})),
            R"({"data_check":[],"note":"Nothing wrong found in these rows."})");
}

// A workbook the quick cell reader declines (its sheet written with a namespace prefix, as
// some writers do) is read by the full workbook reader instead of being refused.
TEST(ReadFile, AWorkbookWithPrefixedSheetPartsIsStillRead) {
  PackageParts parts;
  const QByteArray plain = workbook({{"Pipe", {{"No", "Length"}, {"1", "9.5"}}}});
  OfficePackage package(plain);
  for (const QString& name : package.names()) {
    QByteArray bytes = package.entry(name);
    if (name.startsWith("xl/worksheets/")) {
      QString xml = QString::fromUtf8(bytes);
      xml.replace("xmlns=\"", "xmlns:x=\"")
          .replace("<worksheet", "<x:worksheet")
          .replace("</worksheet", "</x:worksheet");
      for (const char* tag : {"sheetData", "row", "c", "v", "is", "t"})
        xml.replace(QString("<%1>").arg(tag), QString("<x:%1>").arg(tag))
            .replace(QString("<%1 ").arg(tag), QString("<x:%1 ").arg(tag))
            .replace(QString("</%1>").arg(tag), QString("</x:%1>").arg(tag));
      bytes = xml.toUtf8();
    }
    parts.emplace_back(name, bytes);
  }
  WorkFileStore store;
  store.add(WorkFile{"Prefixed.xlsx", "", zipParts(parts)});
  const Json out = read(store, Json{{"file_name", "Prefixed.xlsx"}});
  ASSERT_FALSE(out.contains("error")) << out.dump();
  const std::string outline = out["outline"].get<std::string>();
  EXPECT_NE(outline.find("\"Pipe\": 2 rows × 2 columns"), std::string::npos) << outline;
  EXPECT_NE(outline.find("2: 1 | 9.5"), std::string::npos) << outline;
}

TEST(ReadFile, DatesAsTheirFormatShowsThemAndFarCellsAsCellsThatHoldValues) {
  QFile f(QStringLiteral(KESTROVE_FIXTURES_DIR "/office/sheet_view.xlsx"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  WorkFileStore store;
  store.add(WorkFile{"Mud.xlsx", "", f.readAll()});
  const Json rows = read(store, Json{{"file_name", "Mud.xlsx"}, {"sheet", "Mud"}, {"from_row", 2}, {"to_row", 2}});
  ASSERT_TRUE(rows.contains("rows")) << rows.dump();
  // The time and the date as the cells show them, not 0.5729 and 45352.27; numbers stay
  // the stored numbers, and the data of a hidden column is still data, marked as hidden.
  EXPECT_EQ(QString::fromStdString(rows["rows"].get<std::string>()).section('\n', 0, 0).toStdString(),
            "2: 1500 | 10.2 | 0.125 | 1250.25 | 1234.5 | 13:45:00 | 2024-03-01 06:30 | (hidden column) hidden column");

  // One value in the sheet's last cell: the outline tells what holds values, and the row
  // names its cell instead of sixteen thousand empty ones.
  PackageParts parts;
  OfficePackage plain(workbook({{"Far", {{"1", "2"}}}}));
  for (const QString& name : plain.names()) {
    QByteArray bytes = plain.entry(name);
    if (name == "xl/worksheets/sheet1.xml")
      bytes.replace("</sheetData>", "<row r=\"1048576\"><c r=\"XFD1048576\"><v>9</v></c></row></sheetData>");
    parts.emplace_back(name, bytes);
  }
  store.add(WorkFile{"Far.xlsx", "", zipParts(parts)});
  const std::string outline = read(store, Json{{"file_name", "Far.xlsx"}})["outline"].get<std::string>();
  EXPECT_NE(outline.find("\"Far\": 2 rows × 3 columns hold values, spread over A1:XFD1048576"), std::string::npos)
      << outline;
  const Json last = read(store, Json{{"file_name", "Far.xlsx"}, {"sheet", "Far"}, {"from_row", 1048576}});
  EXPECT_EQ(last["rows"].get<std::string>(), "1048576: XFD=9");
}

TEST(ReadFile, EveryReaderOfASheetOfFarValuesTakesTheRoomOfItsValues) {
  // 400 rows that each hold one number in column XFD: the outline (with the data audit) and
  // the rows once padded each row to 16,384 places, over 200 MB for this 3 KB file.
  WorkFileStore store;
  store.add(WorkFile{"Far.xlsx", "", farColumnBook(400)});
  const auto lines = [](int from, int to) {
    QStringList out;
    for (int r = from; r <= to; ++r) out << QStringLiteral("%1: XFD=%1").arg(r);
    return out.join(u'\n');
  };
  const struct {
    const char* what;
    Json input;
    const char* key;
    QString want;
  } cases[] = {
      {"the outline and the data audit",
       {{"file_name", "Far.xlsx"}},
       "outline",
       "Sheets:\n- \"Far\": 400 rows × 1 columns hold values, spread over A1:XFD400\n=== Sheet \"Far\", first rows "
       "===\n" +
           lines(1, 8) + "\n… (400 rows in total)\n" + kClosing},
      {"the first rows",
       {{"file_name", "Far.xlsx"}, {"sheet", "Far"}},
       "rows",
       lines(1, 300) + "\n… rows 301–400 not shown (read them next)."},
      {"the last rows", {{"file_name", "Far.xlsx"}, {"sheet", "Far"}, {"from_row", 391}}, "rows", lines(391, 400)},
  };
  (void)FileTools::readFile(cases[0].input, store);  // the readers' lasting tables come first
  for (const auto& c : cases) {
    Json out;
    const auto peak = testsupport::peakGrowth([&] { out = read(store, c.input); });
    EXPECT_EQ(QString::fromStdString(out.value(c.key, std::string())), c.want) << c.what;
    EXPECT_FALSE(out.contains("data_check")) << c.what;
    if (peak) {
      EXPECT_LT(*peak, 48 << 20) << c.what;
    }
  }
}

TEST(ReadFile, ASheetListedAgainReadsAsItsFirstListing) {
  // One part under three names, read once: each listing is outlined, read and checked as a
  // workbook of three copies of the sheet is.
  QList<QStringList> rows = {{"Joint", "Length ft"}, {"1", "31.2"}, {"2", "=B2*100|3120"}, {"3", "#REF!"}};
  for (int r = 5; r <= 12; ++r) rows.append({QString::number(r - 1), "30.5"});
  const QByteArray copies = workbook({{"Tally", rows}, {"Again", rows}, {"Third", rows}});
  PackageParts parts;
  OfficePackage plain(copies);
  for (const QString& name : plain.names()) {
    QByteArray bytes = plain.entry(name);
    if (name == "xl/_rels/workbook.xml.rels")
      bytes.replace("worksheets/sheet2.xml", "worksheets/sheet1.xml")
          .replace("worksheets/sheet3.xml", "worksheets/sheet1.xml");
    parts.emplace_back(name, bytes);
  }
  const QByteArray listed = zipParts(parts);
  WorkFileStore store;
  store.add(WorkFile{"Copies.xlsx", "", copies});
  store.add(WorkFile{"Listed.xlsx", "", listed});
  for (const Json& input : {Json{}, Json{{"sheet", "Third"}}, Json{{"sheet", "Again"}, {"from_row", 3}}}) {
    Json a = input, b = input;
    a["file_name"] = "Copies.xlsx";
    b["file_name"] = "Listed.xlsx";
    Json fromCopies = read(store, a), fromListed = read(store, b);
    fromCopies.erase("file_name");
    fromListed.erase("file_name");
    EXPECT_EQ(fromListed, fromCopies) << input.dump();
  }
  EXPECT_NE(read(store, Json{{"file_name", "Listed.xlsx"}})["outline"].get<std::string>().find(
                "- \"Third\": 12 rows × 2 columns\n"),
            std::string::npos);
}

TEST(ReadFile, ALargeDrillingLogOpensInEveryFileTool) {
  // 20 columns of numbers, rows until the sheet's XML passes 16 MiB: past the bound of a
  // part read whole, so the sheet is read piece by piece.
  QByteArray data;
  data.reserve(18 * 1024 * 1024);
  data += "<row r=\"1\">";
  for (int c = 0; c < 20; ++c)
    data += "<c r=\"" + columnName(c).toLatin1() + "1\" t=\"inlineStr\"><is><t>Col " + QByteArray::number(c) +
            "</t></is></c>";
  data += "</row>";
  int rows = 1;
  while (data.size() < 17 * 1024 * 1024) {
    ++rows;
    const QByteArray r = QByteArray::number(rows);
    data += "<row r=\"" + r + "\">";
    for (int c = 0; c < 20; ++c)
      data += "<c r=\"" + columnName(c).toLatin1() + r + "\"><v>" + QByteArray::number(rows * 20 + c) + ".25</v></c>";
    data += "</row>";
  }
  const QByteArray book = oneSheetBook("Log", data);
  data.clear();
  WorkFileStore store;
  store.add(WorkFile{"Log.xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", book});

  const Json outline = read(store, Json{{"file_name", "Log.xlsx"}});
  ASSERT_TRUE(outline.contains("outline")) << outline.dump().substr(0, 300);
  EXPECT_NE(outline["outline"].get<std::string>().find("\"Log\": " + std::to_string(rows) + " rows × 20 columns"),
            std::string::npos);
  const Json last = read(store, Json{{"file_name", "Log.xlsx"}, {"sheet", "Log"}, {"from_row", rows}});
  EXPECT_EQ(QString::fromStdString(last["rows"].get<std::string>()).section(" | ", 0, 0).toStdString(),
            std::to_string(rows) + ": " + std::to_string(rows * 20) + ".25");

  const Json converted = json::parse(awaitTask(FileTools::convertFile(Json{{"source", "Log.xlsx"}, {"format", "csv"}},
                                                                      store, PageReaders{})))
                             .value_or(Json());
  ASSERT_TRUE(converted.contains("__export__")) << converted.dump().substr(0, 300);
  EXPECT_EQ(converted["__export__"]["summary"]["rows_in_source"], rows);

  const Json edited =
      json::parse(FileTools::editSpreadsheet(
                      Json{{"file_name", "Log.xlsx"},
                           {"operations", Json::array({{{"op", "set_cell"}, {"cell", "A2"}, {"value", 7}}})}},
                      store, {}))
          .value_or(Json());
  ASSERT_TRUE(edited.contains("__export__")) << edited.dump().substr(0, 300);
  const QByteArray patched = store.find("Log (v2).xlsx")->bytes;
  EXPECT_EQ(DeliveryGate::problemWith("Log (v2).xlsx", patched), std::nullopt);
  EXPECT_EQ(XlsxReader::read(patched).sheets[0].rowsInSheet, rows);
}
