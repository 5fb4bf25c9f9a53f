/*
 * Checks how free text in several languages finds its row in the screen table, and how that row, a
 * given tool or earlier messages lead to a tool name. Both match and byId give a pointer into the
 * table, so rows are compared by address and a miss is null. Around that core sit the yes or no
 * questions asked of a message, the well name reader, the clean-up of offered next steps and the
 * shared navigator key. A randomised test holds the matcher to a plain reference, and the last
 * test bounds its time on very long texts.
 */
#include "agent/bridge/app_screens.h"

#include "core/routing/navigator.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <random>
#include "support/processor_time.h"

TEST(AppScreens, TheTableAndItsTools) {
  const auto& rows = AppScreens::rows();
  // An ASSERT, because the indexes below reach 17 and a shorter table has to stop the test before
  // they read past its end.
  ASSERT_EQ(rows.size(), 23u);
  EXPECT_EQ(rows[13].id, "tallies");
  EXPECT_EQ(rows[13].next.size(), 5);
  // value() on a Qt container gives a default-built string when entry 3 is absent, so a shorter
  // list fails the comparison instead of reading out of range.
  EXPECT_EQ(rows[17].next.value(3), "Combine it with another saved tally");
  EXPECT_TRUE(rows[5].next.isEmpty());
  // Compared as an ordered list: a tool that moves, or is listed twice because two rows share it,
  // fails here as well.
  EXPECT_EQ(AppScreens::tools(),
            (QStringList{"manage_kill_sheet", "navigate_and_fill", "calculate_hole_volumes", "manage_trip_sheet",
                         "calculate_formula", "convert_units", "calculate_mud_pump", "manage_mud_tanks", "manage_tally",
                         "my_files", "create_custom_tab"}));
  // Ids are case-sensitive, and an unknown id gives null rather than a nearest row.
  EXPECT_FALSE(AppScreens::byId("Kill_Sheet"));
  EXPECT_EQ(AppScreens::byId("kill_sheet")->route, "/kill_sheet");
  // Every example finds its own row.
  for (const VessioScreen& r : rows)
    if (!r.example.isEmpty()) {
      // The first row whose trigger fits wins, so a broad trigger added to an early row can steal
      // the example of a later one and fail here.
      EXPECT_EQ(AppScreens::match(r.example), &r) << r.example.toStdString();
    }
}

TEST(AppScreens, RequestsFindTheirScreen) {
  EXPECT_EQ(AppScreens::match("open the BHA tally"), AppScreens::byId("tallies"));
  EXPECT_EQ(AppScreens::match("run 30 jts of casing"), AppScreens::byId("tallies"));
  EXPECT_EQ(AppScreens::match("افتح ورقة القتل"), AppScreens::byId("kill_sheet"));
  EXPECT_FALSE(AppScreens::match("how are you"));
  // A row without a tool passes to the given tool, then to earlier messages.
  EXPECT_EQ(AppScreens::match("change my units to metric"), AppScreens::byId("units"));
  // The units row matches but carries no tool, so the tool passed in is the answer.
  EXPECT_EQ(AppScreens::screenFor("change my units to metric", QString("manage_tally"), {}), "manage_tally");
  // With no tool given, the earlier messages are tried. The academy message leads to no tool, so
  // the trip sheet one decides.
  EXPECT_EQ(
      AppScreens::screenFor("change my units to metric", std::nullopt, {"start a trip sheet", "open the rig academy"}),
      "manage_trip_sheet");
  EXPECT_FALSE(AppScreens::screenFor("hello", std::nullopt, {"open the rig academy"}));
  // The message's own row has a tool here, and that beats the one passed in.
  EXPECT_EQ(AppScreens::screenFor("make me a kill sheet", QString("manage_tally"), {}), "manage_kill_sheet");
}

