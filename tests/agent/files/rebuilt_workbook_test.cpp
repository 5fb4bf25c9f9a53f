#include "agent/files/file_tools.h"

#include <gtest/gtest.h>

TEST(RebuiltWorkbook, ANewWorkbookNeverStandsInForTheUsersOwn) {
  WorkFileStore store;
  store.add(WorkFile{"Trip sheet day 1.xlsx", "", "x"});
  store.add(WorkFile{"Tally.xlsx", "", "x"});
  store.add(WorkFile{"Trip sheet day 1.csv", "", "x"});
  store.add(WorkFile{"Mud report March.xlsx", "", "x"});
  store.markMade("Mud report March.xlsx");
  struct Case {
    QString key;
    std::optional<QString> replaced;
  };
  const Case cases[] = {
      {"Trip sheet day 2 ", "Trip sheet day 1.xlsx"},  // 15 of 16 characters in common
      {"TRIP SHEET DAY 1.XLSX Trip", "Trip sheet day 1.xlsx"},
      {" Trip sheet", "Trip sheet day 1.xlsx"},  // 10 of 16: at least 0.6
      {"Trip shee", std::nullopt},               // 9: under 0.6 of 16
      {"Tally summary ", std::nullopt},          // 5: under 8, however short the name
      {"Tally", std::nullopt},
      {"Mud report March (2) ", std::nullopt},  // made in this chat: never the user's
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(FileTools::_rebuiltWorkbook(store, c.key), c.replaced) << c.key.toStdString();
}
