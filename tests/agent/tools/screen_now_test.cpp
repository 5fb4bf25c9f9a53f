// The table of the screen on top, asked for just before a turn, and the field names the
// model writes read as the advanced sheet's keys.

#include "agent/bridge/agent_action_bus.h"
#include "agent/bridge/field_fill_notifier.h"
#include "agent/tools/screen_now.h"
#include "core/runtime/fake_clock.h"
#include "core/utils/json.h"

#include <gtest/gtest.h>

TEST(ScreenNow, TheAnswerGivesTheTableOrTheEmptyNoteOrNothing) {
  EXPECT_FALSE(ScreenNow::fromAnswer(Json{{"error", "The table now screen did not respond."}}));
  EXPECT_EQ(ScreenNow::fromAnswer(Json{{"table", "| # | Length |\n|---|---|\n| 1 | 31.2 |"}}),
            "| # | Length |\n|---|---|\n| 1 | 31.2 |");
  for (const Json& empty : {Json{{"table", "  \n"}}, Json{{"table", nullptr}}})
    EXPECT_EQ(ScreenNow::fromAnswer(empty), "The sheet on the screen is empty now (cleared, or opened blank).");
}

TEST(ScreenNow, WithoutATallyScreenOnTopNothingIsPosted) {
  FakeClock clock;
  clock.install();
  AgentActionBus::instance().consume();
  auto asking = ScreenNow::ask({QStringLiteral("manage_tally")});
  clock.advance(std::chrono::seconds(2));
  EXPECT_TRUE(asking.isReady());
  EXPECT_FALSE(AgentActionBus::instance().pending());
}

TEST(FieldNames, TheModelsWordsMarkTheFieldTheyMean) {
  const struct {
    const char* written;
    const char* key;
  } cases[] = {
      {"SIDPP value", "sidpp"},
      {"shut-in casing pressure", "sicp"},
      {"lot_mud_weight", "mud_weight_original"},  // the mud-weight rule comes before the leak-off rule
      {"shoe TVD", "shoe_tvd"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FieldFillNotifier::normalizeFieldKey(c.written), QString::fromLatin1(c.key)) << c.written;
}
