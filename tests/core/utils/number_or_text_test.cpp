#include "core/utils/number_or_text.h"

#include "core/utils/json.h"

#include <gtest/gtest.h>

#include <limits>

TEST(NumberOrNumberText, NumbersAndTrimmedNumberTextsOnly) {
  const struct {
    Json value;
    std::optional<double> read;
  } cases[] = {
      {12.5, 12.5},
      {-3, -3.0},
      {Json(std::uint64_t{7}), 7.0},
      {" 12.5 ", 12.5},
      {"\t1e3\n", 1000.0},
      {"12,5", std::nullopt},   // a decimal comma is no number here
      {"12 ft", std::nullopt},  // nor a number with its unit
      {"", std::nullopt},
      {"nan", std::nullopt},
      {"inf", std::nullopt},
      {"1e999", std::nullopt},  // past a double's range
      {true, std::nullopt},     // a flag is no 1
      {nullptr, std::nullopt},
      {Json::array({1}), std::nullopt},
      {Json::object({{"v", 1}}), std::nullopt},
      {std::numeric_limits<double>::infinity(), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(numberOrNumberText(&c.value), c.read) << c.value.dump();
  EXPECT_EQ(numberOrNumberText(nullptr), std::nullopt);
}
