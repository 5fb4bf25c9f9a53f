#include "agent/checks/request_check.h"
#include "agent/bridge/app_screens.h"

#include "core/utils/json.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <algorithm>
#include "support/processor_time.h"

TEST(RequestCheck, FilesAskedFor) {
  struct Case {
    const char* request;
    int files;
  } cases[] = {
      {"make me two excel files for these tallies", 2},
      {"give me 9 files", 5},
      {"create 0 files", 1},
      {"send me the tally and the pdf", 1},
      {"send me the tally, send me the pdf", 2},
      {"make another sheet", 2},
      {"what is a kick?", 0},
      {"make me a kill sheet", 0},  // a job on the app screen
      {"اعمل ملف اكسل للتالي", 1},
      {"send both files", 2},
  };
  for (const Case& c : cases) EXPECT_EQ(expectedFiles(QString::fromUtf8(c.request)), c.files) << c.request;
}

TEST(RequestCheck, NudgesSayWhatIsMissing) {
  EXPECT_TRUE(deliveryNudge(1, 0).contains("asked for 1 file and none has been delivered"));
  EXPECT_TRUE(deliveryNudge(3, 1).contains("asked for 3 files and only 1 has been delivered"));
  EXPECT_TRUE(screenNudge("manage_tally").contains("Do it now with manage_tally in ONE call"));
  EXPECT_TRUE(screenNudge("manage_tally").contains("kind \"string\" with parts"));
}

TEST(RequestCheck, JointCountsAndWhatTheScreenMade) {
  EXPECT_EQ(RequestCheck::jointCounts({"run 120 joints of 5\" drill pipe", "130 joints dp"}),
            (RequestCheck::JointCounts{{"drillPipe", 130}}));
  EXPECT_EQ(RequestCheck::jointCounts({"30 joints 9 5/8 casing and 15 hwdp"}),
            (RequestCheck::JointCounts{{"casing", 30}, {"hwdp", 15}}));
  EXPECT_TRUE(RequestCheck::jointCounts({"10 collars"}).isEmpty());

  const RequestCheck::JointCounts asked{{"drillPipe", 130}, {"casing", 30}};
  const Json parts = Json::parse(R"({"kind": "string", "parts": [{"kind": "drillPipe", "joints": 120},
                                    {"kind": "drillPipe", "joints": 10.0}, {"kind": "hwdp", "joints": 5}, 7]})");
  const QStringList d = RequestCheck::tallyDifferences(asked, parts);
  EXPECT_EQ(d, (QStringList{"drill pipe: the user asked for 130 joints, the screen has 120 and 10"}));
  EXPECT_TRUE(RequestCheck::tallyDifferences(asked, Json::parse(R"({"kind": "casing", "joints": 30})")).isEmpty());
  EXPECT_EQ(RequestCheck::tallyDifferences(asked, Json::parse(R"({"kind": "casing", "joints": 1e300})")).size(), 1);
  EXPECT_TRUE(
      RequestCheck::tallyDifferences(asked, Json::parse(R"({"error": "x", "kind": "casing", "joints": 3})")).isEmpty());
  EXPECT_TRUE(RequestCheck::tallyDifferences({}, parts).isEmpty());
  EXPECT_TRUE(RequestCheck::followUp(d).startsWith("The screen does not match what the user typed: drill pipe: "));
}

TEST(RequestCheck, GapsBecomeOneFollowUp) {
  EXPECT_FALSE(FollowUpGaps::noteOf({}));
  EXPECT_EQ(FollowUpGaps::noteOf({{"  one  "}}), "  one  ");
  EXPECT_EQ(FollowUpGaps::noteOf({{" a "}, {"b"}, {"c"}}),
            "Before you finish, fix each of these in this pass:\n1. a\n2. b\n3. c");
}

TEST(RequestCheck, HugeTextsStayFast) {
  for (const QString& text : {QString("1 1 ").repeated(250000), QString("make ").repeated(200000),
                              "make " + QString(1000000, 'x'), QString::fromUtf16(u"٥٫٥ 😀 ملف ").repeated(90000),
                              QString("send me ").repeated(120000), QString("12 joints ").repeated(100000)}) {
    testsupport::CpuTimer t;
    t.start();
    expectedFiles(text);
    RequestCheck::jointCounts({text});
    EXPECT_LT(t.elapsed(), 3000);
  }
}

