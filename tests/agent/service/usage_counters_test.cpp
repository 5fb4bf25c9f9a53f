// The usage counters a message moves, which the staff console reads, and the budget a message
// with files or asking for files gets: one turn each, on the scripted stand-in.

#include "agent/service/task_budget.h"
#include "core/diagnostics/app_stats.h"
#include "turn_fixture.h"

#include <map>

namespace {

struct Counters : WholeTurn {
  void SetUp() override {
    WholeTurn::SetUp();
    AppStats::instance().resetForTesting();
  }
};

long long countOf(const QString& name) {
  const auto& all = AppStats::instance().counts();
  const auto it = all.find(name);
  return it == all.end() ? 0 : it->second;
}

long long samplesOf(const QString& name) {
  const auto& all = AppStats::instance().timings();
  const auto it = all.find(name);
  return it == all.end() ? 0 : it->second.samples;
}

}  // namespace

TEST_F(Counters, EachMessageCountsItsKindItsModeAndTheFilesItAsksFor) {
  const QByteArray knowledge =
      R"({"result":{"answer":"ECD is the mud weight the hole feels while circulating.","sources":[],)"
      R"("confidence":"established","mode":"fast","basis":"general"}})";
  const AttachedFile pits{"a1", "pits.csv", "text/csv", QString::fromLatin1(QByteArray("pit,bbl\n1,40\n").toBase64()),
                          QStringLiteral("pit,bbl\n1,40\n")};
  struct Case {
    const char* what;
    std::optional<ThinkingMode> mode;  // none: auto
    QString request;
    QList<AttachedFile> files;
    bool answered;  // the knowledge service answers (else it hands the request to the app)
    long long budget;
    std::map<QString, long long> counts;
    std::map<QString, long long> timings;  // samples
  } cases[] = {
      {"text only",
       std::nullopt,
       "hello there, can you help me with the rig today",
       {},
       false,
       40000,
       {{"vz_message", 1}, {"vz_message_text", 1}, {"vz_mode_auto", 1}},
       {{"vz_answer_not_used", 1}}},
      {"with files",
       ThinkingMode::fast,
       "check these pit volumes",
       {pits},
       false,
       150000,
       {{"vz_message", 1}, {"vz_message_with_files", 1}, {"vz_mode_fast", 1}},
       {}},
      {"a file-asking request",
       std::nullopt,
       "make me two excel files for these tallies",
       {},
       false,
       150000,
       {{"vz_message", 1},
        {"vz_message_text", 1},
        {"vz_mode_auto", 1},
        {"vz_task_with_files", 1},
        {"vz_files_expected", 2}},
       {}},
      {"a knowledge answer",
       std::nullopt,
       "what is ECD?",
       {},
       true,
       40000,
       {{"vz_message", 1}, {"vz_message_text", 1}, {"vz_mode_auto", 1}, {"vz_answer_pipeline", 1}},
       {{"vz_answer", 1}}},
  };
  const QStringList watched = {"vz_message",   "vz_message_text",    "vz_message_with_files", "vz_mode_auto",
                               "vz_mode_fast", "vz_task_with_files", "vz_files_expected",     "vz_answer_pipeline"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AppStats::instance().resetForTesting();
    standIn.clearRules();
    standIn.onFunction("assistantAnswer",
                       Reply::ndjson({c.answered ? knowledge : QByteArray(R"({"result":{"route":"app"}})")}));
    standIn.onFunction("aiGateway", Reply::events({text("Done."), end("end_turn")}));
    service.panel().modeSetting = c.mode;
    send(c.request, c.files);
    ASSERT_TRUE(drive([&] { return finished && !service.panel().isLoading; })) << chatText();
    EXPECT_EQ(service.turn().turnBudget.limit(), c.budget);
    for (const QString& name : watched) {
      const auto want = c.counts.find(name);
      EXPECT_EQ(countOf(name), want == c.counts.end() ? 0 : want->second) << name.toStdString();
    }
    for (const QString name : {"vz_answer", "vz_answer_not_used"}) {
      const auto want = c.timings.find(name);
      EXPECT_EQ(samplesOf(name), want == c.timings.end() ? 0 : want->second) << name.toStdString();
    }
  }
}
