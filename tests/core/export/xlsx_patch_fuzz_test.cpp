// Random and hostile edits: a package that passes the package check, or failed lines, or
// the call's own error for keys of the wrong kind; never a crash or a hang.

#include <gtest/gtest.h>

#include <random>

#include "core/export/xlsx_refs.h"
#include "core/files/office_archive.h"
#include "core/utils/json.h"
#include "xlsx_patch_fixture.h"

using namespace xfx;

namespace {

// One seed fixes a whole list of operations. Each draw advances the same engine, so adding,
// removing or reordering a draw changes what existing seeds produce. A seed replays the same list
// only under the same build: the standard fixes the engine's sequence, but not the distribution's
// algorithm, nor the order in which the joined parts of an address draw their numbers.
class Gen {
 public:
  explicit Gen(unsigned seed) : rng_(seed) {}
  // The bounds are inclusive, so n must be at least 1; pick(0) would ask for the range 0 to -1,
  // which the distribution does not allow.
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  bool coin(int oneIn = 2) { return pick(oneIn) == 0; }

  // One draw in four takes an odd text, and one in twelve of the rest is a number where a string
  // belongs. The others stay within A1:H30, so edits often meet each other and the cells of the
  // small fixtures.
  Json cell() {
    // xlsxRef reads "b3", "$C$7" and "XFD1048576" as cells and refuses the other entries. pick(10)
    // repeats the length of this list and must change with it.
    static const char* odd[] = {"", "b3", "$C$7", "XFD1048576", "XFE1", "A0", "B2000000", "3B", "A1:B2", "Z"};
    if (coin(4)) return odd[pick(10)];
    if (coin(12)) return pick(100);
    return (columnLetters(1 + pick(8)) + QString::number(1 + pick(30))).toStdString();
  }
  // Three cases in eight give a plain row from 1 to 30. The rest give zero or negative rows, text,
  // a fraction, digits held in a string, and the last row of a sheet or one or two past it.
  Json row() {
    switch (pick(8)) {
      case 0: return -pick(5);
      case 1: return "x";
      case 2: return 2.7;
      case 3: return 1048576 + pick(3);
      case 4: return std::to_string(1 + pick(20));
      default: return 1 + pick(30);
    }
  }
  // Half the draws are texts. The literal with the control character is split in two because the
  // hex escape would otherwise take the following b as another digit; XML 1.0 cannot hold that
  // character.
  Json value() {
    // clang-format off
    static const char* texts[] = {"=SUM(A1:B9)", "=A1+B2*2", "=", "= ", "1,250.5", "1,2,3", "NaN", "1e999", "007",
                                  "=C5/0", "=IF(A1>2,\"x\",B1)", "=WEBSERVICE(\"http://x\")", "=cmd|'/c calc'!A1",
                                  "=Sheet1:Sheet3!A1", "=[1]Tally!A1", ("a\x01" "b"), "Depth", "=D3+C4", "=$A$1",
                                  "=LEN(A1)", "=Tally!B2"};
    // clang-format on
    switch (pick(6)) {
      case 0: return pick(1000) / 10.0;
      case 1: return coin();
      case 2: return nullptr;
      default: return texts[pick(sizeof texts / sizeof *texts)];
    }
  }
  // One draw in ten is a bare number instead of an array; otherwise the array has 0 to 5 entries,
  // so the empty one is covered too.
  Json values() {
    if (coin(10)) return pick(5);
    Json a = Json::array();
    for (int i = pick(6); i > 0; --i) a.push_back(value());
    return a;
  }
  // Keys are drawn without regard to the operation's name, so an operation may lack keys it needs
  // or carry ones it has no use for. The sheet list must not be empty, since its size goes to
  // pick().
  Json op(const QStringList& sheets) {
    static const char* names[] = {"set_cell",    "set_row",     "append_row", "rename_sheet", "insert_values",
                                  "insert_rows", "delete_rows", "fill_down",  "merge"};
    Json o = {{"op", names[pick(9)]}};
    if (!coin(3))
      o["sheet"] = coin(8) ? std::string("nope") : sheets[pick(static_cast<int>(sheets.size()))].toStdString();
    if (coin()) o["cell"] = cell();
    if (coin()) o["value"] = value();
    if (coin()) o["row"] = row();
    if (coin()) o["values"] = values();
    if (coin(3)) o["count"] = coin(5) ? Json("2") : Json(pick(6));
    if (coin(3)) {
      // A letter drawn twice overwrites its earlier entry, so the object can hold fewer columns
      // than were drawn. The key "1" is no column letter.
      Json cols = Json::object();
      for (int i = pick(3); i > 0; --i)
        cols[(coin(6) ? QString("1") : columnLetters(1 + pick(5))).toStdString()] = values();
      o["columns"] = coin(8) ? Json("C") : cols;
    }
    if (coin(4))
      o["range"] = coin() ? Json("D6:D12")
                          : Json((columnLetters(1 + pick(4)) + QString::number(1 + pick(12)) + ":" +
                                  columnLetters(1 + pick(4)) + QString::number(1 + pick(20)))
                                     .toStdString());
    if (coin(4)) o["to_row"] = row();
    // The names come from a small set, so two renames in one list can ask for the same name. The
    // apostrophe in "Bob's" has to be doubled inside a quoted sheet name in a formula.
    if (coin(4))
      o["new_name"] = coin(3) ? Json(std::string("Q1 ") + std::to_string(pick(9))) : Json(coin() ? "History" : "Bob's");
    if (coin(4)) o["shift_columns"] = coin() ? Json("B, D") : Json::array({"A", "E"});
    if (coin(4)) o["check"] = true;
    return o;
  }

