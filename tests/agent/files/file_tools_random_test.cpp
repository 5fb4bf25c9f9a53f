/*
 * Throws random and hostile input at the file tools and checks what must hold for any of it: the
 * answer parses as a JSON object, a refusal leaves the stored files as they were, and a new file
 * can be read again or passes the delivery check. Noise draws the input from a fixed seed, so a
 * failing round comes back on the next run. A snapshot() taken before a call is compared with the
 * store after it. The random tests also count successes, since refusals alone would satisfy the
 * other checks. The last test goes through FileToolSet instead, with a sound input that each
 * listed case spoils.
 */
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

#include <algorithm>
#include <functional>
#include <set>

#include <gtest/gtest.h>

using namespace file_packages;

namespace {

// Arguments of any kind the model might send: texts with separators and control
// characters, huge and negative numbers, lists and maps in place of each other.
class Noise {
 public:
  // All draws come from this one generator, so adding or dropping a single call to below() changes
  // the input that follows, and with it the counts checked at the end of a test.
  explicit Noise(quint32 seed) : rng_(seed) {}

  // Gives 0 to n - 1, so a count that starts at below(n) and runs down to 0 inclusive makes 1 to n
  // turns.
  int below(int n) { return static_cast<int>(rng_.bounded(n)); }

  std::string text() {
    // Pieces can join into a full reference by chance: "p1.jpg#t1", ":Length" and the range make
    // one whose upper bound is too large for a 64-bit integer.
    static const char* const pieces[] = {"p1.jpg#t1", ":Length", "[1-99999999999999999999]",
                                         "#t",        "..",      "/",
                                         "\\",        "\x01",    "\x1f",
                                         "\t",        "\n",      "Report",
                                         ".docx",     ".xlsx",   "Tally (v2)",
                                         " ",         "Summary", "&amp;",
                                         "<w:t>",     "é",       "ع",
                                         "%1",        "1e300",   "-1"};
    std::string out;
    for (int i = below(5); i >= 0; --i) out += pieces[below(static_cast<int>(std::size(pieces)))];
    return out;
  }

  Json value(int depth = 0) {
    // From depth 5 on only the five plain kinds can come up, which ends the recursion: at most
    // five containers nest. Above that, a map is twice as likely as any other kind, as both 6 and
    // 7 land in default.
    switch (below(depth > 4 ? 5 : 8)) {
      case 0: return nullptr;
      case 1: return below(2) == 0;
      case 2: {
        // 2147483648 is one more than a signed 32-bit integer holds, and 9.99e15 lies beyond 2^53,
        // where a double no longer holds every whole number.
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
        static const char* const keys[] = {
            "op",         "find",    "replace",   "all",      "index",       "text",         "table",
            "row",        "col",     "after_row", "rows",     "values_from", "columns_from", "implied_decimals",
            "table_from", "headers", "sheet",     "from_row", "to_row",      "file_name"};
        // A key drawn twice overwrites its first value, so the map may end up with fewer entries
        // than turns.
        for (int i = below(6); i > 0; --i) map[keys[below(static_cast<int>(std::size(keys)))]] = value(depth + 1);
        return map;
      }
    }
  }

  // One of a few sound operations with one key, at times, replaced by noise.
  Json operation() {
    // Not static, because the entries hold fresh draws. All five are built on each call though one
    // is used. Rows and columns run from 1 to 3 while the table of sampleDocx() is two by two, so
    // some operations point outside it.
    const Json sound[] = {
        {{"op", "replace_text"}, {"find", "10.2"}, {"replace", text()}, {"all", true}},
        {{"op", "replace_text"}, {"find", "link"}, {"replace", ""}},
        {{"op", "set_paragraph"}, {"index", below(8)}, {"text", text()}},
        {{"op", "set_table_cell"}, {"table", 0}, {"row", below(3) + 1}, {"col", below(3) + 1}, {"text", text()}},
        {{"op", "add_table_rows"},
         {"table", 0},
         {"after_row", below(3) + 1},
         {"rows", Json::array({value(), value()})}},
    };
    Json op = sound[below(static_cast<int>(std::size(sound)))];
    if (below(3) == 0) {
      static const char* const keys[] = {"find", "replace", "index",     "text", "table",
                                         "row",  "col",     "after_row", "rows", "all"};
      // The key need not belong to the chosen operation; then it is added as a stray one instead
      // of replacing a value.
      op[keys[below(static_cast<int>(std::size(keys)))]] = value();
    }
    return op;
  }

