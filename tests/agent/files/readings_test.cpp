/*
 * Turns the JSON notes of files in a WorkFileStore into tables and checks what Readings gives back
 * for them. A note passes through tablesOf, which numbers its tables as file#tN; references such
 * as p1.jpg#t1:Length[2-3] then pick a table, a column and rows. resolve uses those references to
 * put read values into a tool's input. Tests that need stored photos build their own Chat, so its
 * tables, five rows and two rows long, explain the values expected further down.
 */
#include "agent/files/readings.h"

#include "core/utils/json.h"

#include <gtest/gtest.h>

namespace {

// The store and tablesOf take notes as text, so the JSON is dumped here and has to be parsed again
// by the code under test.
QString note(const Json& j) { return QString::fromStdString(j.dump()); }

Json table(const Json& headers, const Json& rows) { return Json{{"headers", headers}, {"rows", rows}}; }

// A chat with two read photos: p1.jpg (No, Length: five joints) and p2.jpg (two joints).
struct Chat {
  WorkFileStore store;
  Chat() {
    store.add(WorkFile{"p1.jpg", "image/jpeg", "JPG"});
    // The heading " Length " keeps its spaces, the third heading is the text "2", and rows 3 to 5
    // have one cell fewer than the header. Later cases depend on each of these: matching a trimmed
    // name, a number that is both a place and a heading, and "" for a missing cell.
    store.setNote(
        "p1.jpg",
        note(Json{{"sections",
                   Json::array({Json{
                       {"heading", "Tally"},
                       {"table", table(Json::array({"No", " Length ", "2"}),
                                       Json::array({Json::array({"1", "3126", "a"}), Json::array({"2", "3040", "b"}),
                                                    Json::array({"3", "31.26"}), Json::array({"4", " 5 "}),
                                                    Json::array({"5", "x1"})}))}}})}}));
    store.add(WorkFile{"p2.jpg", "image/jpeg", "JPG"});
    // Here headers and rows sit at the top of the note with no sections around them, and rows
    // comes first; both shapes must give a table.
    store.setNote("p2.jpg", note(Json{{"rows", Json::array({Json::array({"6", "2999"}), Json::array({"7", "3001"})})},
                                      {"headers", Json::array({"No", "Length"})}}));
    store.add(WorkFile{"scan.png", "image/png", "PNG"});
    // A note that does not parse gives no table and no error, so this file is absent from the
    // lists of readings in the failure messages.
    store.setNote("scan.png", "not JSON at all");
  }
};

// Only ReadingError is caught; another exception type escapes and fails the test. The text "no
// failure" matches none of the expected messages, so a call that wrongly succeeds shows up as a
// mismatch.
std::string problem(const std::function<void()>& f) {
  try {
    f();
  } catch (const ReadingError& e) {
    return e.what();
  }
  return "no failure";
}

}  // namespace