 private:
  std::mt19937 rng_;
};

// The formula on Other points into Tally, so a row move on Tally also concerns another sheet.
Book orderless() {
  // Rows out of order, a row and a cell without "r", a shared group without its master.
  return book(
      {{"Tally", rowsXml("<row r=\"5\"><c r=\"A5\"><v>5</v></c></row><row r=\"2\"><c r=\"A2\"><v>2</v></c></row>"
                         "<row><c><v>7</v></c></row><row r=\"9\"><c r=\"B9\"><f t=\"shared\" si=\"3\"/></c></row>")},
       {"Other", rowsXml("<row r=\"1\"><c r=\"A1\"><f>Tally!A5</f></c></row>")}});
}

TEST(XlsxPatchFuzz, RandomEditsGiveAPackageOrFailedLines) {
  const std::vector<std::pair<QByteArray, QStringList>> fixtures = {
      {handFixture(), {"Tally", "Summary", "Pivot data"}},
      {orderless().zip(), {"Tally", "Other"}},
      {book({{"Tally", rowsXml("")}}).zip(), {"Tally"}},
  };
  const LocalPackageCheck gate;
  int packages = 0, refusals = 0, errors = 0;
  // Seeds 1 to 150 modulo three fixtures give each fixture 50 runs; seed 1 takes the second one,
  // seed 3 the first.
  for (unsigned seed = 1; seed <= 150; ++seed) {
    Gen g(seed);
    const auto& [bytes, sheets] = fixtures[seed % fixtures.size()];
    Json list = Json::array();
    for (int i = 1 + g.pick(10); i > 0; --i) list.push_back(g.op(sheets));
    try {
      // Failed lines still come with an output, so one run can count as both a package and
      // refusals. Only XlsxBadOperation is an accepted exception; another type would fail the
      // test.
      const auto r = XlsxPatch::apply(bytes, list);
      ++packages;
      refusals += r.failed.size();
      EXPECT_EQ(gate.problems(r.output), QStringList()) << "seed " << seed << " " << list.dump();
      // The output opens again.
      EXPECT_NO_THROW(XlsxPatch::apply(r.output, ops("[{\"op\":\"set_cell\",\"cell\":\"A1\",\"value\":1}]"))) << seed;
    } catch (const XlsxBadOperation&) {
      ++errors;
    }
  }
  // These totals show that the generator reaches all three outcomes. More than 50 packages cannot
  // come from one fixture alone.
  EXPECT_GT(packages, 50);
  EXPECT_GT(refusals, 0);
  EXPECT_GT(errors, 0);
}

TEST(XlsxPatchFuzz, LongFormulasManyMembersAndManyOperations) {
  // A formula past 8192 characters is not scanned: a move that must shift it fails.
  std::string longFormula = "A1";
  while (longFormula.size() <= 8192) longFormula += "+1";
  // The text starts at 2 characters and grows by 2, so the loop stops at 8194. Inserting at row 1
  // would have to move its A1.
  const Book lng = book(
      {{"Tally", rowsXml("<row r=\"3\"><c r=\"A3\"><f>" + QString::fromStdString(longFormula) + "</f></c></row>")}});
  EXPECT_EQ(XlsxPatch::apply(lng.zip(), ops("[{\"op\":\"insert_rows\",\"row\":1,\"count\":1}]")).failed,
            QStringList{"insert_rows: a formula of more than 8192 characters cannot be moved safely here"});

  // 200,000 members of one shared formula are worked out.
  QString rows;
  rows.reserve(200000 * 60);
  for (int r = 1; r <= 200000; ++r)
    rows += r == 1 ? QString(
                         "<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\"><f t=\"shared\" ref=\"B1:B200000\" "
                         "si=\"0\">A1*2</f></c></row>")
                   : QString("<row r=\"%1\"><c r=\"B%1\"><f t=\"shared\" si=\"0\"/></c></row>").arg(r);
  const Book many = book({{"Tally", rowsXml(rows)}});
  // B2 stores only the group's index. The master A1*2 in B1, copied one row down, is A2*2, so
  // writing 3 into A2 must give 6.
  const auto r = XlsxPatch::apply(many.zip(), ops("[{\"op\":\"set_cell\",\"cell\":\"A2\",\"value\":3}]"));
  EXPECT_TRUE(r.failed.isEmpty());
  EXPECT_EQ(Doc(unzip(r.output)["xl/worksheets/sheet1.xml"]).v("B2"), "6");

  // 1,000 operations in one call.
  Json list = Json::array();
  // The cells cycle through C1 to C50, so each is written 20 times. C50 gets 49, 99 and so on up
  // to 999, and the last write must win, while each operation still reports its own line.
  for (int i = 0; i < 1000; ++i)
    list.push_back({{"op", "set_cell"}, {"cell", "C" + std::to_string(1 + i % 50)}, {"value", i}});
  const auto thousand = XlsxPatch::apply(book({{"Tally", rowsXml("")}}).zip(), list);
  EXPECT_EQ(thousand.done.size(), 1000);
  EXPECT_EQ(Doc(unzip(thousand.output)["xl/worksheets/sheet1.xml"]).v("C50"), "999");
}

// A formula, an inline string and a shared string of 100,000 nested elements are read
// without running out of stack: the edit ends with a package or a failed line.
TEST(XlsxPatchFuzz, DeeplyNestedElementsInCellsAndSharedStrings) {
  const int depth = 100000;
  auto nested = [&](const QString& text) {
    return QString("<x>").repeated(depth) + text + QString("</x>").repeated(depth);
  };
  const Book deep = book(
      {{"Tally", rowsXml("<row r=\"1\"><c r=\"A1\"><f>" + nested("B1+1") + "</f></c><c r=\"B1\" t=\"inlineStr\"><is>" +
                         nested("label") + "</is></c><c r=\"C1\" t=\"s\"><v>0</v></c></row>")}},
      {}, {nested("shared")});
  // The three edits write beside the nested cells, move them, and add a row after them.
  for (const char* list :
       {"[{\"op\":\"set_cell\",\"cell\":\"B2\",\"value\":3}]", "[{\"op\":\"insert_rows\",\"row\":1,\"count\":1}]",
        "[{\"op\":\"append_row\",\"values\":[1,2,3]}]"}) {
    // Both kinds of exception are accepted because running out of stack would end the process
    // instead of throwing. A call that returns must still give some output.
    try {
      const auto r = XlsxPatch::apply(deep.zip(), ops(list));
      EXPECT_FALSE(r.output.isEmpty()) << list;
    } catch (const XlsxBadOperation&) {
    } catch (const std::runtime_error&) {
    }
  }
}

TEST(XlsxPatchFuzz, DamagedAndOversizedPackages) {
  // A part that unpacks past the bounds ends the call with the archive's error.
  Book bomb = book({{"Tally", rowsXml("")}});
  bomb.add("xl/media/zeros.bin", QString());
  // Ten bytes past the bound for one entry are enough. The edit never touches this part, yet the
  // whole call must fail.
  bomb.part("xl/media/zeros.bin") = QByteArray(OfficeBounds::kMaxEntryBytes + 10, '\0');
  EXPECT_THROW(XlsxPatch::apply(bomb.zip(), ops("[{\"op\":\"set_cell\",\"cell\":\"A1\",\"value\":1}]")),
               OfficePastBounds);
  // A damaged sheet entry: the call ends with an error, never a crash.
  QByteArray zip = book({{"Tally", rowsXml("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>")}}).zip();
  // The name is 24 characters long, so damage from 30 bytes on leaves it intact. If the name were
  // not found, the loop would start from -1 and damage other bytes, hence the assertion.
  const qsizetype at = zip.indexOf("xl/worksheets/sheet1.xml");
  ASSERT_GT(at, 0);
  for (qsizetype i = at + 30; i < at + 60 && i < zip.size(); ++i) zip[i] = static_cast<char>(zip[i] ^ 0x5A);
  EXPECT_THROW(XlsxPatch::apply(zip, ops("[{\"op\":\"set_cell\",\"cell\":\"A1\",\"value\":1}]")), std::runtime_error);
  // Rows without numbers cannot be renumbered; values can still be written beside them.
  const auto rows = XlsxPatch::apply(orderless().zip(), ops("[{\"op\":\"insert_rows\",\"row\":1,\"count\":1},"
                                                            "{\"op\":\"set_cell\",\"cell\":\"B3\",\"value\":4}]"));
  EXPECT_EQ(rows.failed, QStringList{"insert_rows: the sheet has rows without numbers"});
  Doc placed(unzip(rows.output)["xl/worksheets/sheet1.xml"]);
  EXPECT_EQ(placed.v("B3"), "4");
  // A sheet part that is not XML fails its operations only.
  Book broken = book({{"Tally", rowsXml("")}, {"Bad", rowsXml("")}});
  broken.part("xl/worksheets/sheet2.xml") = "<worksheet><sheetData><row>";
  // The second operation names no sheet and lands on Tally, which shows that the failure on Bad
  // does not stop what follows it.
  const auto r =
      XlsxPatch::apply(broken.zip(), ops("[{\"op\":\"set_cell\",\"sheet\":\"Bad\",\"cell\":\"A1\",\"value\":1},"
                                         "{\"op\":\"set_cell\",\"cell\":\"A1\",\"value\":1}]"));
  ASSERT_EQ(r.failed.size(), 1);
  EXPECT_TRUE(r.failed[0].startsWith("set_cell: xl/worksheets/sheet2.xml is not well-formed XML"))
      << r.failed[0].toStdString();
  EXPECT_EQ(r.done, QStringList{"set Tally!A1"});
}

}  // namespace