  QByteArray damaged(QByteArray bytes) {
    // Half of the calls leave the package whole, so that enough rounds get past opening it. The
    // rest cut it short, overwrite bytes or put plain text in its place.
    switch (below(6)) {
      case 0:
      case 1:
      case 2: return bytes;
      // The + 1 lets the cut fall anywhere from an empty file to the full length.
      case 3: return bytes.left(below(static_cast<int>(bytes.size()) + 1));
      case 4:
        // Overwrites one to eight bytes and needs at least one byte to pick from, so the input
        // must not be empty.
        for (int i = below(8); i >= 0; --i)
          bytes[below(static_cast<int>(bytes.size()))] = static_cast<char>(below(256));
        return bytes;
      default: return QByteArray::fromStdString(text());
    }
  }

 private:
  QRandomGenerator rng_;
};

// Compares names, bytes and their order. Notes are not part of it, so a test that cares about them
// has to compare them separately.
struct Snapshot {
  QStringList names;
  QList<QByteArray> bytes;
  bool operator==(const Snapshot&) const = default;
};

Snapshot snapshot(const WorkFileStore& store) {
  Snapshot s;
  for (const auto& f : store.files()) {
    s.names << f.fileName;
    // QByteArray shares its data until one side changes, so a snapshot of large files costs little
    // and still keeps the old bytes.
    s.bytes << f.bytes;
  }
  return s;
}

QByteArray sampleDocx() {
  // The word "link" is split over two runs inside a hyperlink, so replacing it works only if the
  // edit looks across runs. "10.2" sits in a single run. operation() searches for both.
  return docx(para("Mud weight 10.2 ppg") + "<w:tbl><w:tr><w:trPr><w:tblHeader/></w:trPr><w:tc>" + para("No") +
              "</w:tc><w:tc>" + para("Length") + "</w:tc></w:tr><w:tr><w:tc>" + para("1") + "</w:tc><w:tc>" +
              para("9.45") + "</w:tc></w:tr></w:tbl>" +
              "<w:p><w:hyperlink><w:r><w:t>lin</w:t></w:r><w:r><w:t>k</w:t></w:r></w:hyperlink></w:p>");
}

}  // namespace

