#include "agent/files/file_tools.h"
#include "agent/files/readings.h"

#include "core/config/app_http.h"
#include "core/export/delivery_gate.h"
#include "core/export/docx_outline.h"
#include "core/export/docx_patch.h"
#include "core/utils/json.h"
#include "file_packages.h"
#include "support/await_task.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace file_packages;

namespace {

// Arguments of any kind the model might send: texts with separators and control
// characters, huge and negative numbers, lists and maps in place of each other.
class Noise {
 public:
  explicit Noise(quint32 seed) : rng_(seed) {}

  int below(int n) { return static_cast<int>(rng_.bounded(n)); }

  std::string text() {
    static const char* const pieces[] = {"p1.jpg#t1", ":Length", "[1-99999999999999999999]", "#t", "..", "/", "\\",
                                         "\x01", "\x1f", "\t", "\n", "Report", ".docx", ".xlsx", "Tally (v2)", " ",
                                         "Summary", "&amp;", "<w:t>", "é", "ع", "%1", "1e300", "-1"};
    std::string out;
    for (int i = below(5); i >= 0; --i) out += pieces[below(static_cast<int>(std::size(pieces)))];
    return out;
  }

  Json value(int depth = 0) {
    switch (below(depth > 4 ? 5 : 8)) {
      case 0: return nullptr;
      case 1: return below(2) == 0;
      case 2: {
        const double numbers[] = {0, 1, -1, 2.5, 1e300, -1e300, 2147483648.0, 9.99e15, 3};
        return numbers[below(static_cast<int>(std::size(numbers)))];
      }
      case 3: return static_cast<long long>(below(12)) - 2;
      case 4: return text();
      case 5: {
        Json list = Json::array();
        for (int i = below(5); i > 0; --i) list.push_back(value(depth + 1));
        return list;
      }
      default: {
        Json map = Json::object();
        static const char* const keys[] = {"op", "find", "replace", "all", "index", "text", "table", "row", "col",
                                           "after_row", "rows", "values_from", "columns_from", "implied_decimals",
                                           "table_from", "headers", "sheet", "from_row", "to_row", "file_name"};
        for (int i = below(6); i > 0; --i) map[keys[below(static_cast<int>(std::size(keys)))]] = value(depth + 1);
        return map;
      }
    }
  }

  // One of a few sound operations with one key, at times, replaced by noise.
  Json operation() {
    const Json sound[] = {
        {{"op", "replace_text"}, {"find", "10.2"}, {"replace", text()}, {"all", true}},
        {{"op", "replace_text"}, {"find", "link"}, {"replace", ""}},
        {{"op", "set_paragraph"}, {"index", below(8)}, {"text", text()}},
        {{"op", "set_table_cell"}, {"table", 0}, {"row", below(3) + 1}, {"col", below(3) + 1}, {"text", text()}},
        {{"op", "add_table_rows"}, {"table", 0}, {"after_row", below(3) + 1}, {"rows", Json::array({value(), value()})}},
    };
    Json op = sound[below(static_cast<int>(std::size(sound)))];
    if (below(3) == 0) {
      static const char* const keys[] = {"find", "replace", "index", "text", "table", "row", "col", "after_row", "rows", "all"};
      op[keys[below(static_cast<int>(std::size(keys)))]] = value();
    }
    return op;
  }

  QByteArray damaged(QByteArray bytes) {
    switch (below(6)) {
      case 0:
      case 1:
      case 2: return bytes;
      case 3: return bytes.left(below(static_cast<int>(bytes.size()) + 1));
      case 4:
        for (int i = below(8); i >= 0; --i) bytes[below(static_cast<int>(bytes.size()))] = static_cast<char>(below(256));
        return bytes;
      default: return QByteArray::fromStdString(text());
    }
  }

 private:
  QRandomGenerator rng_;
};

struct Snapshot {
  QStringList names;
  QList<QByteArray> bytes;
  bool operator==(const Snapshot&) const = default;
};

Snapshot snapshot(const WorkFileStore& store) {
  Snapshot s;
  for (const auto& f : store.files()) {
    s.names << f.fileName;
    s.bytes << f.bytes;
  }
  return s;
}

QByteArray sampleDocx() {
  return docx(para("Mud weight 10.2 ppg") + "<w:tbl><w:tr><w:trPr><w:tblHeader/></w:trPr><w:tc>" + para("No") +
              "</w:tc><w:tc>" + para("Length") + "</w:tc></w:tr><w:tr><w:tc>" + para("1") + "</w:tc><w:tc>" +
              para("9.45") + "</w:tc></w:tr></w:tbl>" +
              "<w:p><w:hyperlink><w:r><w:t>lin</w:t></w:r><w:r><w:t>k</w:t></w:r></w:hyperlink></w:p>");
}

}  // namespace

