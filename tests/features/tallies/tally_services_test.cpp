/*
 * Checks the parts of the tallies feature that turn text into data and back: typing into a cell,
 * pasting lengths, naming tallies and building sheets from templates. The cell tests send a row
 * and a text through CellEdit::apply and inspect the returned Applied, passing a.row on where
 * edits build on one another, while r stays the untouched start. Calling pick switches the app's
 * units in the middle of a test, so the checks after it read in the new unit and cannot move above
 * it. The closing test sends seeded random text through the cell editor and both paste modes and
 * asks only for finite numbers.
 */
#include "core/l10n/app_strings.h"
#include "fakes/units_fixture.h"
#include "features/tallies/services/cell_edit.h"
#include "features/tallies/services/tally_names.h"
#include "features/tallies/services/tally_paste_parser.h"
#include "features/tallies/services/tally_templates.h"
#include "l10n/tally_strings_texts.h"
#include "tally_fixtures.h"

#include <QRandomGenerator>
#include <QSet>
#include <gtest/gtest.h>

using namespace tallytest;

namespace {

class CellEditTest : public UnitsFixture {
 protected:
  StringItem r = joint(30);
  // Members initialise in declaration order, so r has to stand above edit, which reads r.key. The
  // column list fixes the letters of references: number is A, item B, length C and remarks D, so
  // C1 in these tests is the length of r.
  CellEdit edit{TallyFormat{}, FormulaText({"number", "item", "length", "remarks"}, {r.key})};
};

TEST_F(CellEditTest, WhichColumnsTakeTyping) {
  for (const char* c : {"depth", "status", "number", "bottomConnection", "runningTotal", "stand"}) {
    // The flag opens columns that otherwise refuse typing; the same columns are checked with both
    // values, so a column that moved to the other group would show up here.
    EXPECT_FALSE(CellEdit::typedIn(c, false)) << c;
    EXPECT_TRUE(CellEdit::typedIn(c, true)) << c;
  }
  // The c: prefix addresses a custom column by its id, here x. It takes typing like the built-in
  // ones but does not count as numeric.
  for (const char* c : {"item", "length", "serial", "centralizers", "remarks", "c:x"})
    EXPECT_TRUE(CellEdit::typed(c)) << c;
  EXPECT_TRUE(CellEdit::numeric("gaugeOd"));
  EXPECT_FALSE(CellEdit::numeric("c:x"));
  EXPECT_FALSE(CellEdit::numeric("number"));
}

TEST_F(CellEditTest, FormulasAndValuesInTallyMode) {
  // A typed reference is stored by column name and row key instead of letter and number, so C1
  // becomes {length@key} and textOf turns it back into C1. The length stays 30 because apply
  // records the formula without writing a result into the value.
  CellEdit::Applied a = edit.apply("length", r, " =C1*2 ", false);
  ASSERT_TRUE(a.ok());
  EXPECT_EQ(a.row.length, 30);
  EXPECT_EQ(a.row.formulas.valueOr("length", {}), "={length@" + r.key + "}*2");
  EXPECT_EQ(edit.textOf("length", a.row), "=C1*2");
  // A plain value removes the formula of the same cell; if it stayed, textOf would have two
  // sources for one cell.
  a = edit.apply("length", a.row, "31.2", false);
  EXPECT_TRUE(a.row.formulas.isEmpty());
  EXPECT_EQ(a.row.length, 31.2);
  EXPECT_EQ(edit.textOf("length", a.row), "31.20");
  // Text that is no number empties the length instead of keeping the old 30.
  EXPECT_FALSE(edit.apply("length", r, "thirty", false).row.length);
  // With the fourth argument set, digits without a decimal point carry two decimals: 3125 becomes
  // 31.25.
  EXPECT_EQ(edit.apply("length", r, "3125", true).row.length, 31.25);
  // Centralizers are a whole count, so 2.5 gives no value instead of being rounded; the next line
  // shows that an Arabic-Indic digit is read as well.
  EXPECT_FALSE(edit.apply("centralizers", r, "2.5", false).row.centralizers);
  EXPECT_EQ(edit.apply("centralizers", r, "٣", false).row.centralizers, 3);
  // A mixed fraction is summed: 9 + 5/8 = 9.625.
  EXPECT_EQ(edit.apply("od", r, "9 5/8", false).row.od, 9.625);
  EXPECT_EQ(edit.apply("c:x", r, "tag", false).row.custom.valueOr("x", {}), "tag");
  // A formula in a column that keeps none is text; a bad reference is an error value.
  EXPECT_EQ(edit.apply("remarks", r, "=A1", false).row.remarks, "=A1");
  // Z99 lies outside the four columns and one row known to edit. The error is reported beside the
  // row, and the row keeps its length of 30.
  const CellEdit::Applied bad = edit.apply("length", r, "=Z99", false);
  EXPECT_EQ(bad.error, "#REF!");
  EXPECT_EQ(bad.row.length, 30);

  // Lengths are stored in feet whatever unit is typed: 10 m is 10 / 0.3048, about 32.81 ft.
  pick("m");
  EXPECT_NEAR(*edit.apply("length", r, "10", false).row.length, 10 / 0.3048, 1e-9);
}

// The fifth argument of apply turns on sheet mode, where remarks keep a formula that tally mode
// stored as plain text, and depth accepts a typed value as an override.
TEST_F(CellEditTest, SheetMode) {
  CellEdit::Applied a = edit.apply("remarks", r, "=C1", false, true);
  EXPECT_EQ(a.row.formulas.valueOr("remarks", {}), "={length@" + r.key + "}");
  a = edit.apply("depth", r, "1200", false, true);
  EXPECT_EQ(a.row.overrides.valueOr("depth", {}), "1200");
  const StringItem typed = a.row;
  // Both steps start from typed, which still holds the override 1200. Empty text drops it, and a
  // formula replaces it, so the cell does not end up with both.
  a = edit.apply("depth", typed, "", false, true);
  EXPECT_TRUE(a.row.overrides.isEmpty());
  a = edit.apply("depth", typed, "=C1+1", false, true);
  EXPECT_TRUE(a.row.overrides.isEmpty());
  EXPECT_TRUE(a.row.formulas.contains("depth"));
  EXPECT_EQ(edit.textOf("depth", typed), "1200");

  // The number column keeps its text as typed even in sheet mode, so =7 is no formula there.
  EXPECT_EQ(edit.apply("number", r, "=7", false, true).row.number, "=7");
  EXPECT_EQ(edit.apply("status", r, " LAID DOWN ", false, true).row.status, ItemStatus::laidDown);
  // Empty text means in string, whereas an unknown word is an error that leaves the status of the
  // row alone.
  EXPECT_EQ(edit.apply("status", r, "", false, true).row.status, ItemStatus::inString);
  const CellEdit::Applied broken = edit.apply("status", r, "broken", false, true);
  EXPECT_EQ(broken.error, "#VALUE!");
  EXPECT_EQ(broken.row.status, ItemStatus::inString);
  // The text is split into thread and end at the middle dot. The blank edit below starts from
  // a.row, which has a top connection, so it proves that blanks clear one.
  a = edit.apply("topConnection", r, "4 1/2 IF \u00B7 Pin", false, true);
  EXPECT_EQ(a.row.top, (Connection{"4 1/2 IF", ThreadEnd::pin}));
  EXPECT_FALSE(edit.apply("topConnection", a.row, "   ", false, true).row.top);
}

// Status and end words are matched in several languages and without regard to case. An unknown or
// blank word gives no value, which lets apply tell an error from a match.
TEST(CellEditWords, StatusesEndsAndConnections) {
  EXPECT_EQ(CellEdit::statusOf("Réserve"), ItemStatus::spare);
  EXPECT_EQ(CellEdit::statusOf("на мостках"), ItemStatus::laidDown);
  EXPECT_EQ(CellEdit::statusOf("入井"), ItemStatus::inString);
  EXPECT_EQ(CellEdit::statusOf("instring"), ItemStatus::inString);
  EXPECT_EQ(CellEdit::statusOf("مرفوض"), ItemStatus::rejected);
  EXPECT_FALSE(CellEdit::statusOf("broken"));
  EXPECT_FALSE(CellEdit::statusOf("  "));
  EXPECT_EQ(CellEdit::endOf("Femelle"), ThreadEnd::box);
  EXPECT_EQ(CellEdit::endOf("公扣"), ThreadEnd::pin);
  EXPECT_EQ(CellEdit::connectionOf("NC50 Box"), (Connection{"NC50", ThreadEnd::box}));
  // An end word alone leaves the thread empty. In the next case there is no end word, so the whole
  // text is the thread, with runs of blanks reduced to one.
  EXPECT_EQ(CellEdit::connectionOf("Box"), (Connection{"", ThreadEnd::box}));
  EXPECT_EQ(CellEdit::connectionOf("  6 5/8   REG "), (Connection{"6 5/8 REG", std::nullopt}));
  EXPECT_FALSE(CellEdit::connectionOf(" \t "));
}

class PasteTest : public UnitsFixture {};

TEST_F(PasteTest, LinesOfLengths) {
  TallySettings plain, compact;
  compact.compactEntry = true;
  const TallyPasteParser p(plain), c(compact);
  // Windows, Unix and lone carriage-return line ends each close a line, and the blank line adds no
  // row, which leaves four.
  EXPECT_EQ(p.parse("31.25\r\n30.98\n\n  29.5 \r31"),
            (QList<PastedRow>{{31.25, {}, {}}, {30.98, {}, {}}, {29.5, {}, {}}, {31, {}, {}}}));
  // A small whole number in front of a length is taken as the row's number and skipped. The field
  // after the length is the serial, and the rest is joined with a blank into the remarks.
  EXPECT_EQ(p.parse("1\t31.25\tA1234\tbent\tbox"), (QList<PastedRow>{{31.25, "A1234", "bent box"}}));
  // When the fields of a line are lengths throughout, each becomes its own row; tabs, double
  // blanks, semicolons and bars separate them alike.
  EXPECT_EQ(p.parse("31.02\t30.87\t31.40").size(), 3);
  EXPECT_EQ(p.parse("31.02  30.87  31.40").size(), 3);
  EXPECT_EQ(p.parse("31.02; 30.87 | 31,40"), (QList<PastedRow>{{31.02, {}, {}}, {30.87, {}, {}}, {31.40, {}, {}}}));
  // The same text reads differently by mode: compact entry sees two lengths, 31.25 and 30.98,
  // while plain entry sees a length of 3125 followed by the serial 3098.
  EXPECT_EQ(c.parse("3125 3098"), (QList<PastedRow>{{31.25, {}, {}}, {30.98, {}, {}}}));
  EXPECT_EQ(p.parse("3125 3098"), (QList<PastedRow>{{3125, "3098", {}}}));
  // In compact entry 101 is still a length, 1.01, but 12 is taken as a row number and gives no
  // row.
  EXPECT_EQ(c.parse("101 3125"), (QList<PastedRow>{{1.01, {}, {}}, {31.25, {}, {}}}));
  EXPECT_EQ(c.parse("12 3125"), (QList<PastedRow>{{31.25, {}, {}}}));
  // Heading words and zero lengths give no row, so a pasted table can keep its title line.
  EXPECT_TRUE(p.parse("Joint Length Serial\n0\n0.00 X1\n").isEmpty());
  EXPECT_EQ(p.parse("٣١٫٢٥ S-1"), (QList<PastedRow>{{31.25, "S-1", {}}}));
  pick("m");
  ASSERT_EQ(p.parse("9.5").size(), 1);
  EXPECT_NEAR(p.parse("9.5")[0].length, 9.5 / 0.3048, 1e-9);
}

TEST(TallyNames, Descriptions) {
  using T = ItemType;
  // A BHA is named after its first and last tools; the two between them do not appear.
  TallySheet bha = sheet(TallyKind::bha, {row(T::bit), row(T::nearBitStab), row(T::drillCollar), row(T::jar)});
  EXPECT_EQ(TallyNames::forSheet(bha, ""), "BHA: Bit to Jar");
  // Spare rows are left out, so the motor is the only tool and its own name serves. Outer blanks
  // go, inner runs shrink to one and the inch mark becomes "in".
  TallySheet one = sheet(TallyKind::bha, {row(T::bit, 1, ItemStatus::spare), row(T::motor)});
  one.items[1].name = "  6 3/4\"   motor ";
  EXPECT_EQ(TallyNames::forSheet(one, ""), "6 3/4 in motor");
  EXPECT_EQ(TallyNames::forSheet(sheet(TallyKind::bha, {row(T::bit, 1, ItemStatus::spare)}), ""), "BHA");
  EXPECT_EQ(TallyNames::toolName(T::hwdp, ""), "Hwdp");
  EXPECT_EQ(TallyNames::toolName(T::nearBitStab, " "), "Near bit stab");

  TallySheet casing = sheet(TallyKind::casing);
  EXPECT_EQ(TallyNames::forSheet(casing, ""), "casing");
  // Without a title the name comes from the outside diameter and the kind. 9.625 has a fraction
  // form, 9-5/8, while 5.3 has none and stays decimal.
  casing.spec = PipeSpec{};
  casing.spec->od = 9.625;
  EXPECT_EQ(TallyNames::forSheet(casing, ""), "9-5/8 in casing");
  casing.kind = TallyKind::drillPipe;
  casing.spec->od = 5.3;
  EXPECT_EQ(TallyNames::forSheet(casing, ""), "5.3 in drill pipe");
  // A title wins over size and kind even though the spec is still set, and the trimmed well
  // follows after a middle dot.
  casing.header.title = "5in. DP";
  casing.header.well = " W-1 ";
  EXPECT_EQ(TallyNames::forSheet(casing, ""), "5 in DP \u00B7 W-1");
  EXPECT_EQ(TallyNames::size(5.5), "5-1/2");
  EXPECT_EQ(TallyNames::size(5), "5");
  EXPECT_EQ(TallyNames::clean("9 5/8\u2033 casing"), "9 5/8 in casing");
  EXPECT_EQ(TallyNames::clean("2 inch"), "2 inch");
}

TEST(TallyNames, PrefixLengthAndFreeNames) {
  TallySheet s = sheet(TallyKind::bha);
  s.header.title = "Demo rig BHA";
  // The second argument is the text of a request. Its word "demo" asks for the prefix, but a title
  // that already says Demo does not get it twice.
  EXPECT_EQ(TallyNames::forSheet(s, "make a demo BHA"), "Demo rig BHA");
  s.header.title = "Rig 5 BHA";
  EXPECT_EQ(TallyNames::forSheet(s, "make a DEMO BHA"), "Demo \u00B7 Rig 5 BHA");
  // Only the whole word counts, so "demonstration" adds nothing.
  EXPECT_EQ(TallyNames::forSheet(s, "a demonstration"), "Rig 5 BHA");
  EXPECT_EQ(TallyNames::prefixFor("أريد مثال"), TallyNames::kDemoPrefix);

  s.header.title = QString(120, 'x');
  const QString cut = TallyNames::forSheet(s, "");
  // Names end at 70 characters, counting the ellipsis, so 69 of the 120 stay.
  EXPECT_EQ(cut.size(), 70);
  EXPECT_EQ(cut, QString(69, 'x') + QChar(0x2026));
  // A cut that would split a surrogate pair keeps the whole character out.
  const QString emoji = QString(68, 'a') + QString::fromUtf8("\U0001F6E2") + QString(10, 'b');
  // The emoji takes units 68 and 69 counted from zero, so a cut after 69 units would keep half of
  // it. The fitted name is therefore 69 units long, one short of the limit.
  const QString fitted = TallyNames::fit(emoji);
  EXPECT_EQ(fitted, QString(68, 'a') + QChar(0x2026));
  for (QChar ch : fitted) EXPECT_FALSE(ch.isSurrogate());

  StringBuild liner;
  liner.runType = RunType::linerRun;
  // The demo prefix is stripped from a part's name before the parts are joined, so it cannot land
  // in the middle of the combined name.
  EXPECT_EQ(TallyNames::forString(liner, {"Demo \u00B7 Shoe track", "Liner"}, ""), "Liner run: Shoe track + Liner");
  EXPECT_EQ(TallyNames::forString(StringBuild{}, {}, ""), "Combined string");

  // Taken names are compared without regard to case, and numbering goes on past (2) because that
  // is taken too.
  EXPECT_EQ(TallyNames::free("Rotary BHA", {"rotary bha", "Rotary BHA (2)"}), "Rotary BHA (3)");
  EXPECT_EQ(TallyNames::free("New", {"rotary bha"}), "New");
}

TEST(TallyTemplates, SheetsAndStrings) {
  const AppLocalizations& en = AppStrings::english();
  ASSERT_EQ(TallyTemplates::bha().size(), 6);
  const TallyTemplate& motor = TallyTemplates::bha()[1];
  const TallySheet a = motor.sheet(en), b = motor.sheet(en);
  EXPECT_EQ(a.header.title, "Motor BHA");
  ASSERT_EQ(a.items.size(), 10);
  EXPECT_EQ(a.items[0].type, ItemType::bit);
  EXPECT_EQ(a.standSize, 3);
  EXPECT_TRUE(a.header.date.has_value());
  EXPECT_EQ(a.header.safetyFactor, 15);
  QSet<QString> keys;
  // One template is built twice and the keys go into one set. Ten rows each must give 20 different
  // keys; a template that handed out the same rows again would leave 10.
  for (const auto& r : a.items + b.items) {
    EXPECT_EQ(r.status, ItemStatus::inString);
    keys.insert(r.key);
  }
  EXPECT_EQ(keys.size(), 20);
  EXPECT_EQ(TallyTemplates::casing()[0].sheet(en).standSize, 1);
  EXPECT_EQ(TallyTemplates::casing()[0].titleIn(en), "Casing with shoe track");

  const StringBuild drill = TallyTemplates::strings()[0].build(en);
  EXPECT_EQ(drill.runType, RunType::drillString);
  ASSERT_EQ(drill.segments.size(), 2);
  EXPECT_EQ(drill.segments[0].sheet.standSize, 1);
  EXPECT_EQ(drill.segments[1].sheet.standSize, 3);
  EXPECT_TRUE(drill.segments[1].fillToTarget);
  EXPECT_EQ(drill.segments[1].sheet.header.title, "Drill pipe tally");
  // A segment inside a string carries no date of its own, unlike the sheet built directly from a
  // template above.
  EXPECT_FALSE(drill.segments[1].sheet.header.date);

  const StringBuild liner = TallyTemplates::strings()[1].build(en);
  ASSERT_EQ(liner.segments.size(), 5);
  // The first three segments belong to the liner and the last two do not.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(liner.segments[i].partOfLiner, i < 3) << i;
  EXPECT_EQ(liner.segments[2].sheet.items.size(), 2);
  EXPECT_EQ(liner.header.title, tallyStringsTexts(en).tlyRunLiner());
  EXPECT_TRUE(liner.segments[4].fillToTarget);
  EXPECT_EQ(TallyTemplates::strings()[2].build(en).segments[2].sheet.items[1].type, ItemType::landingJoint);
}

// Random text never throws and never leaves a number that is not finite.
class RandomTextTest : public UnitsFixture {};

TEST_F(RandomTextTest, CellEditsAndPastesTakeAnyText) {
  // A fixed seed makes a failing round come up again with the same text.
  QRandomGenerator rng(7);
  // QStringLiteral takes its length from the array, so the NUL does not end the string and the
  // characters after it can be drawn too.
  const QString alphabet = QStringLiteral(
      "0123456789.,;|/ -=+*\t\r\n\"'#!eE%()ABCxyz٠١٢٣٤٥٦٧٨٩٫٬½¼¾\u00B7\u0000\u0007"
      "{}@:ftinmm");
  auto randomText = [&](int max) {
    QString t;
    // bounded leaves out its upper limit, so the length runs from 0 to max - 1 and empty text is
    // covered.
    const int n = rng.bounded(max);
    for (int i = 0; i < n; ++i) t += alphabet[rng.bounded(alphabet.size())];
    return t;
  };
  const StringItem base = joint(30);
  const CellEdit edit(TallyFormat{}, FormulaText({"number", "length", "remarks", "c:x"}, {base.key}));
  // number is no TallyColumn name, so the loop below would not bring it in.
  QStringList columns{"number", "c:x", "status", "bottomConnection"};
  for (TallyColumn c : allTallyColumns()) columns << nameOf(c);
  TallySettings compact;
  compact.compactEntry = true;
  const TallyPasteParser plain{TallySettings{}}, packed{compact};
  for (int round = 0; round < 3000; ++round) {
    // Every fiftieth round may draw up to 2999 characters, and the others stay below 40 to keep
    // the test quick.
    const QString text = randomText(round % 50 == 0 ? 3000 : 40);
    const QString column = columns[rng.bounded(columns.size())];
    // The two remainders run through the four combinations of compact entry and sheet mode within
    // rounds 0 to 3.
    const CellEdit::Applied a = edit.apply(column, base, text, round % 2, round % 3 == 0);
    for (const auto& v : {a.row.length, a.row.od, a.row.id, a.row.weight, a.row.fishNeckOd, a.row.gaugeOd})
      if (v) {
        EXPECT_TRUE(std::isfinite(*v)) << text.toStdString();
      }
    for (const PastedRow& p : plain.parse(text) + packed.parse(text))
      EXPECT_TRUE(std::isfinite(p.length) && p.length > 0);
  }
}

}  // namespace