TEST(Readings, TablesOfANote) {
  struct Case {
    Json note;
    QList<ReadingTable> tables;
  };
  // Headings are compared without case or outer spaces when blocks are unfolded: No, Length, "no
  // ", "LENGTH" is a block of two repeated twice. A, B, A is not a whole number of blocks and
  // stays as it is, and blank headings do not count as a repeat. Numbers become text and null
  // becomes "".
  const Case cases[] = {
      {Json{{"sections", Json::array({Json{{"heading", "Tally"},
                                           {"table", table(Json::array({"No", "Length"}),
                                                           Json::array({Json::array({"1", "9.45"}),
                                                                        Json::array({"2", nullptr})}))}}})}},
       {{"p1.jpg#t1", {"No", "Length"}, {{"1", "9.45"}, {"2", ""}}}}},
      // Column blocks side by side unfold: the first block's rows, then the second's; an
      // empty half row goes.
      {table(Json::array({"No", "Length", "no ", "LENGTH"}),
             Json::array({Json::array({1, 9.1, 2, 9.2}), Json::array({3, 9.3, "", nullptr})})),
       {{"p1.jpg#t1", {"No", "Length"}, {{"1", "9.1"}, {"3", "9.3"}, {"2", "9.2"}}}}},
      {table(Json::array({"A", "A"}), Json::array({Json::array({"x", "y"})})), {{"p1.jpg#t1", {"A"}, {{"x"}, {"y"}}}}},
      {table(Json::array({" ", ""}), Json::array({Json::array({"x", "y"})})), {{"p1.jpg#t1", {" ", ""}, {{"x", "y"}}}}},
      {table(Json::array({"A", "B", "A"}), Json::array({Json::array({"1", "2", "3"})})),
       {{"p1.jpg#t1", {"A", "B", "A"}, {{"1", "2", "3"}}}}},
      // Bar lines: one gives no table, two give one without header; outer bars give empty cells.
      {Json{{"raw_text", Json::array({"| a | b |", "plain"})}}, {}},
      {Json{{"raw_text", Json::array({"| a | b |", 7, "c|d"})}}, {{"p1.jpg#t1", {}, {{"", "a", "b", ""}, {"c", "d"}}}}},
      // Records and plain rows; a truth value is no cell, so such lists are searched instead.
      {Json::array({Json{{"Well", "A-1"}, {"Depth", 100}}, Json{{"Depth", 2.5}, {"Rig", nullptr}}}),
       {{"p1.jpg#t1", {"Well", "Depth", "Rig"}, {{"A-1", "100", ""}, {"", "2.5", ""}}}}},
      {Json::array({Json::array({"a", 1}), Json::array({nullptr})}), {{"p1.jpg#t1", {}, {{"a", "1"}, {""}}}}},
      {Json::array({Json{{"ok", true}}}), {}},
      {Json{{"rows", Json::array({"not a row"})}, {"more", Json{{"rows", Json::array({Json::array({"x"})})}}}},
       {{"p1.jpg#t1", {}, {{"x"}}}}},
      {Json{{"a", table(Json::array({"H"}), Json::array({Json::array({"1"})}))},
            {"b", Json::array({Json::array({"2"})})}},
       {{"p1.jpg#t1", {"H"}, {{"1"}}}, {"p1.jpg#t2", {}, {{"2"}}}}},
  };
  for (const auto& c : cases) EXPECT_EQ(Readings::tablesOf("p1.jpg", note(c.note)), c.tables) << c.note.dump();
  // JSON that breaks off gives an empty list, not an exception.
  EXPECT_TRUE(Readings::tablesOf("p1.jpg", "{\"rows\": [").isEmpty());
  // The brackets balance but hold no cell; the search has to come back empty from 600 levels down.
  EXPECT_TRUE(Readings::tablesOf("p1.jpg", QString(600, '[') + QString(600, ']')).isEmpty());

  EXPECT_EQ(Readings::summary(Readings::tablesOf("p1.jpg", note(cases[0].note)).first()),
            "p1.jpg#t1: 2 rows; columns: No, Length");
  // A column whose heading is blank or missing is listed by its place, counted from 1. The header
  // has "No" and " " but the row has three cells, hence No, 2, 3.
  EXPECT_EQ(Readings::summary({"t#t1", {"No", " "}, {{"1", "2", "3"}}}), "t#t1: 1 rows; columns: No, 2, 3");
}

