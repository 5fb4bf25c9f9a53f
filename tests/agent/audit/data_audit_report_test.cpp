#include "audit_tables.h"

#include <gtest/gtest.h>

using F = DataAudit::Found;

TEST(DataAuditReport, SheetPrefixesFollowTheNumberOfNamedTables) {
  EXPECT_EQ(DataAudit::report({{"Tally", {{1, "Row 2: bad."}}}}), QStringList{"Row 2: bad."});
  // Two sheets: every line names its sheet, also when only one sheet has findings.
  EXPECT_EQ(DataAudit::report({{"Tally", {{1, "Row 2: bad."}}}, {"BHA", {}}}), QStringList{"Tally: Row 2: bad."});
  const auto three =
      DataAudit::report({{"A", {{2, "x."}, {2, "y."}}}, {"B", {{2, "x."}}}, {"C", {{2, "x."}, {2, "y."}}}});
  EXPECT_EQ(three, (QStringList{"3 sheets: x.", "A, C: y."}));
}

TEST(DataAuditReport, WorstFirstAndAtMostTen) {
  DataAudit::Findings eleven;
  for (int i = 1; i <= 11; ++i) eleven.append({2, QString("Finding %1.").arg(i)});
  auto lines = DataAudit::report({{"", eleven}});
  ASSERT_EQ(lines.size(), 11);
  EXPECT_EQ(lines.last(), "and 1 more.");
  eleven.removeLast();
  lines = DataAudit::report({{"", eleven}});
  EXPECT_EQ(lines.size(), 10);
  EXPECT_NE(lines.last(), "and 0 more.");

  lines = DataAudit::report({{"", {{1, "first one."}, {2, "gap."}, {1, "second one."}, {0, "broken."}}}});
  EXPECT_EQ(lines, (QStringList{"broken.", "first one.", "second one.", "gap."}));
  // The same text twice is one finding, with the severity first seen.
  EXPECT_EQ(DataAudit::report({{"", {{2, "same."}, {1, "other."}, {0, "same."}}}}), (QStringList{"other.", "same."}));
  EXPECT_TRUE(DataAudit::report({}).isEmpty());
}

TEST(DataAuditReport, TableWithoutHeaderGivesOnlyTheCellScan) {
  const auto found = DataAudit::audit(table({{"alpha", "beta"}, {"#REF!", "1"}, {"Well:", ""}}));
  EXPECT_EQ(texts(found), QStringList{"Cell A2 shows #REF!."});
}

TEST(DataAuditReport, BlankFormLabelsAboveTheHeader) {
  const auto t = table({{"Well:", "", "A-12"},
                        {"Rig:", "", "", "", "R7"},
                        {"Signature:", ""},
                        {"Page 1 of 2:", ""},
                        {"Driller :  ", ""},
                        {"No.", "Length"},
                        {"1", "30"},
                        {"2", "30"}});
  const auto found = texts(DataAudit::audit(t));
  EXPECT_TRUE(found.contains("Nothing filled in for: Rig, Driller.")) << found.join("\n").toStdString();
}
