#include "agent/tasks/task_case.h"

#include "core/utils/json.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include "support/processor_time.h"

namespace {

const std::optional<QString> kTally = QStringLiteral("manage_tally");
using Counts = CaseCause::JointCounts;

CaseCause tallyCause(const QString& request, const Counts& counts = {}, bool save = true) {
  return CaseCause::of(0, false, counts, 0, request, save, kTally, 0);
}

}  // namespace

TEST(TaskCase, CauseOfARequest) {
  const Counts two = {{QStringLiteral("casing"), 90}, {QStringLiteral("drillPipe"), 120}};
  CaseCause c = tallyCause(QStringLiteral("90 casing and 120 dp"), two);
  EXPECT_EQ(c.kind(), u"screen");
  EXPECT_EQ(c.mode(), QStringLiteral("set"));
  EXPECT_EQ(c.given(), QStringList({"counts", "no_lengths"}));
  EXPECT_EQ(c.wants(), QStringList({"saved"}));
  EXPECT_EQ(tallyCause(QStringLiteral("90 casing at 30 ft"), two).given(), QStringList({"counts", "lengths"}));

  struct Case {
    const char* request;
    const char* mode;
  } modes[] = {{"add 10 more joints to the tally", "append"},
               {"save the tally", "save"},
               {"make a tally", "new"},
               {"اضف 5 وصلات", "append"}};
  for (const Case& m : modes)
    EXPECT_EQ(tallyCause(QString::fromUtf8(m.request)).mode(), QString::fromUtf8(m.mode)) << m.request;

  c = CaseCause::of(1, false, {}, 0, QStringLiteral("read this"), false, std::nullopt, 0);
  EXPECT_EQ(c.kind(), u"file");
  EXPECT_EQ(c.given(), QStringList({"file"}));
  EXPECT_FALSE(c.mode().has_value());
  EXPECT_EQ(CaseCause::of(0, false, {}, 0, QStringLiteral("why?"), false, std::nullopt, 0).kind(), u"question");

  c = CaseCause::of(0, false, {}, 0, QStringLiteral("Kill sheet: SIDPP 500 psi at 10 ft, kill"), false,
                    QStringLiteral("navigate_and_fill"), 0);
  EXPECT_EQ(c.words(), QStringList({"kill", "sheet", "sidpp", "psi"}));
}

TEST(TaskCase, JsonFormsAndDamage) {
  TaskCase c = BuiltInCases::all().first();
  const auto back = TaskCase::fromJson(c.toJson());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->source, CaseSource::builtIn);
  TaskCase withoutWords = c;
  withoutWords.cause = CaseCause(c.cause.kind(), c.cause.tool(), c.cause.mode(), c.cause.given(), c.cause.wants());
  EXPECT_EQ(*back, withoutWords);
  EXPECT_EQ(
      c.toJson()["cause"].dump(),
      R"({"kind":"screen","tool":"manage_tally","mode":"set","given":["counts","no_lengths"],"wants":["saved","combined"]})");

  const auto bare = TaskCase::fromJson(Json{{"id", "x"}, {"why", 5}});
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->source, CaseSource::own);
  EXPECT_EQ(bare->why, u"5");
  EXPECT_EQ(bare->cause.kind(), u"question");

  for (const char* damaged : {R"({"cause": 3})", R"({"cause": {"tool": 1}})", R"({"cause": {"given": "x"}})",
                              R"({"cause": {"mode": ["set"]}})", "[1]"})
    EXPECT_FALSE(TaskCase::fromJson(*json::parse(damaged)).has_value()) << damaged;
}

TEST(TaskCase, NoteIsBounded) {
  TaskCase c;
  const int base = c.note().size();
  c.proof = QString(700 - base, u'p');
  EXPECT_EQ(c.note().size(), 700);
  EXPECT_TRUE(c.note().endsWith(u'p'));
  c.proof += u'p';  // 701: 699 and "…"
  EXPECT_EQ(c.note().size(), 700);
  EXPECT_TRUE(c.note().endsWith(QStringLiteral("pp…")));
  // A pair at the cut is not split: the cut comes before it.
  c.proof = QString(698 - base, u'p') + QString::fromUtf8("😀😀");
  const QString note = c.note();
  EXPECT_EQ(note.size(), 699);
  EXPECT_TRUE(note.endsWith(QStringLiteral("p…")));
}

