/*
 * Checks the path of a figure between the text a user types, the text stored in the base unit and
 * the text shown again on screens and in reports. UnitFormat turns numbers into text, UnitText
 * reads marks and converts, UnitRound rounds in the user's own steps, and UnitTextController ties
 * these to an editable field. The fixture holds the chosen units that the conversions read, so a
 * test picks a unit or system before it calls them. Entries that cannot be converted must survive
 * as typed and read as no number. The last test covers text direction, where a figure and its mark
 * have to stay together.
 */
#include "core/units/unit_text.h"
#include "core/utils/size_text.h"
#include "fakes/units_fixture.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QTextLayout>
#include <functional>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

using UnitTextTest = UnitsFixture;
const AppUnit& U(const char* id) { return UnitTable::byId(QString::fromLatin1(id)); }

TEST(UnitFormat, FixedCutAndTrim) {
  // The double nearest to 1.005 lies slightly below it, so plain rounding would give 1.00; fixed
  // still rounds it up as a reader expects.
  EXPECT_EQ(UnitFormat::fixed(2, 1.005), "1.01");
  EXPECT_EQ(UnitFormat::cut(2, 1.005), "1.00");
  // A result that comes out as zero loses its minus sign, here and in fixed below.
  EXPECT_EQ(UnitFormat::cut(2, -0.004), "0.00");
  // cut drops digits toward zero; a floor would have given -1.24.
  EXPECT_EQ(UnitFormat::cut(2, -1.239), "-1.23");
  EXPECT_EQ(UnitFormat::cut(2, 0.29), "0.29");  // 28.999999999999996 + 0.000001 floors to 29
  EXPECT_EQ(UnitFormat::cut(0, std::numeric_limits<double>::quiet_NaN()), "NaN");
  EXPECT_EQ(UnitFormat::cut(1, -std::numeric_limits<double>::infinity()), "-Infinity");
  // Huge finite values stay finite texts (scaling them for the cut would overflow).
  EXPECT_EQ(UnitFormat::cut(2, -1e306), QString::number(-1e306, 'f', 2));
  EXPECT_EQ(UnitFormat::cut(6, std::numeric_limits<double>::max()).left(4), "1797");
  // 2^53 + 1 has no double of its own, so the literal already holds the even neighbour ending in
  // 992 before cut sees it.
  EXPECT_EQ(UnitFormat::cut(3, 9007199254740993.0), "9007199254740992.000");
  EXPECT_EQ(UnitFormat::fixed(1, -0.04), "0.0");
  EXPECT_EQ(UnitFormat::fixed(0, -0.4), "0");
  EXPECT_EQ(UnitFormat::fixed(1, -2.25), "-2.3");
  EXPECT_EQ(UnitFormat::trimZeros("12.500"), "12.5");
  EXPECT_EQ(UnitFormat::trimZeros("12.000"), "12");
  // Zeros are trimmed only behind a decimal point, otherwise 1200 would shrink to 12.
  EXPECT_EQ(UnitFormat::trimZeros("1200"), "1200");
  EXPECT_EQ(UnitFormat::trimZeros("3."), "3.");
}

TEST(UnitFormat, FieldAndStoredTexts) {
  EXPECT_EQ(UnitFormat::fieldText(0.5), "0.5");
  EXPECT_EQ(UnitFormat::fieldText(0.123456789), "0.12345679");  // 8 decimals
  // 9 decimals after the 1e-9 nudge, whose weight shows at these places
  EXPECT_EQ(UnitFormat::fieldText(0.0123456789), "0.01234568");
  // 0.000123456789 + 0.000000001 = 0.000123457789, which is 0.0001234578 to ten decimals; without
  // the nudge the text would end in 4568.
  EXPECT_EQ(UnitFormat::fieldText(0.000123456789), "0.0001234578");  // capped at 10
  EXPECT_EQ(UnitFormat::fieldText(1234.56789012), "1234.56789");
  EXPECT_EQ(UnitFormat::fieldText(std::nan("")), "");
  // Stored text has ten decimals before its zeros are trimmed, so a value this small becomes a
  // plain 0 without a sign.
  EXPECT_EQ(UnitFormat::storedText(-0.00000000001), "0");
  EXPECT_EQ(UnitFormat::storedText(std::nan("")), "");
  EXPECT_EQ(UnitFormat::storedText(12.518106678), "12.518106678");
  EXPECT_EQ(UnitFormat::storedText(5000), "5000");
}

