#include "agent/service/turn_quality.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

QStringList steps(std::initializer_list<const char*> keys) {
  QStringList out;
  for (const char* k : keys) out << k;
  return out;
}

}  // namespace

TEST(TurnQuality, TheFirstProblemThatFitsIsNamed) {
  const QString eightWords = "please work out the kill mud weight for me";
  const QStringList nine = steps({"a|1", "b|2", "c|3", "d|4", "e|5", "f|6", "g|7", "h|8", "i|9"});
  struct Case {
    const char* what;
    TurnStats stats;
    std::optional<TurnProblem> problem;
    QString text;
  };
  const Case cases[] = {
      {"nine different steps in 95 s: slow, not looped",
       {"q", "an answer", 95500ms, nine, 1, {}},
       TurnProblem::slow,
       "Slow answer: 95 s"},
      {"ten steps loop",
       {"q", "a", 12s, nine + QStringList{"j|10"}, 1, {}},
       TurnProblem::looped,
       "Looped answer: 10 steps in 12 s"},
      {"the same step three times names its tool",
       {"q",
        "a",
        20900ms,
        steps({"read_file|7", "manage_tally|1", "manage_tally|1", "read_file|7", "manage_tally|1", "read_file|7"}),
        1,
        {}},
       TurnProblem::looped,
       "Looped answer: \"read_file\" repeated 3x in 20 s"},
      {"three attempts",
       {"q", "a", 30s, steps({"x|1"}), 3, {}},
       TurnProblem::looped,
       "Looped answer: 3 model attempts in 30 s"},
      {"a long request answered in 40 characters without a tool",
       {eightWords, QString(40, u'x') + "   ", 3s, {}, 1, {}},
       TurnProblem::tooShort,
       "Too short: 40 characters for a 9-word request"},
      {"a short answer after a tool is fine", {eightWords, "ok", 3s, steps({"x|1"}), 1, {}}, std::nullopt, {}},
      {"seven words are no long request", {"work out the kill mud weight now", "ok", 3s, {}, 1, {}}, std::nullopt, {}},
      {"asked again",
       {"kill mud weight for the well please",
        QString(100, u'a'),
        5s,
        {},
        1,
        {"hello", "what is the kill mud weight for this well"}},
       TurnProblem::askedAgain,
       "Asked again: the earlier answer did not get the user there"},
      {"nothing wrong", {"hello", QString(100, u'a'), 5s, {}, 1, {"something else entirely"}}, std::nullopt, {}},
  };
  for (const Case& c : cases) {
    const auto got = TurnQuality::assess(c.stats);
    ASSERT_EQ(got.has_value(), c.problem.has_value()) << c.what;
    if (!got) continue;
    EXPECT_EQ(got->first, *c.problem) << c.what;
    EXPECT_EQ(got->second, c.text) << c.what;
  }
}

TEST(TurnQuality, SimilarityCountsLongerWordsOfTheSmallerSet) {
  struct Case {
    const char* a;
    const char* b;
    double expected;
  };
  const Case cases[] = {
      {"", "anything here", 0},
      {"a an to", "a an to", 0},                                 // short words never count
      {"Kill mud weight?", "what is the KILL-MUD weight", 1.0},  // case and punctuation apart
      {"pump 12.5 spm rate", "rate of 12.5 here", 2.0 / 3.0},    // "." stays inside a number
      {"خزان الطين", "حجم خزان الطين", 1.0},                     // letters of any script
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(TurnQuality::similarity(c.a, c.b), c.expected) << c.a << " / " << c.b;
}
