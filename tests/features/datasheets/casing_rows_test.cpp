#include "features/datasheets/data/casing_row_maker.h"

#include <gtest/gtest.h>

#include <cmath>

// A joint as a casing list gives it: what the list names, the maker the rest.
TEST(CasingRows, TheMakerWorksOutWhatTheListLeavesOut) {
  const TubularData given{.size = QStringLiteral("9-5/8\""),
                          .nominalWeight = 47,
                          .grade = QStringLiteral("L-80"),
                          .connName = QStringLiteral("New VAM"),
                          .supplier = QStringLiteral("VAM/SMI"),
                          .jointLength = QStringLiteral("R-2"),
                          .driftLength = 6.0,
                          .colorBand3 = QStringLiteral("RED")};
  const TubularData row = makeCasingRow(given, CasingListRules::list1());
  EXPECT_EQ(row.id, QStringLiteral("csg_9-5-8\"_47.0_l-80_new_vam_vam-smi"));
  EXPECT_EQ(row.type, QStringLiteral("Casing/Tubing"));
  // No pipe ID on the list: the API body's for 9 5/8 in 47 lb/ft, and the volumes from it.
  ASSERT_TRUE(row.pipeID && row.fluidCapacity && row.fluidDisplacement);
  EXPECT_DOUBLE_EQ(*row.pipeID, 8.681);
  EXPECT_NEAR(*row.fluidCapacity, 8.681 * 8.681 / 1029.4, 1e-12);
  EXPECT_NEAR(*row.fluidDisplacement, (9.625 * 9.625 - 8.681 * 8.681) / 1029.4, 1e-12);
  // List 1 fixes nothing: the joint's own lengths and bands stay.
  EXPECT_EQ(row.jointLength, QStringLiteral("R-2"));
  EXPECT_EQ(row.driftLength, 6.0);
  EXPECT_EQ(row.colorBand3, QStringLiteral("RED"));
}

TEST(CasingRows, AListsRulesWinOverTheJointsValues) {
  const TubularData given{.size = QStringLiteral("2-7/8\""),
                          .nominalWeight = 6.4,
                          .grade = QStringLiteral("J-55"),
                          .pipeID = 2.441,
                          .connName = QStringLiteral("VAM FJL"),
                          .supplier = QStringLiteral("VAM/SMI"),
                          .jointLength = QStringLiteral("R-3"),
                          .driftLength = 6.0,
                          .colorBand3 = QStringLiteral("RED")};
  const TubularData row = makeCasingRow(given, CasingListRules::list5());
  EXPECT_EQ(row.id, QStringLiteral("csg5_2-7-8\"_6.4_j-55_vam_fjl_vam-smi"));
  EXPECT_EQ(row.pipeID, 2.441);  // the list's own ID is kept
  EXPECT_EQ(row.jointLength, QStringLiteral("R-2"));
  EXPECT_EQ(row.driftLength, 42.0);
  EXPECT_FALSE(row.colorBand3);
}

TEST(CasingRows, AJointWithoutAKnownBodyHasNoVolumes) {
  const TubularData given{.size = QStringLiteral("30\""),
                          .nominalWeight = 310,
                          .grade = QStringLiteral("X-56"),
                          .connName = QStringLiteral("RL-4S"),
                          .supplier = QStringLiteral("Dril-Quip")};
  const TubularData row = makeCasingRow(given, CasingListRules::list2());
  EXPECT_FALSE(row.pipeID);
  EXPECT_FALSE(row.fluidCapacity);
  EXPECT_FALSE(row.fluidDisplacement);
  // The fields the maker does not carry over stay absent even when given.
  const TubularData odd = makeCasingRow(TubularData{.id = QStringLiteral("x"),
                                                    .size = QStringLiteral("7\""),
                                                    .nominalWeight = 26,
                                                    .thread = QStringLiteral("NC50")},
                                        CasingListRules::list3());
  EXPECT_FALSE(odd.thread);
  EXPECT_EQ(odd.id, QStringLiteral("csg3_7\"_26.0___"));
  EXPECT_EQ(odd.grade, QString());
}