// n is the number of decimals wanted in the base unit and d the number that keeps similar
// precision in the listed unit. One klb is 1000 lb, so whole pounds need three decimals in klb;
// one psi is about 6.9 kPa, so two decimals of psi need none in kPa.
TEST(UnitFormat, DecimalsPerUnit) {
  struct Case {
    const char* id;
    int n;
    int d;
  };
  const Case cases[] = {{"ft", 2, 2},      {"m", 2, 2},     {"mm", 3, 1},       {"bar", 0, 1},     {"kpa", 2, 0},
                        {"mpa", 0, 2},     {"kg_l", 1, 2},  {"kg_m3", 2, 0},    {"pcf", 1, 1},     {"bar_m", 3, 4},
                        {"kpa_m", 3, 2},   {"mpa_m", 3, 5}, {"kg_cm2_m", 3, 4}, {"gal_stk", 4, 2}, {"gal_stk", 1, 0},
                        {"bbl_min", 1, 3}, {"l_min", 1, 0}, {"m3_min", 0, 2},   {"l_s", 0, 1},     {"klb", 0, 3},
                        {"kg", 1, 1},      {"t", 0, 3},     {"kn", 0, 2},       {"dan", 0, 0},     {"n_m", 0, 0},
                        {"kn_m", 0, 3},    {"dan_m", 0, 1}, {"degC", 1, 1},     {"m3", 2, 3},      {"l", 2, 0}};
  for (const Case& c : cases) EXPECT_EQ(UnitFormat::decimalsFor(U(c.id), c.n), c.d) << c.id << " n=" << c.n;
}

TEST_F(UnitTextTest, ApiUsersSeeWhatTheyTyped) {
  // With API units an unmarked entry is not reformatted: the comma and the trailing zero come back
  // as typed. A mark makes the text go through reading, which strips the mark.
  EXPECT_EQ(UnitText::toStored(QStringLiteral("12,5"), UnitKind::mudWeight), "12,5");
  EXPECT_EQ(UnitText::toStored(QStringLiteral("12.50"), UnitKind::mudWeight), "12.50");
  EXPECT_EQ(UnitText::toShown(QStringLiteral("12.50"), UnitKind::mudWeight), "12.50");
  EXPECT_EQ(UnitText::toStored(QStringLiteral("12.5 ppg"), UnitKind::mudWeight), "12.5");
  EXPECT_EQ(UnitText::api(QStringLiteral("psi"), 0, 5000), "5000 psi");
  EXPECT_EQ(UnitText::value(UnitKind::pressure, 1, 5000.06), "5000.1");
  EXPECT_EQ(UnitText::volume(12.345), "12.35 bbl");  // rounded, halves away from zero
  EXPECT_EQ(UnitText::label(QStringLiteral("Depth"), UnitKind::length), "Depth (ft)");
  EXPECT_EQ(UnitText::relabel(QStringLiteral("Depth (ft)"), UnitKind::length), "Depth (ft)");
  EXPECT_EQ(UnitText::report(QStringLiteral("9.625"), QStringLiteral("in")),
            std::make_pair(QStringLiteral("in"), QStringLiteral("9.625")));
  EXPECT_EQ(UnitRound::floor(UnitKind::pressure, 0, 5000.6), 5000);
  // Mud weight is rounded up in steps of 0.1 ppg, so 12.01 becomes 12.1.
  EXPECT_DOUBLE_EQ(UnitRound::ceil(12.01), 12.1);
}

TEST_F(UnitTextTest, DecimalCommaWithMark) {
  // Without a mark the comma is kept for API users; with one the number is read and written again,
  // so it gets a point.
  EXPECT_EQ(UnitText::toStored(QStringLiteral("12,5 ppg"), UnitKind::mudWeight), "12.5");
}