TEST(Readings, ReferencesPickTablesColumnsAndRows) {
  Chat chat;
  EXPECT_EQ(Readings::all(chat.store).size(), 2);
  struct Case {
    QString reference;
    QStringList values;
  };
  // Part of a heading is enough, so "len" finds " Length ". Row ranges include both ends and are
  // cut to the rows that exist: [3 - 10] gives rows 3 to 5 and [0-2] gives rows 1 and 2. A
  // reversed range, or one past the end, gives no values, and bounds too large for an integer must
  // behave like very large ones.
  const Case cases[] = {
      {"P1.JPG#T1:length", {"3126", "3040", "31.26", " 5 ", "x1"}},
      {"p1.jpg#t1:len", {"3126", "3040", "31.26", " 5 ", "x1"}},
      {"p1.jpg#t1:2", {"3126", "3040", "31.26", " 5 ", "x1"}},  // a number is the column's place first
      {"p1.jpg#t1:3", {"a", "b", "", "", ""}},
      {"  p1.jpg#t1: Length [3 - 10] ", {"31.26", " 5 ", "x1"}},
      {"p1.jpg#t1:Length[8-10]", {}},
      {"p1.jpg#t1:Length[0-2]", {"3126", "3040"}},
      {"p1.jpg#t1:Length[4-2]", {}},
      {"p1.jpg#t1:2[1-99999999999999999999]", {"3126", "3040", "31.26", " 5 ", "x1"}},
      {"p1.jpg#t1:2[99999999999999999999-99999999999999999999]", {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Readings::column(c.reference, chat.store), c.values) << c.reference.toStdString();

  // Without a column, table returns all columns; column refuses the same kind of reference, as the
  // failure cases below show.
  const auto whole = Readings::table("p2.jpg#t1", chat.store);
  EXPECT_EQ(whole.header, (QStringList{"No", "Length"}));
  EXPECT_EQ(whole.rows, (QList<QStringList>{{"6", "2999"}, {"7", "3001"}}));
  const auto one = Readings::table("p1.jpg#t1:Length[2-3]", chat.store);
  // The heading comes back as it was read, spaces included, though the reference named it without
  // them.
  EXPECT_EQ(one.header, QStringList{" Length "});
  EXPECT_EQ(one.rows, (QList<QStringList>{{"3040"}, {"31.26"}}));
  // A column past the header has no heading.
  const auto third = Readings::table("p1.jpg#t1:3[1-1]", chat.store);
  // This "2" is the heading text of the third column, not its place.
  EXPECT_EQ(third.header, QStringList{"2"});
}

TEST(Readings, FailuresAreWrittenForTheModel) {
  Chat chat;
  struct Case {
    QString reference;
    std::string message;
  };
  // Outer spaces are trimmed before parsing and in the quoted reference, but a space before the
  // colon spoils the id. A table that is not found lists the ids that exist, and a column that is
  // not found lists the columns, so the caller can correct the reference from the message alone.
  const Case cases[] = {
      {"p1.jpg", "\"p1.jpg\" is not a reading id; use \"<file>#t<N>:<column>\""},
      {"p1.jpg#t1:a[b]", "\"p1.jpg#t1:a[b]\" is not a reading id; use \"<file>#t<N>:<column>\""},
      {" p1.jpg#t1 :Length", "\"p1.jpg#t1 :Length\" is not a reading id; use \"<file>#t<N>:<column>\""},
      {"scan.png#t1:No", "no reading \"scan.png#t1\"; readings: p1.jpg#t1, p2.jpg#t1"},
      {"p1.jpg#t1:Depth", "no column \"Depth\" in p1.jpg#t1: 5 rows; columns: No, Length, 2"},
      {"p1.jpg#t1:4", "no column \"4\" in p1.jpg#t1: 5 rows; columns: No, Length, 2"},
      {"p1.jpg#t1",
       "\"p1.jpg#t1\" needs a column after \":\" (a header or a number); p1.jpg#t1: 5 rows; columns: No, Length, 2"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(problem([&] { Readings::column(c.reference, chat.store); }), c.message) << c.reference.toStdString();
  WorkFileStore empty;
  EXPECT_EQ(problem([&] { Readings::table("p1.jpg#t1", empty); }),
            "no reading \"p1.jpg#t1\"; readings: none yet (read the photo with extract_document_data first)");
}

TEST(Readings, ImpliedDecimals) {
  struct Case {
    QString value;
    int decimals;
    QString out;
  };
  // The point goes in by counting digits from the right, padding with zeros: "5" with 2 decimals
  // is 0.05, and " 0312 " loses its leading zero to give 3.12. Text with a point or a sign, empty
  // text and a count of 7 come back unchanged, while 6 still works. The 24-digit case would lose
  // digits if it went through a number type.
  const Case cases[] = {
      {"3126", 2, "31.26"},  {"5", 2, "0.05"},
      {"31.26", 2, "31.26"}, {" 0312 ", 2, "3.12"},
      {"3126", 0, "3126"},   {"3126", 7, "3126"},
      {"-312", 2, "-312"},   {"", 2, ""},
      {"7", 6, "0.000007"},  {"123456789012345678901234", 3, "123456789012345678901.234"},
  };
  for (const auto& c : cases) EXPECT_EQ(Readings::withDecimals(c.value, c.decimals), c.out) << c.value.toStdString();
}

TEST(Readings, ResolvePutsTheReadValuesIn) {
  Chat chat;
  const Json input = {
      {"file_name", "Tally.xlsx"},
      {"operations",
       Json::array({Json{{"op", "insert_values"},
                         {"sheet", "Tally"},
                         {"cell", "B2"},
                         {"values_from", Json::array({"p1.jpg#t1:Length", nullptr, " ", "p2.jpg#t1:Length"})},
                         {"implied_decimals", 2}},
                    "not an operation",
                    Json{{"op", "insert_rows"},
                         {"row", 3},
                         {"columns", Json{{"A", Json::array({"x"})}}},
                         {"columns_from", Json{{"B", "p1.jpg#t1:No[1-2]"}}},
                         {"implied_decimals", "1"}},
                    Json{{"op", "set_cell"}, {"values_from", 5}, {"columns_from", Json::object()}},
                    Json{{"op", "set_cell"}, {"values_from", Json::array()}, {"implied_decimals", 1e300}}})},
  };
  // Kept to prove that resolve works on a copy and leaves the caller's input alone.
  const Json before = input;
  const auto r = Readings::resolve(input, chat.store);
  EXPECT_EQ(input, before);
  const Json& ops = (*r.input)["operations"];
  // The null and blank entries of values_from are skipped, and the two photos are joined in order:
  // five values, then two. With two implied decimals 3126 becomes 31.26, while 31.26 and x1 stay.
  // The reference keys are removed and check is added.
  EXPECT_EQ(ops[0], (Json{{"op", "insert_values"},
                          {"sheet", "Tally"},
                          {"cell", "B2"},
                          {"values", Json::array({"31.26", "30.40", "31.26", "0.05", "x1", "29.99", "30.01"})},
                          {"check", true}}));
  EXPECT_EQ(ops[1], "not an operation");
  // The read column B joins the given column A, and the decimals count is also accepted as the
  // text "1".
  EXPECT_EQ(ops[2], (Json{{"op", "insert_rows"},
                          {"row", 3},
                          {"columns", Json{{"A", Json::array({"x"})}, {"B", Json::array({"0.1", "0.2"})}}},
                          {"check", true}}));
  // References of the wrong type or with nothing in them are dropped along with implied_decimals;
  // since no values went in, no check is added.
  EXPECT_EQ(ops[3], (Json{{"op", "set_cell"}}));
  EXPECT_EQ(ops[4], (Json{{"op", "set_cell"}}));
  EXPECT_EQ(r.notes, (QStringList{"p1.jpg#t1:Length + p2.jpg#t1:Length → 7 values", "p1.jpg#t1:No[1-2] → 2 values"}));
  // What came from pages is known outside the JSON, so that it is written as data.
  EXPECT_EQ(r.putIn, (QList<Readings::PutIn>{{0, std::nullopt}, {2, QString("B")}}));
  // A bad reference anywhere refuses the whole input.
  Json bad = input;
  // Operation 0 still has good references, yet the call must throw and not return a half-filled
  // input.
  bad["operations"][2]["columns_from"]["B"] = "p1.jpg#t1:Nope";
  EXPECT_EQ(problem([&] { Readings::resolve(bad, chat.store); }),
            "no column \"Nope\" in p1.jpg#t1: 5 rows; columns: No, Length, 2");
}

TEST(Readings, ResolveFillsSectionTables) {
  Chat chat;
  const Json input = {{"title", "Tally"},
                      {"sections", Json::array({Json{{"heading", "Photo"},
                                                     {"table_from", "p2.jpg#t1"},
                                                     {"table", Json{{"rows", Json::array({Json::array({"a", "b"})})}}},
                                                     {"paragraphs", Json::array({"after"})}},
                                                Json{{"heading", "Own"}, {"table_from", " "}},
                                                Json{{"table_from", "p1.jpg#t1:Length[1-2]"}}, 3})}};
  const auto r = Readings::resolve(input, chat.store);
  const Json& sections = (*r.input)["sections"];
  // Comparing the dumped text also checks key order: table keeps its place between heading and
  // paragraphs. The section's own row stays first and the read rows follow it.
  EXPECT_EQ(
      json::dump(sections[0]),
      R"({"heading":"Photo","table":{"headers":["No","Length"],"rows":[["a","b"],["6","2999"],["7","3001"]]},"paragraphs":["after"]})");
  // A blank table_from leaves the section exactly as it was, the key included.
  EXPECT_EQ(sections[1], input["sections"][1]);
  EXPECT_EQ(json::dump(sections[2]), R"({"table":{"headers":[" Length "],"rows":[["3126"],["3040"]]}})");
  EXPECT_EQ(sections[3], 3);
  EXPECT_EQ(r.notes, (QStringList{"p2.jpg#t1 → 2 rows", "p1.jpg#t1:Length[1-2] → 2 rows"}));
  EXPECT_TRUE(r.putIn.isEmpty());
}
