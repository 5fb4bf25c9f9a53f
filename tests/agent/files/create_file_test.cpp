#include "agent/files/file_tools.h"
#include "agent/files/made_files.h"

#include "core/export/delivery_gate.h"
#include "core/export/office_writer.h"
#include "core/utils/json.h"
#include "support/export_readback.h"
#include "peer_readers.h"
#include "support/await_task.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

Json create(WorkFileStore& store, const Json& input) {
  const auto out = json::parse(awaitTask(FileTools::createFile(input, store)));
  EXPECT_TRUE(out);
  return out.value_or(Json());
}

QByteArray createDelivered(const Json& result) {
  return QByteArray::fromBase64(QByteArray::fromStdString(result["__export__"]["data"].get<std::string>()));
}

QStringList createNames(const WorkFileStore& store) {
  QStringList out;
  for (const auto& f : store.files()) out << f.fileName;
  return out;
}

const Json kCrewList = Json::parse(R"x({"title": "Crew list", "subtitle": "Rig 7",
  "sections": [{"heading": "Day shift", "paragraphs": ["Toolpusher on duty"], "bullets": ["Check BOP"],
                "table": {"headers": ["Name", "Role"], "rows": [["Ali", "Driller"], ["Bo, Jr.", "Derrickman"]]}},
               {"heading": "Notes", "paragraphs": ["Nothing else"]}]})x");

}  // namespace