TEST_F(UnitTextTest, KgPerLitreStoresPpg) {
  pick("kg_l");
  // 1.5 × 8.34540445201933 = 12.518106678 to ten decimals, and the next line must lead back to the
  // same 1.5.
  EXPECT_EQ(UnitText::toStored(QStringLiteral("1.5"), UnitKind::mudWeight), "12.518106678");
  EXPECT_EQ(UnitText::toShown(QStringLiteral("12.518106678"), UnitKind::mudWeight), "1.5");
  EXPECT_EQ(UnitText::toStored(QStringLiteral("10 ppg"), UnitKind::mudWeight), "10");  // a mark overrides the unit
}

TEST_F(UnitTextTest, MillimetreUsersAndInchMarks) {
  pick("mm");
  // The mark wins over the picked millimetres, so the number is stored as inches without
  // conversion.
  EXPECT_EQ(UnitText::toStored(QStringLiteral("13 3/8 in"), UnitKind::size), "13.375");
  // The same text without a mark is taken as millimetres: 13.375 ÷ 25.4 = 0.5265748031.
  EXPECT_EQ(UnitText::toStored(QStringLiteral("13 3/8"), UnitKind::size), "0.5265748031");
  // Fraction signs belong to the number and typographic inch marks name inches, so none of
  // these is read as millimetres.
  for (const char* t : {"4\u00bd in", "4 \u00bd\"", "4\u00bd\u201d", "4 1/2\u2033", "\u00bd in"}) {
    const QString typed = QString::fromUtf8(t);
    // Entries that start with the fraction sign have no whole part and mean 0.5; the others are
    // spellings of 4.5.
    const QString want = typed.startsWith(QChar(0x00BD)) ? QStringLiteral("0.5") : QStringLiteral("4.5");
    EXPECT_EQ(UnitText::toStored(typed, UnitKind::size), want) << t;
    EXPECT_EQ(UnitText::readStored(typed, UnitKind::size), want.toDouble()) << t;
  }
  EXPECT_EQ(UnitText::toStored(QString::fromUtf8("4\u00bd"), UnitKind::size), "0.1771653543");
  // A typographic inch mark names a size unit, so it is foreign to a pressure and the entry gives
  // no number.
  EXPECT_FALSE(UnitText::readStored(QString::fromUtf8("10\u201d"), UnitKind::pressure));
}

TEST_F(UnitTextTest, BeyondTheRangeOfADoubleStaysAsTypedAndUnreadable) {
  // Typed in the user's unit, marked, or too large once converted: no finite stored value.
  struct Case {
    const char* system;
    const char* text;
    UnitKind kind;
    const char* stored;
  };
  const Case cases[] = {{"metric_bar", "1e400", UnitKind::length, "1e400"},
                        {"api", "1e400", UnitKind::length, "1e400"},
                        {"api", "1e308 m", UnitKind::length, "1e308 m"},
                        {"metric_bar", "1e999 psi", UnitKind::pressure, "1e999 psi"},
                        // finite in metres, beyond the range in feet: the mark keeps it from reading as feet
                        {"metric_bar", "1e308", UnitKind::length, "1e308 m"}};
  for (const Case& c : cases) {
    useSystem(c.system);
    const QString text = QString::fromLatin1(c.text);
    EXPECT_EQ(UnitText::toStored(text, c.kind), QString::fromLatin1(c.stored)) << c.system << " " << c.text;
    // What toStored returns must stay unreadable when it is read back. "1e308" typed in metres
    // shows why the mark is added: the bare text would later pass as a finite number of feet.
    EXPECT_FALSE(UnitText::readStored(UnitText::toStored(text, c.kind), c.kind)) << c.system << " " << c.text;
    UnitTextController field(c.kind);
    field.setText(text);
    // The field keeps the user's own text even where the stored text gained a mark.
    EXPECT_EQ(field.text(), text);
    EXPECT_TRUE(field.isUnreadable()) << c.system << " " << c.text;
  }
  useSystem("metric_bar");
  UnitTextController tiny(UnitKind::length);
  tiny.setText(QStringLiteral("1e-400"));  // below the range: a depth of 0, not an error
  EXPECT_FALSE(tiny.isUnreadable());
  EXPECT_EQ(tiny.stored(), "0");
}