TEST(FileToolsRandom, EveryToolAnswersAnyInputWithoutHarm) {
  Noise noise(20261228);
  const QByteArray doc = sampleDocx();
  const QByteArray book = workbook({{"Tally", {{"No", "Length"}, {"1", "9.45"}, {"2", "=B2*2|18.9"}}}, {"Summary", {{"x"}}}});
  int applied = 0, rowsRead = 0;
  for (int round = 0; round < 1500; ++round) {
    WorkFileStore store;
    store.add(WorkFile{"Report.docx", "", noise.damaged(doc)});
    store.add(WorkFile{"Tally.xlsx", "", noise.damaged(book)});
    store.add(WorkFile{"p1.jpg", "image/jpeg", "JPG"});
    store.setNote("p1.jpg", QString::fromStdString(noise.value().dump()));
    store.add(WorkFile{"bundle.zip", "", noise.damaged(zipParts({{"a/b.txt", "x"}}))});
    store.add(WorkFile{"deck.pptx", "", noise.damaged(zipParts({{"ppt/slides/slide1.xml", "<a:p>R&amp;D</a:p>"}}))});

    Json input = noise.value();
    if (noise.below(2) == 0) {
      input = Json::object();
      const char* const names[] = {"Tally", "Report", "bundle.zip", "deck", "p1"};
      input["file_name"] = noise.below(4) ? Json(names[noise.below(5)]) : noise.value();
      input["sheet"] = noise.below(2) ? Json("Tally") : noise.value();
      input["from_row"] = noise.below(2) ? Json(noise.below(5) - 1) : noise.value();
      input["to_row"] = noise.below(2) ? Json(noise.below(400)) : noise.value();
    }
    const Snapshot before = snapshot(store);
    const auto read = json::parse(FileTools::readFile(input, store));
    ASSERT_TRUE(read && read->is_object()) << input.dump();
    rowsRead += read->contains("rows");
    EXPECT_EQ(snapshot(store), before);

    const auto checked = json::parse(FileTools::checkData(noise.value(), store));
    ASSERT_TRUE(checked && checked->contains("data_check"));

    Json edit = Json::object();
    edit["file_name"] = noise.below(3) ? Json("Report") : noise.value();
    Json ops = Json::array();
    for (int i = noise.below(4); i >= 0; --i) ops.push_back(noise.below(5) ? noise.operation() : noise.value());
    edit["operations"] = noise.below(8) ? ops : noise.value();
    if (noise.below(2)) edit["output_name"] = noise.value();
    const auto edited = json::parse(FileTools::editDocument(edit, store));
    ASSERT_TRUE(edited && edited->is_object()) << edit.dump();
    if (edited->contains("error")) {
      EXPECT_EQ(snapshot(store), before) << edit.dump();
    } else {
      // What was stored is a package the outline reads again.
      ++applied;
      const WorkFile made = store.files().last();
      EXPECT_NO_THROW(DocxPatch::outline(made.bytes)) << edit.dump();
    }

    try {
      Readings::resolve(noise.value(), store);
      Json ref = Json::object();
      ref["operations"] = Json::array({Json{{"op", "set_row"}, {"values_from", noise.value()}, {"implied_decimals", noise.value()}}});
      ref["sections"] = Json::array({Json{{"table_from", noise.text()}}});
      Readings::resolve(ref, store);
    } catch (const ReadingError&) {
    }
    EXPECT_LE(store.contextNote().value_or(QString()).size(), kContextNoteBudget + 2000);
  }
  // The noise reaches the paths that do work, not only the refusals.
  EXPECT_GT(applied, 20);
  EXPECT_GT(rowsRead, 5);
}

TEST(FileToolsRandom, LargeAndDeepNotesStayBounded) {
  WorkFileStore store;
  store.add(WorkFile{"p1.jpg", "image/jpeg", "JPG"});
  // Six megabytes of one reading.
  Json rows = Json::array();
  for (int i = 0; i < 270000; ++i) rows.push_back(Json::array({std::to_string(i), "31.26", "R3"}));
  const QString big = QString::fromStdString(Json{{"headers", Json::array({"No", "Length", "Grade"})}, {"rows", rows}}.dump());
  ASSERT_GT(big.size(), 6000000);
  store.setNote("p1.jpg", big);
  const QString note = *store.contextNote();
  EXPECT_LE(note.size(), kContextNoteBudget);
  EXPECT_EQ(Readings::column("p1.jpg#t1:Length[269999-99999999999]", store), (QStringList{"31.26", "31.26"}));
  // Nested as deep as a note may be, and one level deeper.
  const QString deep = QString(511, '[') + "[[\"a\"]]" + QString(511, ']');
  EXPECT_TRUE(Readings::tablesOf("p1.jpg", QString(511, '[') + "[\"a\"]" + QString(511, ']')).size() == 1);
  EXPECT_TRUE(Readings::tablesOf("p1.jpg", deep).isEmpty());
  store.setNote("p1.jpg", deep);
  EXPECT_TRUE(FileTools::compareStore(store, {"p1.jpg"}, {}).isEmpty());
}

