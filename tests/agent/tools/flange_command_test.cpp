// The flange request answered without a model.

#include "agent/tools/flange_command.h"
#include "core/utils/json.h"

#include <gtest/gtest.h>

namespace {

Json flange(const char* size, std::optional<double> psi, Json more = Json::object()) {
  Json r{{"type", "Flange"}, {"size", size}};
  if (psi) r["workingPressure"] = *psi;
  r.update(more);
  return r;
}

}  // namespace

TEST(FlangeCommand, AnExactFlangeOpensWithItsSummary) {
  const QList<Json> rows{Json{{"type", "Drill Pipe"}, {"size", "5"}}, flange("13-5/8\"", 5000),
                         flange("13-5/8\"", 10000,
                                Json{{"studQty", 20},
                                     {"studDiameter", "1 7/8"},
                                     {"gasketType", "BX"},
                                     {"gasketNumber", "159"},
                                     {"muTorque", 2889.6}})};
  const auto c = FlangeCommand::resolve("show 13 5/8 10k flange", rows);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->query, "13 5/8 10k");
  EXPECT_EQ(c->type, "Flange");
  EXPECT_EQ(c->reply,
            "I opened the 13 5/8 in, 10,000 psi flange in Data Sheets.\n\n20 studs • stud diameter 1 7/8 • gasket "
            "BX-159 • make-up torque 2,890 ft-lb");
}

TEST(FlangeCommand, WithoutTheExactOneTheNearestOpens) {
  const QList<Json> rows{flange("11\"", 10000), flange("13-5/8\"", 5000), flange("13-5/8\"", 15000)};
  const auto c = FlangeCommand::resolve("Show 13 5/8 10k flange", rows);
  ASSERT_TRUE(c);
  EXPECT_TRUE(
      c->reply.startsWith("I could not find a 13 5/8 in, 10,000 psi flange in Data Sheets. I opened the closest "
                          "available match: 11 in, 10,000 psi."))
      << c->reply.toStdString();
  EXPECT_TRUE(c->reply.endsWith("No additional specifications are stored."));
}

TEST(FlangeCommand, WhatCountsAsAFlangeRequest) {
  const QList<Json> rows{flange("13-5/8\"", 5000)};
  const auto byPressure = FlangeCommand::resolve("find flanges 5000 psi", rows);
  ASSERT_TRUE(byPressure);
  EXPECT_EQ(byPressure->query, "5k");
  EXPECT_EQ(byPressure->reply, "I opened the flange data sheets filtered to 5,000 psi.");
  EXPECT_EQ(FlangeCommand::resolve("open flange data sheets", rows)->reply, "I opened the flange data sheets.");
  EXPECT_EQ(FlangeCommand::resolve("open flange data sheets", {})->reply,
            "There are no flange records in Data Sheets yet.");
  EXPECT_FALSE(FlangeCommand::resolve("what is a flange", rows));
  EXPECT_FALSE(FlangeCommand::resolve("show a 13 5/8 casing", rows));
  EXPECT_EQ(FlangeCommand::pressureIn("5,000 psi"), std::nullopt);
  EXPECT_EQ(FlangeCommand::pressureIn("500 psi"), std::nullopt);
  EXPECT_EQ(FlangeCommand::pressureIn("2.5k psi"), 2500);
  EXPECT_EQ(FlangeCommand::pressureIn("10000psi"), 10000);
  EXPECT_EQ(FlangeCommand::sizeIn("21-1/4")->first, "21 1/4");
  EXPECT_FALSE(FlangeCommand::sizeIn("5/0 and 2 1/0"));
  EXPECT_FALSE(FlangeCommand::sizeIn("a 5/8 flange"));
}