TEST_F(UnitTextTest, MarkOfAnotherKindIsUnreadableEverywhere) {
  // Kept as typed like any bad entry, and never read as a number in the user's unit.
  struct Case {
    const char* system;
    const char* text;
    UnitKind kind;
  };
  // Size and length are separate kinds although both measure distance, so "10 ft" is foreign to a
  // size and "8 in" is foreign to a length.
  const Case cases[] = {{"api", "10 psi", UnitKind::length},         {"metric_bar", "10 psi", UnitKind::length},
                        {"api", "10 m", UnitKind::pressure},         {"metric_bar", "10 m", UnitKind::pressure},
                        {"metric_bar", "10 ft", UnitKind::size},     {"metric_bar", "8 in", UnitKind::length},
                        {"metric_bar", "1.2 sg", UnitKind::pressure}};
  for (const Case& c : cases) {
    useSystem(c.system);
    const QString text = QString::fromLatin1(c.text);
    EXPECT_TRUE(UnitText::hasForeignMark(text, c.kind)) << c.text;
    EXPECT_FALSE(UnitText::readMarked(text, c.kind)) << c.text;
    // A foreign mark leaves the text alone on the way in and on the way out. Dropping the mark
    // would turn 10 psi into a depth of 10.
    EXPECT_EQ(UnitText::toStored(text, c.kind), text) << c.system << " " << c.text;
    EXPECT_FALSE(UnitText::readStored(text, c.kind)) << c.text;
    EXPECT_EQ(UnitText::toShown(text, c.kind), text) << c.text;
    UnitTextController field(c.kind);
    field.setText(text);
    EXPECT_TRUE(field.isUnreadable()) << c.text;
  }
  useSystem("metric_bar");
  // The report still names the user's pressure unit, bar, beside the entry it could not convert.
  EXPECT_EQ(UnitText::report(QStringLiteral("10 m"), QStringLiteral("psi")),
            std::make_pair(QStringLiteral("bar"), QStringLiteral("10 m")));
}

TEST_F(UnitTextTest, MarkOfTheOwnKindConverts) {
  useSystem("metric_bar");
  EXPECT_EQ(UnitText::toStored(QStringLiteral("10 m"), UnitKind::length), "32.8083989501");
  // psi is the base unit of pressure, so the number passes unchanged although the user works in
  // bar.
  EXPECT_EQ(UnitText::toStored(QStringLiteral("100 psi"), UnitKind::pressure), "100");
  EXPECT_EQ(UnitText::toStored(QStringLiteral("1 bar"), UnitKind::pressure), "14.503773773");
  // readStored gives the full double while toStored rounds to ten decimals, hence the exact
  // comparison with the product.
  EXPECT_EQ(*UnitText::readStored(QStringLiteral("10 m"), UnitKind::length), 10 * 3.280839895013123);
  // readMarked ignores outer spaces and returns the unit with the number as typed; 3000 is not yet
  // converted to metres.
  const auto marked = UnitText::readMarked(QStringLiteral("  3000 ft "), UnitKind::length);
  ASSERT_TRUE(marked);
  EXPECT_EQ(marked->first.id, "ft");
  EXPECT_EQ(marked->second, 3000);
}

TEST_F(UnitTextTest, MarksThatNameNoUnitKeepTheirRule) {
  EXPECT_FALSE(UnitText::readMarked(QStringLiteral("30 spm"), UnitKind::flowRate));
  // A foreign mark has to name a unit of another kind. spm and rpm name no unit at all, so they
  // are not foreign, but they are not convertible either.
  EXPECT_FALSE(UnitText::hasForeignMark(QStringLiteral("30 spm"), UnitKind::flowRate));
  EXPECT_FALSE(UnitText::hasForeignMark(QStringLiteral("120 rpm"), UnitKind::torque));
  EXPECT_EQ(UnitText::toStored(QStringLiteral("30 spm"), UnitKind::flowRate), "30 spm");
  EXPECT_FALSE(UnitText::readMarked(QStringLiteral("psi"), UnitKind::pressure));  // no number before it
}

