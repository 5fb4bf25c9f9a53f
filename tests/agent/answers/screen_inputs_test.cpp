#include "agent/answers/screen_inputs.h"

#include <gtest/gtest.h>

namespace {

QString fieldFor(const ScreenInputs& inputs, const QString& word) {
  for (const auto& [field, words] : inputs.aliases)
    if (words.contains(word)) return field;
  return {};
}

}  // namespace

TEST(ScreenInputs, RulesByTool) {
  EXPECT_EQ(ScreenInputs::of("lookup_tubular"), nullptr);
  const ScreenInputs* kill = ScreenInputs::of("manage_kill_sheet");
  ASSERT_NE(kill, nullptr);
  EXPECT_TRUE(kill->aliases.isEmpty() && kill->labelFields.isEmpty() && kill->readingFields.isEmpty());
  // One word, three fields: the live kill sheet, worksheet actions and hole volumes.
  EXPECT_EQ(fieldFor(*ScreenInputs::of("navigate_and_fill"), "shoe"), "shoe_md");
  EXPECT_EQ(fieldFor(*ScreenInputs::of("perform_action"), "shoe"), "shoe_depth_ft");
  EXPECT_EQ(fieldFor(*ScreenInputs::of("calculate_hole_volumes"), "shoe"), "casing_length_ft");
  EXPECT_TRUE(ScreenInputs::of("navigate_and_fill")->readingFields.contains("sidpp"));
  EXPECT_TRUE(ScreenInputs::of("perform_action")->settingFields.contains("per_row"));
  EXPECT_TRUE(ScreenInputs::of("manage_tally")->labelFields.contains("mud_weight_ppg"));
  EXPECT_EQ(ScreenInputs::of("navigate_and_fill")->aliases.first().first, "tvd");
}