namespace {

QCoro::Task<Json> noisyReading(Json reading) { co_return reading; }

}  // namespace

TEST(FileToolsRandom, TheMakingToolsAnswerAnyInputWithoutHarm) {
  Noise noise(20261229);
  const QByteArray book = workbook({{"Tally", {{"No", "Length"}, {"1", "9.45"}, {"2", "=B2*2|18.9"}}}, {"Summary", {{"x"}}}});
  const char* const formats[] = {"xlsx", "DOCX", "pptx", "pdf", "csv", "odt"};
  const char* const ops[] = {"set_cell", "set_row", "append_row", "rename_sheet", "insert_values", "insert_rows",
                             "delete_rows", "fill_down", "insert_row", "delete_row", "insert_column", "delete_column",
                             "add_sheet", "delete_sheet"};
  int made = 0;
  for (int round = 0; round < 300; ++round) {
    WorkFileStore store;
    store.add(WorkFile{"Tally.xlsx", "", noise.damaged(book)});
    store.add(WorkFile{"joints.csv", "text/csv", noise.damaged("No,Length\n1,9.45\n")});
    store.add(WorkFile{"p1.jpg", "image/jpeg", "JPG"});
    store.add(WorkFile{"Report.docx", "", noise.damaged(sampleDocx())});
    const Json reading = noise.value();
    PageReaders readers;
    readers.layout = [reading](QString, QString, std::shared_ptr<HttpClient>) { return noisyReading(reading); };
    readers.data = readers.layout;

    auto check = [&](const QString& answer, const Snapshot& before, const Json& input) {
      const auto out = json::parse(answer);
      ASSERT_TRUE(out && out->is_object()) << input.dump();
      if (out->contains("error")) {
        EXPECT_EQ(snapshot(store), before) << input.dump();
        return;
      }
      ASSERT_TRUE(out->contains("__export__")) << input.dump();
      ++made;
      const WorkFile last = store.files().last();
      // A copy is the source's own bytes, damaged or not; the delivery check stops it later.
      if ((*out)["__export__"]["summary"].contains("unchanged")) return;
      const auto problem = DeliveryGate::problemWith(last.fileName, last.bytes);
      EXPECT_FALSE(problem) << problem.value_or("").toStdString() << " " << last.fileName.toStdString() << input.dump();
    };

    Json create = noise.below(3) ? Json::object() : noise.value();
    if (create.is_object()) {
      create["format"] = noise.below(4) ? Json(formats[noise.below(6)]) : noise.value();
      if (noise.below(2)) create["file_name"] = noise.value();
      if (noise.below(2)) create["title"] = noise.below(2) ? Json(noise.text()) : noise.value();
      Json sections = Json::array();
      for (int i = noise.below(3); i >= 0; --i) sections.push_back(noise.below(3) ? Json{{"heading", noise.value()},
                                                                                        {"paragraphs", noise.value()},
                                                                                        {"table", noise.value()}}
                                                                                  : noise.value());
      create["sections"] = noise.below(6) ? sections : noise.value();
    }
    Snapshot before = snapshot(store);
    check(awaitTask(FileTools::createFile(create, store)), before, create);

    Json edit = Json::object();
    edit["file_name"] = noise.below(3) ? Json("Tally") : noise.value();
    Json list = Json::array();
    for (int i = noise.below(4); i >= 0; --i) {
      Json op = noise.value();
      if (!op.is_object()) op = Json::object();
      if (noise.below(5)) op["op"] = ops[noise.below(static_cast<int>(std::size(ops)))];
      if (noise.below(2)) op["sheet"] = noise.below(3) ? Json("Tally") : noise.value();
      if (noise.below(2)) op["cell"] = noise.below(2) ? Json("B" + std::to_string(noise.below(5))) : noise.value();
      if (noise.below(2)) op["value"] = noise.value();
      if (noise.below(2)) op["values"] = noise.value();
      if (noise.below(2)) op["column"] = noise.below(2) ? Json("c") : noise.value();
      list.push_back(op);
    }
    edit["operations"] = noise.below(8) ? list : noise.value();
    if (noise.below(3) == 0) edit["output_name"] = noise.value();
    before = snapshot(store);
    check(FileTools::editSpreadsheet(edit, store, {Readings::PutIn{noise.below(3), std::nullopt}}), before, edit);

    Json convert = noise.below(4) ? Json::object() : noise.value();
    if (convert.is_object()) {
      const char* const sources[] = {"Tally", "joints", "p1", "Report"};
      convert["source"] = noise.below(4) ? Json(sources[noise.below(4)]) : noise.value();
      convert["format"] = noise.below(4) ? Json(formats[noise.below(6)]) : noise.value();
      if (noise.below(2)) convert["mode"] = noise.below(2) ? Json(noise.below(2) ? "as_is" : "extract") : noise.value();
    }
    before = snapshot(store);
    check(awaitTask(FileTools::convertFile(convert, store, readers)), before, convert);
  }
  EXPECT_GT(made, 100);
}
