// Every text of the table is there and takes the arguments its callers give it: a row left
// out would put an empty note before the model, a lost %2 an argument nowhere.

#include "agent/model/prompt_texts.h"

#include <gtest/gtest.h>

TEST(PromptTexts, EveryTextIsThereWithItsPlaceholders) {
  struct Case {
    PromptText id;
    int args;
  };
  // clang-format off
  const Case cases[] = {
      {PromptText::hurryAfterRound, 1}, {PromptText::continueCutOff, 0},   {PromptText::turnOverBounds, 0},
      {PromptText::callStillRunning, 1}, {PromptText::toolFailed, 2},      {PromptText::toolTimedOut, 1},
      {PromptText::inputCutOff, 1},      {PromptText::screenNotFile, 1},   {PromptText::checkWithUser, 0},
      {PromptText::questionLimit, 0},    {PromptText::answerTimedOut, 0},  {PromptText::actionUnknown, 2},
      {PromptText::tripStillFilling, 0}, {PromptText::tripNotOpened, 1},   {PromptText::tripFillsOn, 1},
      {PromptText::actionApplied, 1},
  };
  // clang-format on
  for (const Case& c : cases) {
    const QString& text = promptText(c.id);
    SCOPED_TRACE(int(c.id));
    EXPECT_FALSE(text.trimmed().isEmpty());
    for (int n = 1; n <= c.args; ++n) EXPECT_TRUE(text.contains(QStringLiteral("%%1").arg(n)));
    EXPECT_FALSE(text.contains(QStringLiteral("%%1").arg(c.args + 1)));
  }
}