TEST(RequestCheck, FilesAskedForAgreeWithTheOnePatternReading) {
  // The reading as one pattern per question, held against random requests of English and
  // Arabic verbs, file words, counts and screens.
  const QRegularExpression request(QString::fromUtf8(
      R"((?:^|[^a-z])(?:(?:make|create|produce|generate|build|prepare|fill|update|add|combine|merge|convert|export|need|want)|)"
      R"((?:اعمل|أنشئ|انشئ|جهز|جهّز|حدث|حدّث|أضف|اضف|ادمج|املأ|حول|حوّل|صدر|صدّر|أريد|اريد|أحتاج|احتاج)))"
      R"((?:\s+\S+){0,10}?\s+(?:\S*?)(?:(?:files?|sheets?|excel|xlsx|workbooks?|spreadsheets?|tally|tallies|pdfs?|word|docx|csv|pptx|slides|powerpoint)|)"
      R"((?:ملف|ملفين|ملفات|شيت|شيتين|إكسل|اكسل|اكسيل|بي دي اف|وورد))(?:$|[^a-z]))"));
  const QRegularExpression give(QStringLiteral(
      R"(\b(?:give|send|return)\s+(?:me\s+)?(?:back\s+)?(?:the|a|an|my|both|another)?\s*(?:\S+\s+){0,2}?)"
      R"((?:files?|sheets?|excel|xlsx|workbooks?|spreadsheets?|tally|tallies|pdfs?)\b)"));
  const QRegularExpression count(QStringLiteral(
      R"(\b(\d|two|three|four|five|both)\s+(?:separate\s+|excel\s+|new\s+)?(files|sheets|workbooks|tallies|pdfs|documents)\b)"));
  const QRegularExpression another(QString::fromUtf8(R"(\banother\b|\bsecond (file|sheet)\b|ملفين|شيتين)"));
  auto reference = [&](const QString& text) {
    const QString lower = text.toLower();
    if (!AppScreens::namesFile(lower) && AppScreens::isScreenJob(lower)) return 0;
    const bool asks = request.match(lower).hasMatch();
    int handOvers = 0;
    for (auto it = give.globalMatch(lower); it.hasNext(); it.next()) ++handOvers;
    if (!asks && handOvers == 0) return 0;
    if (const auto m = count.match(lower); m.hasMatch()) {
      const QString w = m.captured(1);
      int n = w.at(0).isDigit() ? w.toInt() : 0;
      const QStringList words{"", "", "two", "three", "four", "five"};
      if (words.contains(w)) n = int(words.indexOf(w));
      if (w == u"both") n = 2;
      return std::clamp(n, 1, 5);
    }
    if (another.match(lower).hasMatch()) return 2;
    return std::clamp(handOvers, 1, 3);
  };
  // clang-format off
  const QStringList pieces{"make", "Create", "need", "want", "export", "give me", "send", "the", "two", "3", "both", "files",
                           "excel", "pdf", "tally", "sheets", "another", "second file", "kill sheet", "trip sheet", "on the screen",
                           "open the bha tally", "x", "1", "(", ":", QString::fromUtf8("اعمل"), QString::fromUtf8("أريد"),
                           QString::fromUtf8("ملف"), QString::fromUtf8("ملفين"), QString::fromUtf8("شيتين"), QString::fromUtf8("اكسل"),
                           QString::fromUtf8("حوّل"), QString::fromUtf8("في التطبيق"), QString::fromUtf8("ورقة القتل"), "😀"};
  // clang-format on
  uint64_t state = 5;
  auto below = [&](int n) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return int((state >> 33) % uint64_t(n));
  };
  for (int i = 0; i < 4000; ++i) {
    QString text;
    for (int p = 1 + below(8); p > 0; --p)
      text += pieces[below(int(pieces.size()))] + (below(4) ? QStringLiteral(" ") : QString());
    ASSERT_EQ(expectedFiles(text), reference(text)) << text.toStdString();
  }
}