TEST_F(UnitTextTest, ShowingInTheUsersUnits) {
  pick("bar");
  // 5000 ÷ 14.503774 = 344.738; zero decimals in psi become one in bar, which gives 344.7.
  EXPECT_EQ(UnitText::api(QStringLiteral("psi"), 0, 5000), "344.7 bar");
  EXPECT_EQ(UnitText::apiSymbol(QStringLiteral("psi")), "bar");
  EXPECT_EQ(UnitText::apiSymbol(QStringLiteral("ft")), "ft");
  EXPECT_EQ(UnitText::apiSymbol(QStringLiteral("°F")), QString::fromUtf8("°F"));
  pick("m3");
  EXPECT_EQ(UnitText::volume(12.345), QString::fromUtf8("1.963 m³"));  // 1.96268 rounded
  pick("m");
  EXPECT_EQ(UnitText::relabel(QStringLiteral("Depth (ft)"), UnitKind::length), "Depth (m)");
  EXPECT_EQ(UnitText::relabel(QStringLiteral("Depth ( ft )  "), UnitKind::length), "Depth (m)");
  // The bracket is replaced only when it holds the API unit of the kind asked for, and ft is not
  // the one for pressure.
  EXPECT_EQ(UnitText::relabel(QStringLiteral("Depth (ft)"), UnitKind::pressure), "Depth (ft)");
  // relabelAny takes the kind from the bracket itself and keeps the words after the unit, so MD
  // survives.
  EXPECT_EQ(UnitText::relabelAny(QStringLiteral("Bit depth (ft MD)")), "Bit depth (m MD)");
  EXPECT_EQ(UnitText::relabelAny(QStringLiteral("Casing (psi)")), "Casing (bar)");
  EXPECT_EQ(UnitText::relabelAny(QStringLiteral("Pump (spm)")), "Pump (spm)");
  EXPECT_EQ(UnitText::apiUnitOf(QStringLiteral("Shoe ( ft ) ")), QStringLiteral("ft"));
  EXPECT_FALSE(UnitText::apiUnitOf(QStringLiteral("Shoe (m)")));
  // The formatter's exclamation mark does not reach the result: once the user works in metres, its
  // text is not used and 1000 ft reads 304.8.
  EXPECT_EQ(UnitText::apiNumber([](double v) { return QString::number(v) + "!"; }, 1000), "304.8");
  EXPECT_EQ(UnitText::value(UnitKind::length, 2, 1000), "304.80");
}

TEST_F(UnitTextTest, ReportsFollowTypedPrecision) {
  pick("mm");
  // The unit half of the pair is empty because a size carries both of its marks in the text: 9.625
  // in is 9 5/8" and 244.475 mm, shown as 244.5.
  EXPECT_EQ(UnitText::report(QStringLiteral("9.625"), QStringLiteral("in")),
            std::make_pair(QString(), QStringLiteral("9 5/8\" (244.5 mm)")));
  EXPECT_EQ(UnitText::reportText(QStringLiteral("9.625"), QStringLiteral("in")), "9 5/8\" (244.5 mm)");
  // A size of zero, like a missing one further down, adds no millimetres, so the name stands
  // alone.
  EXPECT_EQ(UnitText::sizeName(QStringLiteral("5\""), 0), "5\"");
  // A size too large to count in sixteenths is written in decimals, not cast to a whole number.
  EXPECT_TRUE(UnitText::report(QStringLiteral("1e300"), QStringLiteral("in")).second.startsWith("1000000000"));
  EXPECT_EQ(UnitText::report(QStringLiteral("1e999"), QStringLiteral("in")),
            std::make_pair(QStringLiteral("mm"), QStringLiteral("1e999")));
  EXPECT_EQ(UnitText::sizeName(QStringLiteral("5\""), std::nullopt), "5\"");
  pick("sg");
  // 10.25 ÷ 8.345404 = 1.22822; two typed decimals give three in SG, one more than in ppg. The
  // next entry has eight typed decimals and is held to six.
  EXPECT_EQ(UnitText::report(QStringLiteral("10.25"), QStringLiteral("ppg")),
            std::make_pair(QStringLiteral("SG"), QStringLiteral("1.228")));
  EXPECT_EQ(UnitText::report(QStringLiteral("10.12345678"), QStringLiteral("ppg")).second, "1.213058");
  EXPECT_EQ(UnitText::report(QStringLiteral("heavy"), QStringLiteral("ppg")),
            std::make_pair(QStringLiteral("SG"), QStringLiteral("heavy")));
  EXPECT_EQ(UnitText::report(QStringLiteral("3"), QStringLiteral("rpm")),
            std::make_pair(QStringLiteral("rpm"), QStringLiteral("3")));
}

