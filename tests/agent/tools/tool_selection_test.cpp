#include "agent/tool_selection.h"

#include <gtest/gtest.h>
#include "support/processor_time.h"

namespace {

using G = ToolGroup;
using Groups = ToolSelection::Groups;

Groups pick(const QString& last, const QString& earlier = {}, bool files = false, const QStringList& used = {},
            const std::optional<QString>& active = std::nullopt) {
  return ToolSelection::groupsFor(active, earlier + last + u'\n', files, last, used);
}

}  // namespace

TEST(ToolSelection, TriggerWordsMatchWholeWordsWithEndings) {
  const TriggerWords stop(QStringList{QStringLiteral("stop"), QStringLiteral("attached:"), QStringLiteral("حول")});
  struct Case {
    const char* text;
    bool matches;
  } cases[] = {{"Stop", true},          {"stops", true},      {"stopped", true},
               {"stopping", true},      {"stopper", true},    {"nonstop", false},
               {"stopx", false},        {"stop_it", true},    {"attached: a", true},
               {"attached:s", false},   {"attachedx", false}, {"بالتحويل", false},
               {"تحويلها حولها", true}, {"", false}};
  for (const Case& c : cases) EXPECT_EQ(stop.matches(QString::fromUtf8(c.text)), c.matches) << c.text;
}

TEST(ToolSelection, GroupsForARequest) {
  EXPECT_EQ(pick(QStringLiteral("hello there")), ToolSelection::allGroups());
  EXPECT_EQ(pick(QStringLiteral("what is the KMW if SIDPP is 500 psi")), Groups{G::killSheet});
  for (const char* w : {"pumps", "pumping", "pumped", "strokes"})
    EXPECT_EQ(pick(QString::fromUtf8(w)), Groups{G::mudPumps}) << w;
  EXPECT_FALSE(pick(QStringLiteral("upstroke then tank")).contains(G::mudPumps));
  for (const char* w : {"pulling out", "tripping", "stands"})
    EXPECT_EQ(pick(QString::fromUtf8(w)), Groups{G::tripSheet}) << w;
  EXPECT_FALSE(pick(QStringLiteral("standard pooh tank")).contains(G::tripSheet));

  EXPECT_EQ(pick(QStringLiteral("what pump"), {}, true), (Groups{G::mudPumps, G::documents}));
  EXPECT_EQ(
      pick(QStringLiteral("and now?"), QStringLiteral("annular volume\n"), false, {QStringLiteral("create_file")}),
      (Groups{G::volumes, G::documents}));
  EXPECT_EQ(pick(QStringLiteral("go on"), {}, false, {}, QStringLiteral("manage_tally")), Groups{G::tallies});
  EXPECT_EQ(pick(QStringLiteral("go on"), {}, false, {}, QStringLiteral("ask_user")), ToolSelection::allGroups());
  EXPECT_TRUE(pick(QString::fromUtf8("حول هذا")).contains(G::documents));
}

TEST(ToolSelection, ForeignRequests) {
  const QString earlier = QStringLiteral("annular volume please\n");
  const QString longArabic = QString::fromUtf8("أريد أن أعرف شيئا جديدا");  // no trigger word, 18 letters
  EXPECT_EQ(pick(longArabic, earlier), ToolSelection::allGroups());
  EXPECT_EQ(pick(QString::fromUtf8("أريد أن أعرف"), earlier), Groups{G::volumes});  // 10 letters
  EXPECT_EQ(pick(QString::fromUtf8("hello my friend أريد"), earlier), Groups{G::volumes});
}

TEST(ToolSelection, Include) {
  EXPECT_TRUE(ToolSelection::include(QStringLiteral("ask_user"), {}));
  EXPECT_FALSE(ToolSelection::include(QStringLiteral("read_file"), {G::killSheet}));
  EXPECT_TRUE(ToolSelection::include(QStringLiteral("read_file"), {G::documents}));
}

TEST(ToolSelection, LongTextsAreQuick) {
  const QString big = QString(1 << 20, u'k') + QStringLiteral(" x ") + QString(1 << 19, QChar(0x0628));
  testsupport::CpuTimer timer;
  timer.start();
  pick(big, big);
  EXPECT_LT(timer.elapsed(), 1500);  // a debug build; the screen table's own match is most of it
}

// The one pass over a chat for every group finds what each group's own words find: random
// chats of English and Arabic trigger words of every group, in any mix, with filler between.
TEST(ToolSelection, OnePassOverTheChatAgreesWithEachGroupsWords) {
  const QStringList pool = {QStringLiteral("kick"),    QString::fromUtf8("ركلة"), QString::fromUtf8("حجم"),
                            QStringLiteral("annular"), QString::fromUtf8("مضخة"), QStringLiteral("spm"),
                            QString::fromUtf8("خزان"), QStringLiteral("pit"),     QString::fromUtf8("مناورة"),
                            QString::fromUtf8("تالي"), QStringLiteral("bha"),     QString::fromUtf8("صورة"),
                            QString::fromUtf8("ملف"),  QStringLiteral("x"),       QString::fromUtf8("البئر"),
                            QString::fromUtf8("١٢٣"),  QStringLiteral("  ")};
  std::uint32_t seed = 7;
  auto next = [&seed](std::uint32_t n) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % n;
  };
  for (int round = 0; round < 400; ++round) {
    QString text;
    const int n = int(next(6));
    for (int i = 0; i < n; ++i)
      text += pool[int(next(std::uint32_t(pool.size())))] + (next(2) ? QStringLiteral(" ") : QString());
    Groups expected;
    for (G g : ToolSelection::allGroups())
      if (ToolSelection::triggersOf(g).matches(text)) expected << g;
    if (expected.isEmpty()) expected = ToolSelection::allGroups();
    EXPECT_EQ(ToolSelection::groupsFor(std::nullopt, text, false, QString(), {}), expected) << text.toStdString();
  }
}