TEST(TaskCase, BuiltInCases) {
  const auto& all = BuiltInCases::all();
  ASSERT_EQ(all.size(), 15);
  EXPECT_EQ(BuiltInCases::forTool(QStringLiteral("manage_tally"))->id, u"tally_set");
  EXPECT_FALSE(BuiltInCases::forTool(QStringLiteral("no_tool")).has_value());
  for (const TaskCase& c : all) {
    EXPECT_EQ(c.cause.kind(), u"screen");
    EXPECT_FALSE(c.call.contains(QRegularExpression(QStringLiteral("\\d")))) << c.id.toStdString();
    EXPECT_LE(c.note().size(), TaskCase::kNoteLimit);
  }
  EXPECT_EQ(BuiltInCases::forTool(QStringLiteral("my_files"))->call,
            BuiltInCases::forTool(QStringLiteral("manage_kill_sheet"))->call);
  EXPECT_EQ(all.first().call, QStringLiteral("{kind:\"string\", mode:\"set\", parts:[n× {kind:\"casing\", title:tn, "
                                             "rows:[n× {type:\"casing\", count:n}]}]}"));
  EXPECT_EQ(all[1].call, QStringLiteral("{kind:\"dp\", mode:\"new\", title:tn, rows:[n× {type:\"dp\", count:n}]}"));
  EXPECT_EQ(
      all[4].call,
      QStringLiteral("{screen:tn, known_fields:{tvd:n, mud_weight_original:n, sidpp:n}, missing_fields:[n× tn]}"));
}

TEST(TaskCase, PickPrefersSharedItemsThenWords) {
  const Counts one = {{QStringLiteral("drillPipe"), 30}};
  const CaseCause cause = tallyCause(QStringLiteral("make a tally of 30 pipe joints"), one);
  ASSERT_EQ(cause.mode(), QStringLiteral("new"));
  EXPECT_EQ(CaseBook::pick(cause, BuiltInCases::all())->id, u"tally_new");

  // An own case with the same items wins the tie by coming first.
  TaskCase own = *BuiltInCases::forTool(QStringLiteral("manage_tally"));
  own.id = QStringLiteral("own_manage_tally_new");
  own.cause = CaseCause(QStringLiteral("screen"), kTally, QStringLiteral("new"), {"counts"}, {"saved"},
                        {"tally", "pipe", "joints"});
  QList<TaskCase> candidates{own};
  candidates += BuiltInCases::all();
  EXPECT_EQ(CaseBook::pick(cause, candidates)->id, u"own_manage_tally_new");

  // A mode of "any" fits every mode; kind and tool must match.
  own.cause = CaseCause(QStringLiteral("screen"), kTally, std::nullopt, {"counts", "no_lengths"}, {"saved"});
  EXPECT_EQ(CaseBook::pick(cause, {own})->id, own.id);
  EXPECT_FALSE(CaseBook::pick(CaseCause::of(0, false, {}, 0, QStringLiteral("hi"), false, std::nullopt, 0),
                              BuiltInCases::all()));

  // Words break a tie: both trip and kill rows share nothing else.
  const CaseCause trip =
      CaseCause::of(0, false, {}, 0, QStringLiteral("pooh sheet"), false, QStringLiteral("manage_trip_sheet"), 0);
  EXPECT_EQ(CaseBook::pick(trip, BuiltInCases::all())->id, u"trip_sheet");
}

TEST(TaskCase, LongTextIsQuick) {
  const QString big = QString(1 << 20, u'a') + QStringLiteral(" add more to the tally ") + QString(1 << 18, u'7');
  testsupport::CpuTimer timer;
  timer.start();
  CaseCause::of(0, false, {}, 0, big, true, kTally, 0);
  EXPECT_LT(timer.elapsed(), 5000);  // a hang guard: a loaded machine runs tests many times slower
}