TEST_F(UnitTextTest, InMessageReplacesOnlyTheFirstExactOccurrence) {
  pick("bar");
  // 500 psi is 34.47 bar, shown as 34.5. The later "500 psi" stays, so a caller with several
  // figures has to replace them one by one.
  EXPECT_EQ(
      UnitText::inMessage(QStringLiteral("SICP 500 psi, then 500 psi"), QStringLiteral("500"), QStringLiteral("psi")),
      "SICP 34.5 bar, then 500 psi");
  // The match needs the number, one space and the unit; "500psi" lacks the space and is left as it
  // is.
  EXPECT_EQ(UnitText::inMessage(QStringLiteral("SICP 500psi"), QStringLiteral("500"), QStringLiteral("psi")),
            "SICP 500psi");
  EXPECT_EQ(UnitText::inMessage(QStringLiteral("TD 500 ft"), QStringLiteral("500"), QStringLiteral("ft")), "TD 500 ft");
}

TEST_F(UnitTextTest, RoundingInTheUsersSteps) {
  pick("kg_l");
  // 12.01 ppg is about 1.4391 kg/l, goes up to 1.44 in steps of 0.01 and comes back as 1.44 ×
  // 8.345404 = 12.01738 ppg. The result is in the base unit, though the step is the user's.
  EXPECT_DOUBLE_EQ(UnitRound::ceil(12.01), 12.017382410907835);
  pick("bar");
  // 5000.6 psi is about 344.78 bar, goes down to 344.7 and returns as 4999.45 psi.
  EXPECT_DOUBLE_EQ(UnitRound::floor(UnitKind::pressure, 0, 5000.6), 4999.450819560312);
  // snap removes floating-point dust near a whole number, which would otherwise push a ceil one
  // step too far; 2.9999 is too far away to be dust.
  EXPECT_EQ(UnitRound::snap(3.0000000000000004), 3);
  EXPECT_EQ(UnitRound::snap(2.9999), 2.9999);
  EXPECT_EQ(UnitRound::snap(-0.0000000001), 0);
  EXPECT_EQ(UnitRound::pow10(3), 1000);
  EXPECT_EQ(UnitRound::pow10(0), 1);
}

TEST_F(UnitTextTest, ControllerShowsInTheUsersUnitAndStoresBase) {
  pick("kg_l");
  // The constructor takes stored text in ppg and shows it in the picked unit.
  UnitTextController field(UnitKind::mudWeight, QStringLiteral("12.518106678"));
  EXPECT_EQ(field.text(), "1.5");
  QSignalSpy spy(&field, &UnitTextController::textChanged);
  field.setText(QStringLiteral("1.2"));
  EXPECT_EQ(field.stored(), UnitFormat::storedText(1.2 * 8.34540445201933));
  EXPECT_FALSE(field.isUnreadable());
  field.setStored(QStringLiteral("10"));
  // 10 ÷ 8.345404 = 1.198264, so setStored converts for display while setText takes the text as it
  // is.
  EXPECT_EQ(field.text(), "1.198264");
  // One signal for setText and one for setStored; a second signal per change would show up here.
  EXPECT_EQ(spy.count(), 2);
  field.setText(QString());
  // An empty field counts as not filled in, which is different from text that holds no number.
  EXPECT_FALSE(field.isUnreadable());
  field.setText(QStringLiteral("heavy"));
  EXPECT_TRUE(field.isUnreadable());
  UnitTextController empty(UnitKind::length);
  EXPECT_EQ(empty.text(), "");
}

