// The mode of a message: picked on auto, moved from a fixed choice, and advised.

#include "agent/engine/auto_router.h"

#include <gtest/gtest.h>

namespace {
constexpr auto fast = ThinkingMode::fast;
constexpr auto deeper = ThinkingMode::deeper;
constexpr auto accurate = ThinkingMode::accuratePlus;
}  // namespace

TEST(AutoRouterPick, FirstRuleThatAppliesWins) {
  struct Case {
    const char* name;
    int attachments, kept;
    std::optional<ThinkingMode> last;
    QString request;
    AutoPick expected;
  };
  const QString wrong200 = QStringLiteral("wrong ") + QString(194, 'x');
  const QString wrong201 = QStringLiteral("wrong ") + QString(195, 'x');
  ASSERT_EQ(wrong200.size(), 200);
  const std::vector<Case> cases{
      {"well control before every length rule",
       0,
       0,
       std::nullopt,
       "what is a kick?",
       {accurate, AutoReason::wellControl}},
      {"retry after fast goes deeper", 0, 0, fast, "try again", {deeper, AutoReason::retry}},
      {"retry keeps accurate", 0, 0, accurate, "try again", {accurate, AutoReason::retry}},
      {"retry at 200 characters", 0, 0, deeper, wrong200, {deeper, AutoReason::retry}},
      {"no retry at 201", 0, 0, deeper, wrong201, {fast, AutoReason::simple}},
      {"follow-up after deeper", 0, 0, deeper, "and why?", {deeper, AutoReason::followUp}},
      {"follow-up after fast stays simple", 0, 0, fast, "and why?", {fast, AutoReason::simple}},
      {"a plain conversion is no file job", 1, 0, std::nullopt, "convert this to excel", {fast, AutoReason::simple}},
      {"two attachments are a file job", 2, 0, std::nullopt, "look at these", {deeper, AutoReason::fileJob}},
      {"one attachment to merge", 1, 0, std::nullopt, "merge this into my tally", {deeper, AutoReason::fileJob}},
      {"kept files and a formula", 0, 2, std::nullopt, "add a running total", {deeper, AutoReason::fileJob}},
      {"heavy words", 0, 0, std::nullopt, "recommend a mud program for this hole", {deeper, AutoReason::heavy}},
      {"three questions", 0, 0, std::nullopt, "a? b? c?", {deeper, AutoReason::heavy}},
      {"three numbered parts", 0, 0, std::nullopt, "1. x\n2. y\n3) z", {deeper, AutoReason::heavy}},
      {"twelve numbers", 0, 0, std::nullopt, "1 2 3 4 5 6 7 8 9 10 11 12", {deeper, AutoReason::heavy}},
      {"current facts in any case", 0, 0, std::nullopt, "Latest barite PRICE", {deeper, AutoReason::currentFacts}},
      {"a local command", 0, 0, accurate, "open the mud tanks", {fast, AutoReason::appScreen}},
      {"a short value after deeper", 0, 0, deeper, "12.5 ppg", {deeper, AutoReason::followUp}},
  };
  for (const Case& c : cases) {
    const bool local = QString(c.name) == "a local command";
    EXPECT_EQ(AutoRouter::pick(c.attachments, c.kept, c.last, c.request, false, local), c.expected) << c.name;
  }
}

TEST(AutoRouterChosen, FixedModesMoveOnlyScreenJobsAndWorkbookEdits) {
  EXPECT_EQ(AutoRouter::chosenMode(1, fast, true, 0, "merge these"), deeper);
  EXPECT_EQ(AutoRouter::chosenMode(1, fast, false, 0, "merge these"), fast);
  EXPECT_EQ(AutoRouter::chosenMode(1, accurate, true, 0, "merge these"), accurate);
  EXPECT_FALSE(AutoRouter::fastWorkbookEdit(true, "convert it"));

  EXPECT_TRUE(AutoRouter::draftGoesToEngine(2, ThinkingMode::automatic, false, 0, std::nullopt, "look at these"));
  EXPECT_FALSE(
      AutoRouter::draftGoesToEngine(1, ThinkingMode::automatic, false, 0, std::nullopt, "convert this to excel"));
  EXPECT_FALSE(AutoRouter::draftGoesToEngine(0, deeper, false, 0, std::nullopt, "anything"));
  EXPECT_TRUE(AutoRouter::draftGoesToEngine(1, fast, true, 0, std::nullopt, "merge these"));
}

TEST(ModeAdvice, OncePerSignalAndNeverOnAuto) {
  struct Case {
    int attachments;
    ThinkingMode mode;
    int kept;
    QString request;
    std::optional<ModeSuggestion> expected;
  };
  const std::vector<Case> cases{
      {0, deeper, 0, "define ECD", ModeSuggestion{fast, ModeAdviceReason::simpleQuestion}},
      {0, accurate, 0, "What is MAASP", ModeSuggestion{fast, ModeAdviceReason::simpleQuestion}},
      {1, deeper, 0, "define ECD", std::nullopt},
      {0, ThinkingMode::automatic, 0, "define ECD", std::nullopt},
      {2, fast, 0, "check these", ModeSuggestion{deeper, ModeAdviceReason::fileJob}},
      {0, fast, 1, "that is wrong", ModeSuggestion{deeper, ModeAdviceReason::fileJob}},
      {0, fast, 0, "that is wrong", std::nullopt},
      {0, fast, 0, "the well took a kick", ModeSuggestion{accurate, ModeAdviceReason::wellControl}},
      {0, fast, 0, "define ECD", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ModeAdvisor::suggest(c.attachments, c.mode, c.kept, c.request), c.expected) << c.request.toStdString();
}