TEST(AppScreens, JobsFilesAndFollowUps) {
  EXPECT_TRUE(AppScreens::isScreenJob("make a casing tally sheet in excel"));
  EXPECT_FALSE(AppScreens::isScreenJob("make a casing tally sheet in excel", 2));
  EXPECT_TRUE(AppScreens::isScreenJob("put it on the screen"));
  // The word screen is not enough by itself: a shaker screen is equipment, not a page of the app.
  EXPECT_FALSE(AppScreens::isScreenJob("look at the shaker screen"));
  EXPECT_FALSE(AppScreens::isScreenJob("tell me a joke"));
  // Both texts name the kill sheet; asking for one to be made is a task, asking what it is is not.
  EXPECT_TRUE(AppScreens::isScreenTask("make me a kill sheet", 0));
  EXPECT_FALSE(AppScreens::isScreenTask("what is a kill sheet", 0));

  // The word sheet names a file when it stands alone, but not as the tail of kill sheet or data
  // sheet.
  EXPECT_FALSE(AppScreens::namesFile("open the kill sheet"));
  EXPECT_FALSE(AppScreens::namesFile("the data sheet"));
  EXPECT_TRUE(AppScreens::namesFile("make a sheet"));
  EXPECT_TRUE(AppScreens::namesFile("send the PDF"));
  EXPECT_TRUE(AppScreens::namesFile("أرسل ملف"));
  // Words beyond ASCII are found anywhere in the text, before or after English ones.
  for (const char* t : {"اكسيل", "the report in وورد please", "إكسل", "ملفات البئر"})
    EXPECT_TRUE(AppScreens::namesFile(QString::fromUtf8(t))) << t;
  EXPECT_TRUE(AppScreens::mentionsScreen(QString::fromUtf8("ضعها في التطبيق")));
  EXPECT_TRUE(AppScreens::mentionsScreen(QString::fromUtf8("على الشاشة")));
  // The same Arabic words count on the line above; the sand screen added at the end takes the
  // mention away.
  EXPECT_FALSE(AppScreens::mentionsScreen(QString::fromUtf8("على الشاشة sand screen")));
  EXPECT_FALSE(AppScreens::isScreenJob(QString::fromUtf8("املأ الشاشة من ملف"), 1));

  // The opening is 7 characters, and 7 + 153 = 160 is the longest text still taken as a follow-up.
  // One more character is refused.
  const QString filler = "add it " + QString(153, 'x');
  ASSERT_EQ(filler.size(), 160);
  EXPECT_TRUE(AppScreens::followsScreen(filler));
  EXPECT_FALSE(AppScreens::followsScreen(filler + 'x'));
  EXPECT_FALSE(AppScreens::followsScreen("  "));
  // It contains the words fill it, yet a request for an explanation does not carry on the screen
  // work.
  EXPECT_FALSE(AppScreens::followsScreen("explain how to fill it"));
  EXPECT_FALSE(AppScreens::followsScreen("add it to the pdf"));
  EXPECT_TRUE(AppScreens::followsScreen("عدل العدد"));
}

TEST(AppScreens, WellNames) {
  EXPECT_EQ(AppScreens::wellNameIn("for the well Alpha-7 at 9000 ft"), "Alpha-7");
  // A number followed by a unit is a depth, so no name is found; the bare 12 in the next check is
  // accepted as a name.
  EXPECT_FALSE(AppScreens::wellNameIn("for the well 3000 ft deep"));
  EXPECT_EQ(AppScreens::wellNameIn("for the well 12 please"), "12");
  // An article where the name should stand gives no name at all, neither the article nor the A-3
  // after it.
  EXPECT_FALSE(AppScreens::wellNameIn("well name is the A-3"));
}

TEST(AppScreens, NextStepsAfterATallyOfferNoWellRecords) {
  const QString reply = "Done.\n\n\n<next>Open the well records</next>\n\n\n<next>Export it as PDF</next>\n\n";
  // For another tool the reply comes back unchanged, with its extra blank lines and trailing
  // breaks.
  EXPECT_EQ(AppScreens::dropUnavailableNext(reply, "calculate_hole_volumes"), reply);
  // Taking the well records step out leaves 3 + 3 line breaks in a row; they shrink to two, and
  // the two at the end go.
  EXPECT_EQ(AppScreens::dropUnavailableNext(reply, "manage_tally"), "Done.\n\n<next>Export it as PDF</next>");
}

TEST(AppScreens, TheNavigatorKeyFollowsTheRootNavigator) {
  EXPECT_EQ(&agentNavigatorKey(), &agentNavigatorKey());
  {
    // The inner block ends the navigator's life while the shared key lives on, so the last check
    // sees what the key holds afterwards.
    Navigator nav;
    agentNavigatorKey().attach(&nav);
    EXPECT_EQ(agentNavigatorKey().navigator(), &nav);
  }
  EXPECT_EQ(agentNavigatorKey().navigator(), nullptr);  // never a dangling navigator
}

