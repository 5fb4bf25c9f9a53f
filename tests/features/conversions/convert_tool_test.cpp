// The converter's assistant tool in the chat alone: the conversion, and the refusals that
// say what the model must mend.

#include "features/conversions/assistant/conversions_tools.h"
#include "core/utils/json.h"
#include "support/run_until.h"

#include <gtest/gtest.h>

TEST(ConvertTool, AChatOnlyCallAnswersInTheChat) {
  ConversionsTools tools;
  ASSERT_TRUE(tools.handles("convert_units"));
  const auto answer = [&](Json input) {
    return json::parse(settle(tools.run("convert_units", std::move(input), {}))).value_or(Json());
  };
  Json out = answer(Json{{"value", "10"}, {"from_unit", "ppg"}, {"to_unit", "SG"}, {"display", "chat_only"}});
  EXPECT_EQ(out["value"], 10.0) << out.dump();
  EXPECT_NEAR(out["result"].get<double>(), 1.198, 1e-3);
  EXPECT_FALSE(out.contains("shown_in_app"));
  EXPECT_EQ(answer(Json{{"value", "10 ppg"}, {"from_unit", "ppg"}, {"to_unit", "SG"}}),
            (Json{{"error", "value is required."}}));
  out = answer(Json{{"value", 10}, {"from_unit", "ppg"}, {"to_unit", "furlongs"}, {"display", "chat_only"}});
  EXPECT_TRUE(json::textOr(out, "error").startsWith("The Unit Converter has no")) << out.dump();
  EXPECT_FALSE(out["categories"].empty());
}