TEST(CreateFile, EveryFormatIsStoredNamedAndDeliveredAsAFileThatOpens) {
  struct Case {
    const char* format;
    const char* name;
    const char* mime;
  };
  const Case cases[] = {
      {nullptr, "Crew list.xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
      {"docx", "Crew list.docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
      {"PPTX", "Crew list.pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
      {"PDF", "Crew list.pdf", "application/pdf"},
      {"csv", "Crew list.csv", "text/csv"},
  };
  for (const Case& c : cases) {
    WorkFileStore store;
    Json input = kCrewList;
    if (c.format) input["format"] = c.format;
    const Json out = create(store, input);
    ASSERT_TRUE(out.contains("__export__")) << out.dump();
    const Json& exp = out["__export__"];
    EXPECT_EQ(exp["name"], c.name);
    EXPECT_EQ(exp["mime"], c.mime);
    EXPECT_EQ(exp["format"], QString(c.name).section('.', -1).toStdString());
    EXPECT_EQ(json::dump(exp["summary"]).toStdString(),
              std::string(R"x({"file_name":")x") + c.name +
                  R"x(","sections":2,"tables":1,"note":"File created; the user can download it from the chat."})x");
    const QByteArray bytes = createDelivered(out);
    EXPECT_EQ(DeliveryGate::problemWith(c.name, bytes), std::nullopt) << c.name;
    ASSERT_EQ(store.size(), 1);
    EXPECT_EQ(store.files()[0].bytes, bytes);
    EXPECT_EQ(store.files()[0].mimeType, QString(c.mime));
    EXPECT_TRUE(store.wasMade(c.name));
  }
}

TEST(CreateFile, RefusalsStoreNothing) {
  WorkFileStore store;
  store.add(WorkFile{"Trip sheet day 1.xlsx", "", "x"});
  store.add(WorkFile{"Tally.xlsx", "", "x"});
  struct Case {
    Json input;
    const char* error;  // none: made
  };
  const Case cases[] = {
      {{{"format", "ODT"}}, R"x(Unsupported format "odt".)x"},
      {{{"format", 5}}, R"(Unsupported format "5".)"},
      {{{"file_name", "Trip sheet day 2"}},
       "Not done: this would replace the user's workbook \"Trip sheet day 1.xlsx\" with a new file and lose its "
       "sheets, "
       "layout and formulas. Edit it with edit_spreadsheet (output_name for each copy asked for), with readings by "
       "reference: a list for several photos, implied_decimals for lengths written without the point."},
      {{{"title", "Trip sheet day 1"}, {"format", "XLSX"}}, "Not done: this would replace"},
      {{{"sections", "not a list"}, {"format", "docx"}}, "Not done: the sections are not a list"},
      // Only a workbook can stand in for the user's workbook.
      {{{"file_name", "Trip sheet day 2"}, {"format", "csv"}}, nullptr},
      {{{"file_name", "Tally summary"}}, nullptr},
  };
  for (const Case& c : cases) {
    const QStringList before = createNames(store);
    const Json out = create(store, c.input);
    if (c.error) {
      ASSERT_TRUE(out.contains("error")) << c.input.dump();
      EXPECT_EQ(out.size(), 1);
      EXPECT_TRUE(QString::fromStdString(out["error"].get<std::string>()).startsWith(c.error)) << out.dump();
      EXPECT_EQ(createNames(store), before);
    } else {
      EXPECT_TRUE(out.contains("__export__")) << c.input.dump() << out.dump();
    }
  }
  EXPECT_EQ(createNames(store),
            (QStringList{"Trip sheet day 1.xlsx", "Tally.xlsx", "Trip sheet day 2.csv", "Tally summary.xlsx"}));
  // A workbook made in this chat never blocks the next one, whatever its name.
  EXPECT_EQ(create(store, {{"file_name", "Tally summary 2"}})["__export__"]["name"], "Tally summary 2.xlsx");
}

TEST(CreateFile, ASecondFileOfTheSameNameIsNumberedInTheResultAndSummary) {
  WorkFileStore store;
  create(store, {{"title", "Report"}, {"format", "docx"}});
  const Json second = create(store, {{"file_name", "report.docx"}, {"format", "docx"}});
  EXPECT_EQ(second["__export__"]["name"], "report (2).docx");
  EXPECT_EQ(second["__export__"]["summary"]["file_name"], "report (2).docx");
  EXPECT_EQ(second.size(), 1);  // the data audit found nothing
  EXPECT_EQ(createNames(store), (QStringList{"Report.docx", "report (2).docx"}));
}

TEST(CreateFile, CsvHoldsTablesInTurnOrTheTextsQuotedWhereNeeded) {
  struct Case {
    const char* document;
    QByteArray csv;
  };
  const Case cases[] = {
      {R"x({"sections": [{"table": {"headers": ["No", "Note"], "rows": [["1", "a, b"], ["2", "say \"hi\""]]}},
                        {"paragraphs": ["skipped"]},
                        {"table": {"rows": [["x y 3", " padded "], ["line\nbreak", "cr\rhere"]]}}]})x",
       "No,Note\r\n1,\"a, b\"\r\n2,\"say \"\"hi\"\"\"\r\n\r\nx y 3,padded\r\n\"line\nbreak\",\"cr\rhere\""},
      {R"x({"title": "Handover, night", "sections": [{"heading": "Pumps", "paragraphs": ["Pump 2 down"],
                                                   "bullets": ["Call \"Jo\""]}, {"table": {}}]})x",
       "\"Handover, night\"\r\nPumps\r\nPump 2 down\r\n\"Call \"\"Jo\"\"\""},
      {R"x({})x", "Kestrove document"},
  };
  for (const Case& c : cases) {
    const QByteArray bytes = buildCsv(OfficeDocument::fromJson(Json::parse(c.document)));
    EXPECT_EQ(bytes.toStdString(), (QByteArray("\xEF\xBB\xBF") + c.csv).toStdString()) << c.document;
  }
  // The description reader trims cells; the writer itself keeps blanks at the ends.
  OfficeDocument padded;
  padded.sections.push_back(OfficeSection{std::nullopt, {}, {}, OfficeTable{{}, {{" a ", "b c"}}}});
  EXPECT_EQ(buildCsv(padded), "\xEF\xBB\xBF a ,b c");
}

