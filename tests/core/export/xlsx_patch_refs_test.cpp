/*
 * Checks the reference helpers for sheets: reading cell positions and ranges, finding references
 * in formula text, rewriting them when rows move or a formula is copied, and reading numbers. Row
 * moves are described by a RowShift, and refusals are turned into text so that a test can compare
 * them like results. Where a second way to the answer exists, the two are run side by side: the
 * scanner against a regular expression, the copied formula against xlsxTranslate, and the number
 * reader against Qt. The tests share no state, and the random ones start from fixed seeds.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>

#include <cmath>
#include <cstring>
#include <random>

#include "core/export/xlsx_refs.h"

namespace {

// Rows count from 1 and the new ones go before first: ins(5, 3) sends row 5 to row 8.
RowShift ins(int first, int count, const QString& sheet = QStringLiteral("Sheet1")) {
  return RowShift{sheet, first, count, false};
}
// Removes first up to first + count - 1: del(5, 3) takes rows 5 to 7, and row 8 becomes row 5.
RowShift del(int first, int count, const QString& sheet = QStringLiteral("Sheet1")) {
  return RowShift{sheet, first, count, true};
}
// Only XlsxRefused is caught, so another exception fails the test. The marker returned at the end
// keeps a missing refusal apart from an expected message.
QString refusal(const std::function<void()>& f) {
  try {
    f();
  } catch (const XlsxRefused& e) {
    return e.message();
  }
  return QStringLiteral("<no refusal>");
}

TEST(XlsxPositions, LettersAndColumnIndex) {
  // The letters count in base 26 without a zero digit: 702 is 26*26 + 26, so ZZ, and 703 needs a
  // third letter. Numbers below 1 give an empty text.
  const std::pair<int, const char*> letters[] = {{1, "A"},     {26, "Z"},      {27, "AA"}, {702, "ZZ"},
                                                 {703, "AAA"}, {16384, "XFD"}, {0, ""},    {-3, ""}};
  for (const auto& [n, text] : letters) EXPECT_EQ(columnLetters(n), QString::fromLatin1(text)) << n;
  // Spaces and case are ignored: A is 1 and B is 2, so 1*26 + 2 = 28.
  EXPECT_EQ(xlsxColumnIndex(QStringLiteral(" ab ")), 28);
  EXPECT_EQ(refusal([] { xlsxColumnIndex(QStringLiteral("AAAA")); }),
            QStringLiteral("\"AAAA\" is not a column letter"));
  EXPECT_EQ(refusal([] { xlsxColumnIndex(QStringLiteral("A1")); }), QStringLiteral("\"A1\" is not a column letter"));
}

TEST(XlsxPositions, OperationCellsAreReadAndBounded) {
  EXPECT_EQ(xlsxRef(QStringLiteral("b3")), (XlsxPos{2, 3}));
  EXPECT_EQ(xlsxRef(QStringLiteral(" $B$3 ")), (XlsxPos{2, 3}));
  EXPECT_EQ(xlsxRef(QStringLiteral("XFD1048576")), (XlsxPos{16384, 1048576}));
  // A zero row, a leading zero and a range all count as malformed, which has a different message
  // from a well-formed cell outside the sheet.
  for (const char* bad : {"B0", "B03", "3B", "", "B", "AAAA1", "B3:C4"})
    EXPECT_EQ(refusal([&] { xlsxRef(QString::fromLatin1(bad)); }), QStringLiteral("cell must look like \"B3\"")) << bad;
  // Past the sheet: Excel refuses a file holding such a cell.
  for (const char* far : {"B2000000", "XFE1", "A1048577", "A99999999999"})
    EXPECT_EQ(refusal([&] { xlsxRef(QString::fromLatin1(far)); }), QStringLiteral("cell must lie within A1:XFD1048576"))
        << far;
}

TEST(XlsxPositions, CellPosAndRanges) {
  // Unlike xlsxRef, this reader takes only capital letters without marks, and answers with an
  // empty result instead of a refusal.
  EXPECT_EQ(xlsxCellPos(QStringLiteral("B12")), (XlsxPos{2, 12}));
  for (const char* none : {"b12", "$B$12", "B", "12", "ABCD1", ""})
    EXPECT_FALSE(xlsxCellPos(QString::fromLatin1(none))) << none;
  // The corners may come in either order; the result has the smaller column and row first, so
  // D9:B2 becomes columns 2 to 4 and rows 2 to 9.
  const auto r = xlsxRangeOf(QStringLiteral("D9:B2"));
  ASSERT_TRUE(r);
  EXPECT_EQ(std::tuple(r->c1, r->c2, r->r1, r->r2), std::tuple(2, 4, 2, 9));
  const auto one = xlsxRangeOf(QStringLiteral("$c$7"));
  ASSERT_TRUE(one);
  EXPECT_EQ(std::tuple(one->c1, one->c2, one->r1, one->r2), std::tuple(3, 3, 7, 7));
  // Whole columns, whole rows, an open end, a sheet prefix and a list are not cell ranges here.
  for (const char* none : {"A:C", "5:9", "A1:", "Sheet1!A1", "A1 B2"})
    EXPECT_FALSE(xlsxRangeOf(QString::fromLatin1(none))) << none;
}

TEST(XlsxReferences, ReadingAndWritingKeepsPrefixesAndMarks) {
  QList<XlsxRef> seen;
  // Five references stand among look-alikes: a defined name after a sheet, a function whose name
  // looks like a cell, a name ending in A1, and a quoted string.
  const QString f = QStringLiteral("SUM('It''s'!A3,[1]Sheet1!A5,$B$7,5:9,$A:$C,Data!Rate,LOG10(2),SUMA1,\"B5\")");
  // An empty answer from the callback keeps the reference as written, so a callback that only
  // looks must give back the same formula.
  const QString back = xlsxMapRefs(f, [&](const XlsxRef& r) -> std::optional<QString> {
    seen << r;
    return std::nullopt;
  });
  EXPECT_EQ(back, f);
  ASSERT_EQ(seen.size(), 5);
  // The sheet name is unquoted and its doubled apostrophe made single, for comparing; the prefix
  // keeps the written form, so text() can restore it exactly.
  EXPECT_EQ(seen[0].sheet, QStringLiteral("It's"));
  EXPECT_EQ(seen[0].prefix, QStringLiteral("'It''s'!"));
  EXPECT_EQ(seen[0].text(), QStringLiteral("'It''s'!A3"));
  EXPECT_TRUE(seen[1].external);
  EXPECT_EQ(seen[1].text(), QStringLiteral("[1]Sheet1!A5"));
  EXPECT_TRUE(seen[2].ac1 && seen[2].ar1);
  EXPECT_EQ(seen[3].kind, XlsxRef::Rows);
  EXPECT_EQ(seen[4].kind, XlsxRef::Columns);
  EXPECT_EQ(seen[4].text(), QStringLiteral("$A:$C"));

  QStringList refs;
  // References are reported once for each place they stand, so A1 appears twice. The quoted B5 and
  // the table's bracketed parts are passed over.
  xlsxMapRefs(QStringLiteral("IF(A1=\"B5\",B1,C1)+LOG10(A1)+Table1[[#This Row],[Depth]]"),
              [&](const XlsxRef& r) -> std::optional<QString> {
                refs << r.text();
                return std::nullopt;
              });
  EXPECT_EQ(refs, (QStringList{"A1", "B1", "C1", "A1"}));
}

TEST(XlsxReferences, ScannerReadsWhatTheGrammarsExpressionMatches) {
  // The grammar as one regular expression; the scanner must match the same text at every
  // position of random formula-like strings.
  const QRegularExpression grammar(QStringLiteral(
      "(\\[[^\\]]*\\])?(?:'((?:[^']|'')+)'!|([A-Za-z_\\\\\\x{A1}-\\x{FFFF}][A-Za-z0-9_.\\x{A1}-\\x{FFFF}]*)!)?"
      "(?:(\\$?)([A-Za-z]{1,3})(\\$?)([0-9]{1,7})(?::(\\$?)([A-Za-z]{1,3})(\\$?)([0-9]{1,7}))?"
      "|(\\$?)([0-9]{1,7}):(\\$?)([0-9]{1,7})|(\\$?)([A-Za-z]{1,3}):(\\$?)([A-Za-z]{1,3}))"));
  // An invalid expression matches nothing, which would make the comparisons below meaningless.
  ASSERT_TRUE(grammar.isValid()) << grammar.errorString().toStdString();
  // A small alphabet makes references likely in strings of up to 14 characters. It also holds
  // quotes, brackets and letters outside ASCII, which the grammar allows in sheet names.
  const QString alphabet = QString::fromUtf8("AbZ$19:0!'[]_.\\(é東 x");
  std::mt19937 rng(7);
  int matched = 0;
  for (int k = 0; k < 20000; ++k) {
    QString t;
    for (int i = std::uniform_int_distribution<int>(1, 14)(rng); i > 0; --i)
      t += alphabet[std::uniform_int_distribution<int>(0, static_cast<int>(alphabet.size()) - 1)(rng)];
    // The match is tied to offset 0 because xlsxRefAt is asked about that position alone; a free
    // search could find a reference further on.
    const auto want =
        grammar.match(t, 0, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
    const auto got = xlsxRefAt(t, 0);
    ASSERT_EQ(want.hasMatch(), got.has_value()) << t.toStdString();
    if (!got) continue;
    ++matched;
    ASSERT_EQ(want.capturedLength(0), got->length) << t.toStdString();
    // Group 5 holds the first column letters of a cell or area. It stays unset for whole rows and
    // whole columns, and columnPart must follow that.
    ASSERT_EQ(want.hasCaptured(5), got->columnPart) << t.toStdString();
    // Text can fit the grammar and still give no reference; then only the length and the column
    // part are compared.
    if (got->ref) {
      // The prefix as written; the address with capital letters (and no leading zeros).
      const QString all = want.captured(0);
      const QString prefix = got->ref->prefix;
      ASSERT_EQ(prefix, all.left(prefix.size())) << t.toStdString();
      // Finds a zero that starts a number and has another digit after it, as in B07 but not in
      // B70. Such a row is written back without the zero, so the texts would differ.
      static const QRegularExpression leadingZero(QStringLiteral("(?<![0-9])0[0-9]"));
      if (!leadingZero.match(all.mid(prefix.size())).hasMatch()) {
        ASSERT_EQ(got->ref->text().mid(prefix.size()), all.mid(prefix.size()).toUpper()) << t.toStdString();
      }
    }
  }
  EXPECT_GT(matched, 500);  // the random strings do reach references
}

TEST(XlsxReferences, SeveralSheetsAreRefused) {
  const QString msg = QStringLiteral(
      "a formula refers to several sheets at once (like Sheet1:Sheet3!A1), which cannot be moved safely here");
  // The callback changes nothing, so the refusal comes from reading the formula. The colon counts
  // inside a quoted name as well.
  for (const char* f : {"SUM(Sheet1:Sheet3!A1)", "'Jan:Mar'!B2+1"})
    EXPECT_EQ(refusal([&] { xlsxMapRefs(QString::fromLatin1(f), [](const XlsxRef&) { return std::nullopt; }); }), msg)
        << f;
}

// The first offset is for rows, the second for columns. A marked part stays put: with 1 and 1, C$1
// becomes D$1.
TEST(XlsxReferences, TranslateMovesRelativeParts) {
  EXPECT_EQ(xlsxTranslate(QStringLiteral("A1+$B$1+C$1"), 1, 1), QStringLiteral("B2+$B$1+D$1"));
  EXPECT_EQ(xlsxTranslate(QStringLiteral("D5+C6"), 3, 0), QStringLiteral("D8+C9"));
  // Whole rows follow the row offset and whole columns the column offset, while a reference into
  // another workbook stays as it is.
  EXPECT_EQ(xlsxTranslate(QStringLiteral("SUM(5:9)+SUM(A:B)+[1]S!A1"), 2, 1),
            QStringLiteral("SUM(7:11)+SUM(B:C)+[1]S!A1"));
  EXPECT_EQ(refusal([] { xlsxTranslate(QStringLiteral("A1+1"), -1, 0); }),
            QStringLiteral("copying \"=A1+1\" would point above row 1 or left of column A"));
  // Going past the last column is refused with the same message, though it speaks only of row 1
  // and column A.
  EXPECT_EQ(refusal([] { xlsxTranslate(QStringLiteral("XFD1"), 0, 1); }),
            QStringLiteral("copying \"=XFD1\" would point above row 1 or left of column A"));
}

// A formula read once and copied to many rows writes what translating it each time writes,
// refusals included, and says whether copying it back would give it again.
TEST(XlsxReferences, CopiedFormulaWritesWhatTranslateWrites) {
  const char* formulas[] = {"D1+C2",
                            "C2",
                            "SUM($D$2:D5)*C$1",
                            "'It''s'!A3+[1]S!A1+Tally!$B7",
                            "SUM(5:9)+SUM(A:B)+SUM($3:4)",
                            "IF(A1=\"B5\",B1,C1)+LOG10(A1)+Table1[[#This Row],[Depth]]",
                            "d1+c2",
                            "D001+1",
                            "LEN(\"abc\")",
                            "XFD1048576+A1"};
  // The negative offsets push low rows and column A off the sheet, so refusals are compared too;
  // 19999 turns D1 into D20000, which lengthens the text.
  const std::pair<int, int> offsets[] = {{0, 0}, {1, 0}, {-1, 0}, {3, 0}, {19999, 0}, {-4, 0}, {0, 1}, {2, -1}};
  for (const char* text : formulas) {
    const QString f = QString::fromLatin1(text);
    // One object serves all the offsets, so anything a copy left behind in it would show in the
    // next one.
    const XlsxCopied copied(f);
    for (const auto& offset : offsets) {
      const int dr = offset.first, dc = offset.second;  // named, not bound: the lambdas take them
      // A successful result is thrown as well, with "= " in front, so that a formula and a refusal
      // both arrive as one string. If translating refuses, that exception leaves first.
      const QString want = refusal([&] { throw XlsxRefused(QStringLiteral("= ") + xlsxTranslate(f, dr, dc)); });
      const QString got = refusal([&] { throw XlsxRefused(QStringLiteral("= ") + copied.at(dr, dc)); });
      EXPECT_EQ(got, want) << text << " " << dr << "," << dc;
      // Told without the text: the copy itself, and not a text that differs from it anywhere.
      const QString told = refusal([&] {
        const QString copy = xlsxTranslate(f, dr, dc);
        const bool whole = copied.writes(dr, dc, copy);
        const bool shorter = copied.writes(dr, dc, QStringView(copy).chopped(1));
        const bool longer = copied.writes(dr, dc, copy + QLatin1Char('1'));
        const bool other = copied.writes(dr, dc, QString(copy).replace(0, 1, QLatin1Char('#')));
        throw XlsxRefused(QStringLiteral("%1%2%3%4").arg(whole).arg(shorter).arg(longer).arg(other));
      });
      EXPECT_EQ(told, want.startsWith(QLatin1String("= ")) ? QStringLiteral("1000") : want)
          << text << " " << dr << "," << dc;
    }
  }
  // Small letters or leading zeros count against a formula only in a reference whose row is
  // relative: d1 and 5:09 do, while d$1, a:b, the external d1 and the quoted one do not.
  const std::pair<const char*, bool> canonical[] = {
      {"D1+C2", true},          {"$D$1+d$1", true},   {"d1+C2", false},         {"D001", false},
      {"SUM(a:b)+$5:$9", true}, {"SUM(5:09)", false}, {"[1]S!d1+'x'!A1", true}, {"\"d1\"&A1", true}};
  for (const auto& [text, is] : canonical) EXPECT_EQ(XlsxCopied(QString::fromLatin1(text)).canonical(), is) << text;
  // Whatever xlsxMapRefs refuses to read, reading a formula for copies refuses too.
  EXPECT_NE(refusal([] { XlsxCopied(QStringLiteral("SUM(Sheet1:Sheet3!A1)")); }), QStringLiteral("<no refusal>"));
  // The digits hold no reference at all; this text is refused for its length.
  EXPECT_NE(refusal([] { XlsxCopied(QString(9000, QLatin1Char('1'))); }), QStringLiteral("<no refusal>"));
}

TEST(XlsxReferences, ShiftFormulaUnderRowMoves) {
  // widened tells whether the callback must run, and broken lists the references that the move
  // leaves without a target; their text stays unchanged.
  struct Case {
    const char* formula;
    RowShift move;
    const char* want;
    bool widened;
    const char* broken;
  } cases[] = {
      {"SUM(B5:B9)", ins(5, 2), "SUM(B5:B11)", true, ""},
      {"SUM(B5:B9)", ins(6, 2), "SUM(B5:B11)", false, ""},
      {"SUM(B5:B9)", ins(10, 2), "SUM(B5:B9)", false, ""},
      {"SUM(B5:B9)", del(5, 5), "SUM(B5:B9)", false, "B5:B9"},
      {"SUM(B5:B9)", del(6, 2), "SUM(B5:B7)", false, ""},
      {"SUM(B5:B9)", del(4, 3), "SUM(B4:B6)", false, ""},
      {"SUM(B9:B5)", del(6, 2), "SUM(B5:B7)", false, ""},
      {"B5", ins(5, 2), "B7", false, ""},
      {"$B$5", ins(5, 2), "$B$7", false, ""},
      {"$B$7", del(2, 1), "$B$6", false, ""},
      {"C5*2", del(5, 1), "C5*2", false, "C5"},
      {"Sheet1!B5+B5", ins(1, 1, QStringLiteral("sheet1 ")), "Sheet1!B6+B5", false, ""},
      {"'sheet1'!B5", ins(1, 1), "'sheet1'!B6", false, ""},
      {"[1]Sheet1!A5", ins(1, 1), "[1]Sheet1!A5", false, ""},
      {"SUM(A:A)+SUM($A:$C)", del(1, 3), "SUM(A:A)+SUM($A:$C)", false, ""},
      {"SUM(5:9)", ins(5, 2), "SUM(5:11)", true, ""},
      {"A1048576", ins(3, 1), "A1048576", false, "A1048576"},
  };
  // Inserting at a range's first row keeps its start and moves its end, so B5:B9 becomes B5:B11
  // and is reported as widened; inserting further in gives the same text without a report.
  // Deleting rows 4 to 6 leaves old rows 7 to 9, which are now 4 to 6.
  for (const auto& c : cases) {
    QStringList broken;
    bool widened = false;
    // Formulas of Sheet2: a reference without a sheet stays on Sheet2.
    const auto own = QString::fromLatin1(c.formula).contains(QLatin1String("Sheet1!B5")) ? QStringLiteral("Sheet2")
                                                                                         : QStringLiteral("Sheet1");
    const QString got = xlsxShiftFormula(QString::fromLatin1(c.formula), own, c.move, &broken, false,
                                         [&](const QString&) { widened = true; });
    EXPECT_EQ(got, QString::fromLatin1(c.want)) << c.formula;
    EXPECT_EQ(widened, c.widened) << c.formula;
    EXPECT_EQ(broken.join(QLatin1Char(',')), QString::fromLatin1(c.broken)) << c.formula;
  }
  // Re-pointing: the deleted row's reference names the row that followed it.
  QStringList broken;
  // Once row 5 is gone, old row 6 has its number, so C5 already names the following row and is not
  // reported. With both marks set, the reference still counts as broken.
  EXPECT_EQ(xlsxShiftFormula(QStringLiteral("C5*2"), QStringLiteral("Sheet1"), del(5, 1), &broken, true),
            QStringLiteral("C5*2"));
  EXPECT_TRUE(broken.isEmpty());
  EXPECT_EQ(xlsxShiftFormula(QStringLiteral("$C$5*2"), QStringLiteral("Sheet1"), del(5, 1), &broken, true),
            QStringLiteral("$C$5*2"));
  EXPECT_EQ(broken, QStringList{QStringLiteral("$C$5")});
  // A move on another sheet leaves the text itself, not a copy.
  const QString f = QStringLiteral("B5+C7");
  // B5 has no sheet, so it belongs to Other, while the move is on Sheet1. With nothing to report,
  // the list of broken references may be null.
  EXPECT_EQ(xlsxShiftFormula(f, QStringLiteral("Other"), ins(1, 3), nullptr, false), f);
}

TEST(XlsxReferences, ShiftSqrefLists) {
  // Here an insertion at a range's first row moves the whole range: A5:A9 becomes A7:A11, where a
  // formula would widen. Deleted entries drop out, possibly leaving an empty list, marks are
  // removed and corners put in order. An end on the last row stays there, and unreadable text is
  // kept.
  struct Case {
    const char* list;
    RowShift move;
    const char* want;
  } cases[] = {
      {"A1:C3 E5", ins(1, 2), "A3:C5 E7"}, {"B2:B2", del(2, 1), ""},
      {"$A$1", ins(5, 1), "A1"},           {"b9:a2 Z1", ins(20, 1), "A2:B9 Z1"},
      {"A5:A9 C7", del(5, 5), ""},         {"A5:A9", del(7, 1), "A5:A8"},
      {"A5:A9", ins(5, 2), "A7:A11"},      {"A1:A1048576", ins(5, 2), "A1:A1048576"},
      {"what", del(1, 1), "what"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(xlsxShiftSqref(QString::fromLatin1(c.list), c.move), QString::fromLatin1(c.want)) << c.list;
}

TEST(XlsxReferences, ShiftRecordAndMentions) {
  const RowShift d = del(5, 3);
  // row() gives the new number of an old row, or nothing if it was deleted: row 8 loses the three
  // rows above it and becomes 5.
  EXPECT_EQ(d.row(4), 4);
  EXPECT_FALSE(d.row(5));
  EXPECT_FALSE(d.row(7));
  EXPECT_EQ(d.row(8), 5);
  EXPECT_EQ(ins(5, 3).row(5), 8);
  EXPECT_EQ(d.rowsText(), QString::fromUtf8("rows 5\u20137"));
  EXPECT_EQ(ins(5, 1).rowsText(), QStringLiteral("row 5"));
  EXPECT_TRUE(d.targets(QStringLiteral(" SHEET1 ")));
  // A reference without a sheet is no target by itself; the caller has to supply the formula's own
  // sheet.
  EXPECT_FALSE(d.targets(std::nullopt));

  // The search runs over raw XML, so a name must be found in its escaped form, with its apostrophe
  // doubled or written as an entity, and whatever its case.
  EXPECT_TRUE(xlsxMentions(QStringLiteral("<f>'Mud &amp; Gas'!A1</f>"), QStringLiteral("Mud & Gas")));
  EXPECT_TRUE(xlsxMentions(QStringLiteral("<f>'It''s'!A1</f>"), QStringLiteral("It's")));
  EXPECT_TRUE(xlsxMentions(QStringLiteral("<x a=\"It&apos;s\"/>"), QStringLiteral("it's")));
  EXPECT_FALSE(xlsxMentions(QStringLiteral("<f>Other!A1</f>"), QStringLiteral("Tally")));
  EXPECT_EQ(xlsxEscape(QStringLiteral("a&<>\"'")), QStringLiteral("a&amp;&lt;&gt;&quot;&apos;"));
}

TEST(XlsxReferences, TextWritesEveryKindWithItsMarks) {
  // marks is read at four positions, in the order first column, first row, second column, second
  // row, so it needs four characters; a dollar sign sets the mark and another character leaves it
  // off.
  auto ref = [](XlsxRef::Kind kind, int c1, int r1, int c2, int r2, const char* marks, const char* prefix = "") {
    XlsxRef r;
    r.kind = kind;
    r.prefix = QString::fromLatin1(prefix);
    r.c1 = c1, r.r1 = r1, r.c2 = c2, r.r2 = r2;
    r.ac1 = marks[0] == '$', r.ar1 = marks[1] == '$', r.ac2 = marks[2] == '$', r.ar2 = marks[3] == '$';
    return r;
  };
  // Each kind writes only its own parts, so the unused numbers can be zero. Columns 27 and 52 are
  // AA and AZ. The last case shows that text() does not check bounds: row 0 is written as it
  // stands.
  const std::pair<XlsxRef, const char*> cases[] = {
      {ref(XlsxRef::Cell, 1, 1, 0, 0, "...."), "A1"},
      {ref(XlsxRef::Cell, 16384, 1048576, 0, 0, "$$..", "'It''s'!"), "'It''s'!$XFD$1048576"},
      {ref(XlsxRef::Cell, 703, 10, 0, 0, ".$.."), "AAA$10"},
      {ref(XlsxRef::Area, 4, 2, 4, 20001, "$..$", "Tally!"), "Tally!$D2:D$20001"},
      {ref(XlsxRef::Rows, 0, 5, 0, 9, ".$.."), "$5:9"},
      {ref(XlsxRef::Rows, 0, 100, 0, 1000000, "...$"), "100:$1000000"},
      {ref(XlsxRef::Columns, 27, 0, 52, 0, "..$."), "AA:$AZ"},
      {ref(XlsxRef::Cell, 2, 0, 0, 0, "...."), "B0"},
  };
  for (const auto& [r, text] : cases) EXPECT_EQ(r.text(), QString::fromLatin1(text)) << text;
}

// The patch's number reader stands in for QString::toDouble: the same value to the last bit,
// and the same verdict, for what sheets store and for what they do not.
TEST(XlsxNumbers, ReadAsQStringReadsThem) {
  // The values are compared even when both readers report failure, so the number returned with a
  // failure must agree as well.
  auto expectSame = [](const QString& text) {
    bool okOurs = false, okQt = false;
    const double ours = xlsxNumber(text, &okOurs);
    const double qt = text.toDouble(&okQt);
    EXPECT_EQ(okOurs, okQt) << text.toStdString();
    // NaN is tested apart because its bits may differ. Elsewhere the bytes are compared, since -0
    // and 0 are equal to the == operator but not to the last bit.
    if (std::isnan(qt)) EXPECT_TRUE(std::isnan(ours)) << text.toStdString();
    else EXPECT_EQ(std::memcmp(&ours, &qt, sizeof qt), 0) << text.toStdString() << " " << ours << " " << qt;
  };
  // 9007199254740993 is 2^53 + 1, which no double holds, so it tests rounding. The longest entries
  // have more digits than a 64-bit integer can take.
  for (const char* t : {"0",
                        "-0",
                        "30",
                        "30.1",
                        "-12.5",
                        "007",
                        "0.1",
                        "0.30000000000000004",
                        "9007199254740993",
                        "123456789012345678901234567890",
                        "1234567890123456789012345678901.5",
                        "0.000000000000000000001",
                        "179769313486231570000000000000000",
                        "5.",
                        ".5",
                        "-.5",
                        "-",
                        "",
                        " 7 ",
                        "1e5",
                        "1E-3",
                        "1,000",
                        "inf",
                        "-inf",
                        "nan",
                        "0x10",
                        "+3",
                        "--1",
                        "1.2.3",
                        "1-2",
                        "12a",
                        "ï¼",
                        "3.14159265358979323846",
                        "2.5000000000000000000000000001"})
    expectSame(QString::fromUtf8(t));
  // Random plain decimals, up to 22 digits with the point anywhere.
  std::mt19937 gen(7);
  for (int i = 0; i < 5000; ++i) {
    QString t = gen() % 4 == 0 ? QStringLiteral("-") : QString();
    const int digits = 1 + static_cast<int>(gen() % 22);
    // A point drawn at 0 or at the full length is never written, so whole numbers occur among the
    // decimals.
    const int point = static_cast<int>(gen() % (digits + 1));
    for (int d = 0; d < digits; ++d) {
      if (d == point && d > 0) t += QLatin1Char('.');
      t += QChar(u'0' + static_cast<char16_t>(gen() % 10));
    }
    expectSame(t);
  }
}

}  // namespace