// The matcher looks up the plain foreign words apart and runs the rest over a shortened
// copy; whatever the text, it must answer as each row's own pattern over the text would.
TEST(AppScreens, MatchAgreesWithEachRowsPattern) {
  // Compiled once, in table order, as the order settles ties. Rows with an empty trigger are left
  // out because an empty pattern matches every text and would hide the rows after it.
  std::vector<std::pair<const VessioScreen*, QRegularExpression>> patterns;
  for (const VessioScreen& r : AppScreens::rows())
    if (!r.trigger.isEmpty()) patterns.emplace_back(&r, QRegularExpression(r.trigger));
  auto reference = [&](const QString& text) -> const VessioScreen* {
    // The patterns get no case option, so the text is lowered first; pieces such as Kill Sheet
    // depend on it.
    const QString lower = text.toLower();
    for (const auto& [row, re] : patterns)
      if (re.match(lower).hasMatch()) return row;
    return nullptr;
  };
  // clang-format off
  const QStringList pieces{QString::fromUtf16(u"ورقة القتل"), QString::fromUtf16(u"غير الوحدات"),
                           QString::fromUtf16(u"غيّر الوحدات"), QString::fromUtf16(u"غ ير"), QString::fromUtf16(u"تالى"),
                           QString::fromUtf16(u"ملفاتي"), QString::fromUtf16(u"ملف"), QString::fromUtf16(u"单位设置"),
                           QString::fromUtf16(u"更改"), QString::fromUtf16(u"сменить единицы"), QString::fromUtf16(u"единицы"),
                           QString::fromUtf16(u"changer les unités"), QString::fromUtf16(u"changer unités"),
                           QString::fromUtf16(u"changer les unites"), QString::fromUtf16(u"convert 12 °f to c"),
                           QString::fromUtf16(u"convert 12 ×f to c"), QString::fromUtf16(u"😀"), QString::fromUtf16(u"١٢"),
                           "30 jts", "3 joints", "bha", "bhas", "Kill Sheet", "mud pump", "tank volume", "rig academy",
                           "academy", "zephyl", "custom tab", "set my units", "unit conver", "hole volume", "trip",
                           "sheet", "in", "to", " ", "\n", "x", "9", "é", QString::fromUtf16(u"ّ"), "casing run",
                           "running the liner", "drill string", "string builder", "pump output", "datasheets",
                           "pipe spec", "formula screen", "unit settings", "metric units", "switch units", "set the",
                           "convert 5 psi to bar", "12jts", "joint of dp", "bottomhole assembl", "tubular data", "kill",
                           "sheets", "tallies", "tally", "volumes", "annular", "mud tanks", "combined tall"};
  // clang-format on
  std::mt19937 random(57);
  // The seed is fixed and the standard defines this generator's output, so each run builds the
  // same 6000 texts and a failure can be repeated.
  for (int n = 0; n < 6000; ++n) {
    QString text;
    const int parts = 1 + int(random() % 6);
    for (int i = 0; i < parts; ++i) {
      text += pieces[int(random() % pieces.size())];
      // A space follows about one piece in three. The others are glued together, as in bhax, which
      // tests the word edges of the patterns.
      if (random() % 3 == 0) text += u' ';
    }
    // ASSERT stops at the first text on which the two disagree and prints it.
    ASSERT_EQ(AppScreens::match(text), reference(text)) << text.toStdString();
  }
  // Agreement would also hold if both sides missed a text, so these lines pin the row itself.
  EXPECT_EQ(AppScreens::match(QString::fromUtf16(u"غيّر الوحدات")), AppScreens::byId("units"));
  EXPECT_EQ(AppScreens::match(QString::fromUtf16(u"please changer les unités")), AppScreens::byId("units"));
  EXPECT_EQ(AppScreens::match(QString::fromUtf16(u"convert 40 °f into c")), AppScreens::byId("unit_converter"));
  // The emoji takes two UTF-16 units in a QString, so the word after it starts at index 3, not 2.
  EXPECT_EQ(AppScreens::match(QString::fromUtf16(u"😀 تالي")), AppScreens::byId("tallies"));
}

TEST(AppScreens, HugeTextsStayFast) {
  // Each text is about a million UTF-16 units long: 4 x 250000, 12 x 90000, 9 x 100000 and 7 x
  // 150000. Code that rescans the rest of the text from each repeat would take quadratic time.
  for (const QString& text : {QString("1 1 ").repeated(250000), QString::fromUtf16(u"٥٫٥ 😀 تالي ").repeated(90000),
                              QString("convert 1").repeated(100000), QString("in the ").repeated(150000)}) {
    // A new timer for each text: the three calls share one bound, the texts do not. The results
    // are ignored, only the time counts.
    testsupport::CpuTimer t;
    t.start();
    AppScreens::match(text);
    AppScreens::isScreenJob(text, 1);
    AppScreens::wellNameIn(text);
    EXPECT_LT(t.elapsed(), 2000);
  }
}