TEST(CreateFile, PdfFlowsOverPagesAndSetsRightToLeftTextsFromTheRight) {
  PEER_REQUIRE(readback::hasTool("pdftotext"), "pdftotext is not installed");
  Json rows = Json::array();
  for (int i = 1; i <= 150; ++i) rows.push_back(Json::array({std::to_string(i), "31.2" + std::to_string(i % 10)}));
  Json input = {{"format", "pdf"},
                {"title", "تقرير الحفر"},
                {"sections", Json::array({Json{{"heading", "Joints"},
                                               {"paragraphs", {"Length in metres"}},
                                               {"table", {{"headers", {"No", "Length"}}, {"rows", rows}}}},
                                          Json{{"heading", "Empty"},
                                               {"paragraphs", {"Only words here"}},
                                               {"table", {{"headers", Json::array()}, {"rows", Json::array()}}}}})}};
  WorkFileStore store;
  const QByteArray pdf = createDelivered(create(store, input));
  EXPECT_EQ(DeliveryGate::problemWith("a.pdf", pdf), std::nullopt);
  EXPECT_GE(readback::pdfPages(pdf).value_or(0), 3);  // 150 rows do not fit on one page
  const QString text = readback::pdfText(pdf).value_or(QString());
  for (const char* word : {"Joints", "Length in metres", "150", "31.29", "Only words here"})
    EXPECT_TRUE(text.contains(QString::fromUtf8(word))) << word;
  // Where each text sits: the Arabic title ends at the right margin, the Latin heading starts
  // at the left one.
  const QString boxes = readback::pdfText(pdf, {"-bbox", "-f", "1", "-l", "1"}).value_or(QString());
  // The words of the first line (the title) and of the heading's line, as pdftotext places them.
  const QRegularExpression word("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\"[^>]*>([^<]*)<");
  double titleMin = 1e9, titleMax = 0, jointsMin = -1;
  for (auto it = word.globalMatch(boxes); it.hasNext();) {
    const auto m = it.next();
    if (m.captured(2).toDouble() < 40) {
      titleMin = std::min(titleMin, m.captured(1).toDouble());
      titleMax = std::max(titleMax, m.captured(3).toDouble());
    }
    if (m.captured(4) == "Joints") jointsMin = m.captured(1).toDouble();
  }
  EXPECT_NEAR(titleMax, 595.28 - 32, 2) << boxes.left(1500).toStdString();
  EXPECT_GT(titleMin, 300);
  EXPECT_NEAR(jointsMin, 32, 2);
}

TEST(CreateFile, IndependentReadersOpenTheOfficeFiles) {
  PEER_REQUIRE(peer::hasModule("openpyxl") && peer::hasModule("docx"),
               "Debian's python3 lacks openpyxl or python-docx");
  WorkFileStore store;
  const QByteArray xlsx = createDelivered(create(store, kCrewList));
  const auto cells = peer::python(
      "import sys, openpyxl\n"
      "wb = openpyxl.load_workbook(sys.argv[1])\n"
      "for ws in wb:\n"
      "  for row in ws.iter_rows(values_only=True): print(ws.title + '|' + '|'.join('' if v is None else str(v) for v "
      "in row))\n",
      xlsx, "xlsx");
  ASSERT_TRUE(cells);
  EXPECT_TRUE(cells->contains("|Bo, Jr.|Derrickman")) << cells->toStdString();
  EXPECT_TRUE(cells->contains("|Name|Role")) << cells->toStdString();

  Json word = kCrewList;
  word["format"] = "docx";
  const QByteArray docx = createDelivered(create(store, word));
  const auto texts = peer::python(
      "import sys, docx\n"
      "d = docx.Document(sys.argv[1])\n"
      "print('\\n'.join(p.text for p in d.paragraphs))\n"
      "for t in d.tables:\n"
      "  for r in t.rows: print('|'.join(c.text for c in r.cells))\n",
      docx, "docx");
  ASSERT_TRUE(texts);
  for (const char* t : {"Crew list", "Toolpusher on duty", "Check BOP", "Ali|Driller", "Nothing else"})
    EXPECT_TRUE(texts->contains(t)) << t << "\n" << texts->toStdString();
}