// Where the cursor before `at` stands in `text` laid out in a right-to-left paragraph.
qreal xBefore(const QString& text, qsizetype at) {
  QTextLayout layout(text);
  QTextOption option;
  option.setTextDirection(Qt::RightToLeft);
  layout.setTextOption(option);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  // Wide enough to keep the test texts on one line. Only one line is created, so a wrapped
  // character would have no place on it.
  line.setLineWidth(2000);
  layout.endLayout();
  return line.cursorToX(static_cast<int>(at));
}

// Every text that joins a figure with its unit mark is one left-to-right run in Arabic, so
// in an Arabic line the inch mark follows the number ("9.625"", never `"9.625`), and is the
// very text it always was in English: screens, reports and PDFs read the same there.
TEST_F(UnitTextTest, FiguresAreOneLeftToRightRunOnlyInARightToLeftInterface) {
  pick("mm");
  // The texts are built by functions, not held as strings, because each one has to be made again
  // after the layout direction changes.
  const struct {
    const char* what;
    std::function<QString()> make;
    const char* english;
  } cases[] = {
      {"api", [] { return UnitText::api("bbl", 1, 12.25); }, "12.3 bbl"},
      {"volume", [] { return UnitText::volume(201.739); }, "201.74 bbl"},
      {"sizeName", [] { return UnitText::sizeName(SizeText::inches(9.625), 9.625); }, "9 5/8\" (244.5 mm)"},
      {"reportText", [] { return UnitText::reportText("5", "in"); }, "5\" (127.0 mm)"},
      {"figure", [] { return UnitText::figure("9.625\"", {}); }, "9.625\""},
      {"named", [] { return UnitText::named("MP 1", UnitText::api("bbl/stk", 4, 0.0831)); }, "MP 1 (0.0831 bbl/stk)"},
  };
  // The direction belongs to the whole application, so it is saved here and put back at the end;
  // later tests would otherwise run right to left.
  const Qt::LayoutDirection before = QGuiApplication::layoutDirection();
  for (const auto& c : cases) {
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    EXPECT_EQ(c.make(), QString::fromUtf8(c.english)) << c.what;
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    const QString rtl = c.make();
    QString bare = rtl;
    // Removes the Unicode isolate characters: U+2066 and U+2068 open a run, U+2069 closes it. What
    // is left must be the English text.
    bare.remove(QChar(0x2066)).remove(QChar(0x2068)).remove(QChar(0x2069));
    EXPECT_EQ(bare, QString::fromUtf8(c.english)) << c.what;
    EXPECT_NE(rtl, bare) << c.what << ": no isolate in a right-to-left interface";
    // Twice through the rule is still the same run.
    EXPECT_EQ(c.what == std::string("named") ? SizeText::own(rtl) : SizeText::figure(rtl), rtl) << c.what;
  }
  // Drawn in an Arabic line, the run reads left to right: the cursor after its first
  // character stands left of the one before its last.
  const QString arabic = QString::fromUtf8("\u0627\u0644\u0642\u0637\u0631 ");
  const QString inch = arabic + SizeText::figure(QStringLiteral("9.625\""));
  // Positions are searched in the finished text because the isolates and the Arabic word shift
  // them.
  const qsizetype nine = inch.indexOf(u'9'), mark = inch.indexOf(u'"');
  EXPECT_LT(xBefore(inch, nine + 1), xBefore(inch, mark));
  const QString pump = arabic + UnitText::named("MP 1", "0.0831 bbl/stk");
  EXPECT_LT(xBefore(pump, pump.indexOf(u'M') + 1), xBefore(pump, pump.indexOf(u'(')));
  // The fault itself: without the rule the mark stands before the number.
  const QString plain = arabic + QStringLiteral("9.625\"");
  // The reversed comparison shows that the measurement can tell the two orders apart, which gives
  // the checks above their meaning.
  EXPECT_GT(xBefore(plain, plain.indexOf(u'9') + 1), xBefore(plain, plain.indexOf(u'"')));
  QGuiApplication::setLayoutDirection(before);
}

}  // namespace