TEST(FileToolsRandom, EveryToolAnswersAnyInputWithoutHarm) {
  Noise noise(20261228);
  const QByteArray doc = sampleDocx();
  const QByteArray book =
      workbook({{"Tally", {{"No", "Length"}, {"1", "9.45"}, {"2", "=B2*2|18.9"}}}, {"Summary", {{"x"}}}});
  int applied = 0, rowsRead = 0;
  // Each round gets a fresh store, so a damaged package or a stored edit cannot carry over into
  // the next one.
  for (int round = 0; round < 1500; ++round) {
    WorkFileStore store;
    store.add(WorkFile{"Report.docx", "", noise.damaged(doc)});
    store.add(WorkFile{"Tally.xlsx", "", noise.damaged(book)});
    store.add(WorkFile{"p1.jpg", "image/jpeg", "JPG"});
    store.setNote("p1.jpg", QString::fromStdString(noise.value().dump()));
    store.add(WorkFile{"bundle.zip", "", noise.damaged(zipParts({{"a/b.txt", "x"}}))});
    store.add(WorkFile{"deck.pptx", "", noise.damaged(zipParts({{"ppt/slides/slide1.xml", "<a:p>R&amp;D</a:p>"}}))});

    Json input = noise.value();
    // Half of the rounds keep pure noise. The others get a map with mostly real names, since
    // random input alone would seldom name a stored file and reach the reading itself.
    if (noise.below(2) == 0) {
      input = Json::object();
      const char* const names[] = {"Tally", "Report", "bundle.zip", "deck", "p1"};
      input["file_name"] = noise.below(4) ? Json(names[noise.below(5)]) : noise.value();
      input["sheet"] = noise.below(2) ? Json("Tally") : noise.value();
      // Runs from -1 to 3, and to_row from 0 to 399, so ranges that start before the first row or
      // end before they start turn up as well.
      input["from_row"] = noise.below(2) ? Json(noise.below(5) - 1) : noise.value();
      input["to_row"] = noise.below(2) ? Json(noise.below(400)) : noise.value();
    }
    // Serves the read and the refused edit further down, so a change made by checkData() in
    // between would show there too.
    const Snapshot before = snapshot(store);
    const auto read = json::parse(FileTools::readFile(input, store));
    ASSERT_TRUE(read && read->is_object()) << input.dump();
    // Adds 1 when the answer has rows, which shows that a read got through and was not refused.
    rowsRead += read->contains("rows");
    EXPECT_EQ(snapshot(store), before);

    const auto checked = json::parse(FileTools::checkData(noise.value(), store));
    ASSERT_TRUE(checked && checked->contains("data_check"));

    Json edit = Json::object();
    edit["file_name"] = noise.below(3) ? Json("Report") : noise.value();
    Json ops = Json::array();
    // One to five operations, about one in five of them raw noise, so sound and broken ones mix in
    // one list.
    for (int i = noise.below(4); i >= 0; --i) ops.push_back(noise.below(5) ? noise.operation() : noise.value());
    edit["operations"] = noise.below(8) ? ops : noise.value();
    if (noise.below(2)) edit["output_name"] = noise.value();
    const auto edited = json::parse(FileTools::editDocument(edit, store));
    ASSERT_TRUE(edited && edited->is_object()) << edit.dump();
    if (edited->contains("error")) {
      // Holds even when sound operations came before the bad one: an edit is stored whole or not
      // at all.
      EXPECT_EQ(snapshot(store), before) << edit.dump();
    } else {
      // What was stored is a package the outline reads again.
      ++applied;
      // A successful edit puts its result at the end of the store, so the last file is the one
      // just made.
      const WorkFile made = store.files().last();
      EXPECT_NO_THROW(DocxPatch::outline(made.bytes)) << edit.dump();
    }

    // ReadingError is the one accepted way to refuse; any other exception fails the test. When the
    // first resolve() throws, the shaped reference below it is skipped for that round.
    try {
      Readings::resolve(noise.value(), store);
      Json ref = Json::object();
      ref["operations"] =
          Json::array({Json{{"op", "set_row"}, {"values_from", noise.value()}, {"implied_decimals", noise.value()}}});
      ref["sections"] = Json::array({Json{{"table_from", noise.text()}}});
      Readings::resolve(ref, store);
    } catch (const ReadingError&) {
    }
    // With five files in the store the note may exceed kContextNoteBudget by up to 2000
    // characters; the test with a single file allows no excess.
    EXPECT_LE(store.contextNote().value_or(QString()).size(), kContextNoteBudget + 2000);
  }
  // The noise reaches the paths that do work, not only the refusals.
  EXPECT_GT(applied, 20);
  // The floors depend on the seed and on the order of draws, so a change to Noise can move both
  // counts.
  EXPECT_GT(rowsRead, 5);
}

TEST(FileToolsRandom, LargeAndDeepNotesStayBounded) {
  WorkFileStore store;
  store.add(WorkFile{"p1.jpg", "image/jpeg", "JPG"});
  // Six megabytes of one reading.
  Json rows = Json::array();
  // A late row such as ["269999","31.26","R3"] takes 24 characters with its comma, which brings
  // 270,000 rows to a little over six million. The assertion below guards that size.
  for (int i = 0; i < 270000; ++i) rows.push_back(Json::array({std::to_string(i), "31.26", "R3"}));
  const QString big =
      QString::fromStdString(Json{{"headers", Json::array({"No", "Length", "Grade"})}, {"rows", rows}}.dump());
  ASSERT_GT(big.size(), 6000000);
  store.setNote("p1.jpg", big);
  const QString note = *store.contextNote();
  EXPECT_LE(note.size(), kContextNoteBudget);
  // Rows count from 1 and the upper bound is cut to the last row, so 269999 to 99999999999 gives
  // the last two of 270,000 values. It also shows that a reference reads the whole note, not the
  // shortened context note.
  EXPECT_EQ(Readings::column("p1.jpg#t1:Length[269999-99999999999]", store), (QStringList{"31.26", "31.26"}));
  // Nested as deep as a note may be, and one level deeper.
  const QString deep = QString(511, '[') + "[[\"a\"]]" + QString(511, ']');
  EXPECT_TRUE(Readings::tablesOf("p1.jpg", QString(511, '[') + "[\"a\"]" + QString(511, ']')).size() == 1);
  EXPECT_TRUE(Readings::tablesOf("p1.jpg", deep).isEmpty());
  store.setNote("p1.jpg", deep);
  // A stored note that is too deep has to count as no reading, so comparing it yields nothing and
  // does not fail.
  EXPECT_TRUE(FileTools::compareStore(store, {"p1.jpg"}, {}).isEmpty());
}

