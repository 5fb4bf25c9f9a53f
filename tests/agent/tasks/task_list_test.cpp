#include "agent/checks/turn_proof.h"
#include "agent/tasks/task_list.h"
#include "agent/tasks/task_sheet.h"
#include "core/ai/aichat_engine.h"

#include <gtest/gtest.h>
#include "support/processor_time.h"

namespace {

const std::optional<QString> kListTally = QStringLiteral("manage_tally");

TaskList listOf(const QString& request, const std::optional<QString>& tool, int files = 0) {
  return TaskList::of(files, request, tool, {request});
}

ReadingTable reading(int n) {
  return ReadingTable{
      QStringLiteral("r%1").arg(n), {QStringLiteral("Joint"), QString(), QStringLiteral("Length")}, {{"1", "", "9.5"}}};
}

}  // namespace

TEST(TaskList, ReadsTheRequest) {
  const TaskList two = listOf(QStringLiteral("make 2 tallies"), kListTally);
  EXPECT_EQ(two.count(), 2);
  EXPECT_TRUE(two.combined());
  EXPECT_TRUE(two.save());
  EXPECT_TRUE(two.brief().startsWith(QStringLiteral("on the app screen (tallies) with manage_tally, 2 things")));
  EXPECT_TRUE(two.brief().endsWith(QStringLiteral("combined into one string, saved in BHA & Tallies")));

  const TaskList plain = listOf(QStringLiteral("make 2 tallies"), std::nullopt);
  EXPECT_EQ(plain.count(), 2);
  EXPECT_FALSE(plain.combined());
  EXPECT_FALSE(plain.save());

  const TaskList saveIt = listOf(QStringLiteral("save it"), std::nullopt);
  EXPECT_TRUE(saveIt.save());
  EXPECT_TRUE(saveIt.isEmpty());
  EXPECT_TRUE(saveIt.brief().isEmpty());

  struct Case {
    const char* request;
    int count;
  } cases[] = {
      {"Three BHAs please", 3}, {"12 tallies", 0}, {"two casing strings", 2}, {"5 long strings", 5}, {"a tally", 0}};
  for (const Case& c : cases)
    EXPECT_EQ(listOf(QString::fromUtf8(c.request), std::nullopt).count(), c.count) << c.request;

  EXPECT_EQ(listOf(QStringLiteral("send me"), std::nullopt, 1).brief(), QStringLiteral("1 file"));
  EXPECT_EQ(listOf(QStringLiteral("send me"), std::nullopt, 3).brief(), QStringLiteral("3 files"));
}

TEST(TaskList, MetNamesOnlyWhatWasAsked) {
  TurnProof proof;
  const TaskList unknownTool = listOf(QStringLiteral("do it"), QStringLiteral("no_such_tool"), 2);
  EXPECT_TRUE(unknownTool.brief().startsWith(QStringLiteral("2 files")));  // no screen part
  auto met = unknownTool.met({}, 1, proof, std::nullopt);
  ASSERT_EQ(met.size(), 2);
  EXPECT_EQ(met[0], std::make_pair(QStringLiteral("screen"), false));
  EXPECT_EQ(met[1], std::make_pair(QStringLiteral("files"), false));
  EXPECT_TRUE(unknownTool.met({}, 3, proof, QStringLiteral("x"))[1].second);
  EXPECT_TRUE(listOf(QStringLiteral("hello"), std::nullopt).met({}, 0, proof, std::nullopt).isEmpty());

  const TaskList two = listOf(QStringLiteral("make 2 tallies"), kListTally);
  met = two.met({}, 0, proof, kListTally);
  QStringList names;
  for (const auto& [name, ok] : met) names << name;
  EXPECT_EQ(names, QStringList({"screen", "combined", "saved"}));
  EXPECT_FALSE(met[1].second);
}

TEST(TaskList, ExpectedCount) {
  struct Case {
    const char* text;
    std::optional<int> count;
  } cases[] = {{"١٢٠ جوينت", 120},
               {"about 30 stands", 30},
               {"12345 joints", std::nullopt},
               {"we ran 95 JTS of casing", 95},
               {"nothing here", std::nullopt},
               {"x12 joints", std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(TaskSheet::expectedCount(QString::fromUtf8(c.text)), c.count) << c.text;
}

TEST(TaskList, SheetNote) {
  EXPECT_FALSE(TaskSheet().note().has_value());

  TaskSheet sheet;
  sheet.request = QString(600, u'q');
  EXPECT_EQ(sheet.note(), TaskSheet::kHead + QStringLiteral("\nRequest: ") + QString(600, u'q'));
  sheet.request = QString(599, u'q') + QString::fromUtf8("😀");  // 601 units: cut before the pair
  EXPECT_EQ(sheet.note(), TaskSheet::kHead + QStringLiteral("\nRequest: ") + QString(599, u'q') + u'…');

  sheet.request = QStringLiteral("tally it");
  QList<ReadingTable> tables;
  for (int i = 1; i <= 15; ++i) tables << reading(i);
  sheet.setReadings(tables);
  sheet.filesAskedFor = 0;
  sheet.filesDelivered = {QStringLiteral("a.xlsx")};
  for (int i = 1; i <= 8; ++i) sheet.openFlags << QStringLiteral("flag %1").arg(i);
  const QString note = *sheet.note();
  EXPECT_TRUE(note.contains(QStringLiteral("e.g. \"r4:2\"):\n- r4: 1 rows; columns: Joint, 2, Length\n")));
  EXPECT_FALSE(note.contains(QStringLiteral("- r3:")));
  EXPECT_TRUE(note.contains(QStringLiteral("- r15: 1 rows")));
  EXPECT_TRUE(note.contains(QStringLiteral("Files asked for: none; delivered: a.xlsx")));
  EXPECT_FALSE(note.contains(QStringLiteral("flag 2\n")));
  EXPECT_TRUE(note.endsWith(QStringLiteral("- flag 3\n- flag 4\n- flag 5\n- flag 6\n- flag 7\n- flag 8")));
}

TEST(TaskList, ScreenNowIsBounded) {
  TaskSheet sheet;
  QStringList rows;
  for (int i = 1; i <= 2000; ++i) rows << QStringLiteral("| %1 | 9.45 m | 5\" DP |").arg(i);
  sheet.screenNow = rows.join(u'\n');
  sheet.screenChanged = true;
  const QString note = *sheet.note();
  EXPECT_LT(note.size(), TaskSheet::kScreenNowCut + 400);
  EXPECT_TRUE(note.contains(
      QStringLiteral("On the screen now (changed on the screen since the last answer; work from this):\n| 1 |")));
  EXPECT_TRUE(note.contains(QStringLiteral("more characters of the table are left out")));
  // The cut falls at a row's end.
  const QString kept = note.section(u'\n', -2, -2);
  EXPECT_TRUE(kept.endsWith(QStringLiteral("DP |"))) << kept.toStdString();

  sheet.screenNow = QStringLiteral("| 1 | 9.45 m |");
  sheet.screenChanged = false;
  EXPECT_TRUE(sheet.note()->endsWith(QStringLiteral("On the screen now:\n| 1 | 9.45 m |")));
}

TEST(TaskList, LongTextsAreQuick) {
  const QString big = QString(1 << 20, u'7') + QStringLiteral(" two tallies ") + QString(1 << 19, u' ');
  testsupport::CpuTimer timer;
  timer.start();
  TaskList::of(0, big, kListTally, {big});
  TaskSheet::expectedCount(big);
  EXPECT_LT(timer.elapsed(), 5000);  // a hang guard: a loaded machine runs tests many times slower
}