namespace {

// Takes the Json by value so that it lives in the coroutine frame; a reference could dangle once
// the caller's temporary is gone.
QCoro::Task<Json> noisyReading(Json reading) { co_return reading; }

}  // namespace

TEST(FileToolsRandom, TheMakingToolsAnswerAnyInputWithoutHarm) {
  Noise noise(20261229);
  const QByteArray book =
      workbook({{"Tally", {{"No", "Length"}, {"1", "9.45"}, {"2", "=B2*2|18.9"}}}, {"Summary", {{"x"}}}});
  const char* const formats[] = {"xlsx", "DOCX", "pptx", "pdf", "csv", "odt"};
  const char* const ops[] = {"set_cell",      "set_row",       "append_row", "rename_sheet", "insert_values",
                             "insert_rows",   "delete_rows",   "fill_down",  "insert_row",   "delete_row",
                             "insert_column", "delete_column", "add_sheet",  "delete_sheet"};
  int made = 0;
  for (int round = 0; round < 300; ++round) {
    WorkFileStore store;
    store.add(WorkFile{"Tally.xlsx", "", noise.damaged(book)});
    store.add(WorkFile{"joints.csv", "text/csv", noise.damaged("No,Length\n1,9.45\n")});
    store.add(WorkFile{"p1.jpg", "image/jpeg", "JPG"});
    store.add(WorkFile{"Report.docx", "", noise.damaged(sampleDocx())});
    const Json reading = noise.value();
    PageReaders readers;
    // Ignores the page and the HTTP client, so no request leaves the test. The reading is captured
    // by copy and stays the same for the whole round.
    readers.layout = [reading](QString, QString, std::shared_ptr<HttpClient>) { return noisyReading(reading); };
    readers.data = readers.layout;

    // Judges one answer against the snapshot taken just before that call. An ASSERT in here leaves
    // only the lambda, so the round goes on with the next tool after a failure.
    auto check = [&](const QString& answer, const Snapshot& before, const Json& input) {
      const auto out = json::parse(answer);
      ASSERT_TRUE(out && out->is_object()) << input.dump();
      if (out->contains("error")) {
        EXPECT_EQ(snapshot(store), before) << input.dump();
        return;
      }
      ASSERT_TRUE(out->contains("__export__")) << input.dump();
      // Counts copies as well, since it comes before the early return for unchanged files.
      ++made;
      const WorkFile last = store.files().last();
      // A copy is the source's own bytes, damaged or not; the delivery check stops it later.
      if ((*out)["__export__"]["summary"].contains("unchanged")) return;
      const auto problem = DeliveryGate::problemWith(last.fileName, last.bytes);
      EXPECT_FALSE(problem) << problem.value_or("").toStdString() << " " << last.fileName.toStdString() << input.dump();
    };

    Json create = noise.below(3) ? Json::object() : noise.value();
    // Raw noise that happens to be a map gets the usual keys on top of its own; any other kind is
    // sent as it is.
    if (create.is_object()) {
      create["format"] = noise.below(4) ? Json(formats[noise.below(6)]) : noise.value();
      if (noise.below(2)) create["file_name"] = noise.value();
      if (noise.below(2)) create["title"] = noise.below(2) ? Json(noise.text()) : noise.value();
      Json sections = Json::array();
      for (int i = noise.below(3); i >= 0; --i)
        sections.push_back(
            noise.below(3) ? Json{{"heading", noise.value()}, {"paragraphs", noise.value()}, {"table", noise.value()}}
                           : noise.value());
      create["sections"] = noise.below(6) ? sections : noise.value();
    }
    // Taken in a statement of its own, because C++ leaves the order of argument evaluation open:
    // inside the call to check() it might already see the new file.
    Snapshot before = snapshot(store);
    check(awaitTask(FileTools::createFile(create, store)), before, create);

    Json edit = Json::object();
    edit["file_name"] = noise.below(3) ? Json("Tally") : noise.value();
    Json list = Json::array();
    for (int i = noise.below(4); i >= 0; --i) {
      Json op = noise.value();
      // String keys can be set only on a map, so another kind of noise gives way to an empty one.
      // A noise map keeps its stray keys next to the ones set below.
      if (!op.is_object()) op = Json::object();
      if (noise.below(5)) op["op"] = ops[noise.below(static_cast<int>(std::size(ops)))];
      if (noise.below(2)) op["sheet"] = noise.below(3) ? Json("Tally") : noise.value();
      // Gives B0 to B4. The sheet has three rows, so B0 is no cell at all and B4 lies below the
      // data.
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
    // The store may by now hold what the two calls above made, so each call needs its own
    // snapshot.
    before = snapshot(store);
    check(awaitTask(FileTools::convertFile(convert, store, readers)), before, convert);
  }
  // Each round makes three calls, so 900 in all can add to the count.
  EXPECT_GT(made, 100);
}

namespace {

// Each tool's sound input, which every hostile case below spoils in its own way.
Json soundInput(const std::string& tool) {
  // Shared by the inputs that carry a table. Names and values match the files the test stores, so
  // that without spoiling each call has something real to work on.
  const Json row = Json::array({"1", "9.45"});
  if (tool == "read_file") return {{"file_name", "Report.docx"}};
  if (tool == "check_data") return {{"rows", Json::array({Json::array({"No", "Length"}), row})}};
  if (tool == "edit_document")
    return {{"file_name", "Report"},
            {"operations", Json::array({Json{{"op", "replace_text"}, {"find", "10.2"}, {"replace", "11"}}})}};
  if (tool == "create_file")
    return {{"format", "xlsx"},
            {"title", "Joint summary"},
            {"sections", Json::array({Json{{"heading", "Joints"},
                                           {"table", Json{{"headers", Json::array({"No", "Length"})},
                                                          {"rows", Json::array({row})}}}}})}};
  if (tool == "edit_spreadsheet")
    return {
        {"file_name", "Tally"},
        {"operations", Json::array({Json{{"op", "set_cell"}, {"sheet", "Tally"}, {"cell", "B2"}, {"value", "9.5"}}})}};
  // Serves convert_file, but also any name not listed above, so a new tool needs a branch of its
  // own.
  return {{"source", "Tally"}, {"format", "csv"}};
}

// Every value under one of `keys`, at any depth, replaced by `by`.
void replaceKeys(Json& j, const std::set<std::string>& keys, const Json& by) {
  if (j.is_object()) {
    // A replaced value is not searched further, and the search goes deeper only under keys that
    // are not in the set.
    for (auto it = j.begin(); it != j.end(); ++it)
      if (keys.count(it.key())) it.value() = by;
      else replaceKeys(it.value(), keys, by);
  } else if (j.is_array()) {
    for (auto& e : j) replaceKeys(e, keys, by);
  }
}

// Lists turned into maps keyed "0", "1"…; with `inner`, only lists that sit in a list.
Json listsToMaps(const Json& j, bool inner, bool inList = false) {
  if (j.is_object()) {
    Json out = Json::object();
    // inList starts again at false below a map, so a list under a key counts as an outer one even
    // when that map sits in a list.
    for (auto it = j.begin(); it != j.end(); ++it) out[it.key()] = listsToMaps(it.value(), inner);
    return out;
  }
  if (!j.is_array()) return j;
  Json out = (!inner || inList) ? Json::object() : Json::array();
  for (size_t i = 0; i < j.size(); ++i) {
    Json e = listsToMaps(j[i], inner, true);
    // With inner, the row ["1", "9.45"] becomes {"No0": "1", "Length1": "9.45"} and the list
    // around it stays a list. Without it, the row becomes {"0": "1", "1": "9.45"} and the outer
    // list turns into a map as well.
    if (out.is_object()) out[inner ? (i % 2 ? "Length" : "No") + std::to_string(i) : std::to_string(i)] = e;
    else out.push_back(e);
  }
  return out;
}

// Lists and maps nested `depth` deep around one text.
Json deep(int depth) {
  Json j = "a";
  // Even steps wrap in a list and odd ones in a map, so deep(2) is {"op": ["a"]} and an even depth
  // always has a map outermost.
  for (int i = 0; i < depth; ++i) j = (i % 2) ? Json{{"op", j}} : Json::array({j});
  return j;
}

// Lists only, unlike deep(): deepNote(2) is [["a"]].
QString deepNote(int depth) { return QString(depth, '[') + "\"a\"" + QString(depth, ']'); }

// A note of one reading with `rows` rows of joints.
QString randomTallyNote(int rows) {
  Json list = Json::array();
  // Nothing here is random: numbers run from 1 and every row has the same length and grade, so two
  // calls with the same count give the same note.
  for (int i = 0; i < rows; ++i) list.push_back(Json::array({std::to_string(i + 1), "31.26", "R3"}));
  return QString::fromStdString(Json{{"headers", Json::array({"No", "Length", "Grade"})}, {"rows", list}}.dump());
}

// The package with its end record claiming 65,535 entries from a directory past the end.
QByteArray lyingDirectory(QByteArray zip) {
  // The end record of a zip stands last, so the search runs from the back; the same four bytes
  // might occur earlier in packed data.
  const qsizetype end = zip.lastIndexOf(QByteArray("PK\x05\x06", 4));
  if (end < 0) return zip;
  // Bytes 8 to 11 hold the two entry counts. The directory offset in 16 to 19 is little-endian and
  // becomes 0x7ff0f0f0, about 2.1 GB, which is still positive as a signed 32-bit number.
  for (int i : {8, 9, 10, 11}) zip[end + i] = '\xff';
  for (int i : {16, 17, 18}) zip[end + i] = '\xf0';
  zip[end + 19] = '\x7f';
  return zip;
}

// The package with every directory entry claiming 4 GB unpacked and its name climbing out.
QByteArray boastfulEntries(QByteArray zip) {
  for (qsizetype at = zip.indexOf(QByteArray("PK\x01\x02", 4)); at >= 0;
       at = zip.indexOf(QByteArray("PK\x01\x02", 4), at + 4)) {
    // The fixed part of a directory entry is 46 bytes long and the name follows it. Bytes 24 to 27
    // hold the unpacked size. The local headers stay as they were, so the two disagree.
    if (at + 46 > zip.size()) break;
    for (int i = 24; i < 28; ++i) zip[at + i] = '\xff';
    // Overwrites a character instead of inserting one, so name lengths and offsets still fit:
    // xl/workbook.xml becomes /l/workbook.xml.
    if (zip[at + 46] != '.') zip[at + 46] = '/';
  }
  return zip;
}

PackageParts manyEntries(int n) {
  PackageParts parts;
  // Pads the number to five digits, as in joint-00042.txt, so names have equal length and sort in
  // number order.
  for (int i = 0; i < n; ++i) parts.emplace_back(QStringLiteral("joints/joint-%1.txt").arg(i, 5, 10, QChar('0')), "x");
  return parts;
}

// A Word document and a workbook each with one part of 16 MiB.
QByteArray bigDocument() {
  QString body;
  const QString p = para("Mud weight 10.2 ppg, pit gain nil, flow check good over fifteen minutes. ");
  while (body.size() < 16 * 1024 * 1024) body += p;
  return docx(body);
}

QByteArray bigWorkbook() {
  QList<QStringList> rows{{"No", "Length", "Remark"}};
  const QString remark(400, u'x');
  // The header counts towards the 40,000 rows. The remarks alone come to 16,000,000 characters,
  // just short of 16 MiB, and the cell markup takes the sheet past it.
  for (int i = 1; rows.size() < 40000; ++i) rows.append({QString::number(i), "9.45", remark});
  return workbook({{"Tally", rows}});
}

// The test calls store first and then input on a copy of the tool's sound input. Both must be set,
// as calling an empty std::function throws; a case that needs only one passes a function that does
// nothing for the other.
struct Hostile {
  const char* kind;
  std::function<void(WorkFileStore&)> store;
  std::function<void(Json&)> input;
};

// Refuses control characters and DEL besides separators and the two dot names. Spaces, letters
// beyond ASCII and dots inside a name are allowed.
bool cleanName(const QString& name) {
  if (name.isEmpty() || name == "." || name == ".." || name.contains(u'/') || name.contains(u'\\')) return false;
  return std::none_of(name.begin(), name.end(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
}

}  // namespace

// Inputs of the kinds a model or an upload can bring, through the dispatch, for every tool:
// an answer for the model of bounded size, a refusal that leaves the store as it was, and
// anything stored under a plain name that passes the delivery check.
TEST(FileToolsRandom, EveryToolMeetsHostileInputs) {
  const auto noStore = [](WorkFileStore&) {};
  const auto asIs = [](Json&) {};
  const auto names = [](const char* file, const char* output) {
    return [file, output](Json& in) {
      // Only the input of convert_file has a source; the others get file_name, even where their
      // sound input has none. The output name also goes into title, which is what create_file
      // takes.
      in.contains("source") ? in["source"] = file : in["file_name"] = file;
      in["output_name"] = output;
      in["title"] = output;
    };
  };
  const Hostile cases[] = {
      {"numbers as names", noStore,
       [](Json& in) {
         replaceKeys(in, {"file_name", "source", "sheet", "cell", "format", "title", "heading", "find", "op"}, 42);
         in["output_name"] = 1e300;
       }},
      {"maps for lists", noStore, [](Json& in) { in = listsToMaps(in, false); }},
      {"rows of maps", noStore, [](Json& in) { in = listsToMaps(in, true); }},
      {"a 6 MB note", [](WorkFileStore& s) { s.setNote("p1.jpg", randomTallyNote(270000)); },
       [](Json& in) {
         // Runs on the sound input, where operations and sections are lists with one entry, so
         // index 0 exists.
         if (in.contains("operations")) in["operations"][0]["values_from"] = "p1.jpg#t1:Length";
         if (in.contains("sections")) in["sections"][0]["table_from"] = "p1.jpg#t1";
         // Points reading and converting at the picture with the huge note. The editing tools keep
         // their own file and meet the note through values_from.
         if (in.contains("source") || (in.contains("file_name") && !in.contains("operations")))
           in[in.contains("source") ? "source" : "file_name"] = "p1.jpg";
       }},
      {"nesting 512 deep", [](WorkFileStore& s) { s.setNote("p1.jpg", deepNote(512)); },
       [](Json& in) {
         for (const char* key : {"operations", "sections", "rows", "file_name", "source"})
           if (in.contains(key)) in[key] = deep(512);
       }},
      {"10,000 files",
       [](WorkFileStore& s) {
         for (int i = 0; i < 10000; ++i) s.add(WorkFile{QStringLiteral("joint-%1.txt").arg(i), "text/plain", "x"});
       },
       asIs},
      {"a zip of 10,000 entries",
       [](WorkFileStore& s) {
         s.add(WorkFile{"bundle.zip", "", zipParts(manyEntries(10000))}, true);
       },
       [](Json& in) { in.contains("source") ? in["source"] = "bundle.zip" : in["file_name"] = "bundle.zip"; }},
      {"names with /", noStore, names("x/Tally.xlsx", "rig/../../Report.xlsx")},
      {"names with ..", noStore, names("..", "..")},
      {"names with control characters", noStore, names("Tal\x01ly", "Re\x1bport\t\n\x7f.docx")},
      {"damaged zips",
       [](WorkFileStore& s) {
         // Walks a copy of the list, because add() changes the store during the loop.
         const auto files = s.files();
         for (const WorkFile& f : files) {
           if (f.fileName == "Report.docx") s.add(WorkFile{f.fileName, "", lyingDirectory(f.bytes)}, true);
           if (f.fileName == "Tally.xlsx") s.add(WorkFile{f.fileName, "", boastfulEntries(f.bytes)}, true);
           // Half a zip has lost the directory and the end record, both of which stand at its end.
           if (f.fileName == "bundle.zip") s.add(WorkFile{f.fileName, "", f.bytes.left(f.bytes.size() / 2)}, true);
         }
       },
       asIs},
      {"a 16 MiB part",
       [](WorkFileStore& s) {
         s.add(WorkFile{"Report.docx", "", bigDocument()}, true);
         s.add(WorkFile{"Tally.xlsx", "", bigWorkbook()}, true);
       },
       asIs},
  };
  const QByteArray book =
      workbook({{"Tally", {{"No", "Length"}, {"1", "9.45"}, {"2", "=B2*2|18.9"}}}, {"Summary", {{"x"}}}});
  // The sample document as a whole package, so that what edit_document stores can pass the
  // delivery check.
  PackageParts reportParts = unzipParts(sampleDocx());
  reportParts.emplace_back(
      "[Content_Types].xml",
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
      "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default "
      "Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
      "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
      "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>");
  reportParts.emplace_back("_rels/.rels",
                           "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
                           "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
                           "Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                           "officeDocument\" Target=\"word/document.xml\"/></Relationships>");
  const QByteArray report = zipParts(reportParts);
  PageReaders readers;
  // Gives every page the same small table, so converting a picture needs no network.
  readers.layout = [](QString, QString, std::shared_ptr<HttpClient>) {
    return noisyReading(Json{{"html", "<table><tr><td>1</td><td>9.45</td></tr></table>"}});
  };
  readers.data = readers.layout;
  for (const char* tool :
       {"read_file", "check_data", "edit_document", "create_file", "edit_spreadsheet", "convert_file"}) {
    // Twelve cases for six tools make 72 runs, each with a store of its own.
    for (const Hostile& c : cases) {
      // Names the tool and the case in a failure message, since all runs fail on the same lines.
      SCOPED_TRACE(std::string(tool) + ", " + c.kind);
      WorkFileStore store;
      store.add(WorkFile{"Report.docx", "", report});
      store.add(WorkFile{"Tally.xlsx", "", book});
      store.add(WorkFile{"p1.jpg", "image/jpeg", "JPG"});
      store.setNote("p1.jpg", randomTallyNote(3));
      store.add(WorkFile{"bundle.zip", "", zipParts({{"a/b.txt", "x"}})});
      // Comes after the sound files, because some cases replace them, and before the snapshot, so
      // that what the case itself changed counts as the starting state.
      c.store(store);
      Json input = soundInput(tool);
      c.input(input);
      const Snapshot before = snapshot(store);
      // Keeps the notes in file order. A missing note and an empty one both become "", so a switch
      // between these two would go unseen.
      const QStringList notesBefore = [&] {
        QStringList n;
        for (const auto& f : store.files()) n << store.noteOf(f.fileName).value_or("");
        return n;
      }();

      FileToolSet tools(store, readers);
      const QString answer = awaitTask(tools.run(tool, input, {}));
      const auto out = json::parse(answer.toStdString());
      ASSERT_TRUE(out && out->is_object()) << answer.left(300).toStdString();
      // What the model reads is bounded; the delivered file's own bytes are not its to read.
      Json forModel = *out;
      // Erased from a copy, as the checks below still read the whole answer.
      if (forModel.contains("__export__")) forModel["__export__"].erase("data");
      // size() counts bytes, and a character can take up to four of them in UTF-8.
      EXPECT_LE(forModel.dump().size(), 4u * FileTools::kTextMax) << forModel.dump().substr(0, 300);
      // Reading and checking store nothing and give no error either, so an unchanged number of
      // files is held to the same rule as a refusal.
      if (out->contains("error") || store.size() == before.names.size()) {
        EXPECT_EQ(snapshot(store), before) << answer.left(300).toStdString();
        QStringList notesAfter;
        for (const auto& f : store.files()) notesAfter << store.noteOf(f.fileName).value_or("");
        EXPECT_EQ(notesAfter, notesBefore);
        continue;
      }
      const QList<WorkFile> files = store.files();
      // New files may only be appended: the bytes of the earlier ones must come first, unchanged
      // and in the same order.
      EXPECT_EQ(snapshot(store).bytes.mid(0, before.bytes.size()), before.bytes);
      for (qsizetype i = before.names.size(); i < files.size(); ++i) {
        EXPECT_TRUE(cleanName(files[i].fileName)) << files[i].fileName.toStdString();
        // An unchanged copy skips the delivery check but not the name check above, so even a
        // damaged source must be stored under a plain name.
        if ((*out)["__export__"]["summary"].contains("unchanged")) continue;
        const auto problem = DeliveryGate::problemWith(files[i].fileName, files[i].bytes);
        EXPECT_FALSE(problem) << problem.value_or("").toStdString() << " " << files[i].fileName.toStdString();
      }
    }
  }
}
