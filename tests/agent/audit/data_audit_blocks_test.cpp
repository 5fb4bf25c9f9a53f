#include "audit_tables.h"

#include <gtest/gtest.h>
#include "support/processor_time.h"

namespace {

QStringList audited(const QList<QStringList>& rows) { return texts(DataAudit::audit(table(rows))); }

QString dump(const QStringList& l) { return l.join("\n"); }

}  // namespace

TEST(DataAuditBlocks, Numbering) {
  const auto found =
      audited({{"Joint", "Length"}, {"1", "30"}, {"2", "30"}, {"3", "30"}, {"5", "30"}, {"5", "30"}, {"7", "30"}});
  EXPECT_TRUE(found.contains("Joint numbering skips 4, 6.")) << dump(found).toStdString();
  EXPECT_TRUE(found.contains("Joint numbering repeats 5."));
  const auto missing = audited({{"Joint", "Length"}, {"1", "30"}, {"2", "30"}, {"3", "30"}, {"N/A", "30"}});
  EXPECT_TRUE(missing.contains("1 rows have no Joint.")) << dump(missing).toStdString();
}

TEST(DataAuditBlocks, NumbersPastExactWholesAreNoJointNumbers) {
  // A serial typed into the number column is not a joint number, and a gap up to 10^15 is
  // collected up to 8, never walked through.
  testsupport::CpuTimer t;
  t.start();
  const auto found = audited({{"Joint", "Length"},
                              {"1", "30"},
                              {"1000000000000000", "30"},
                              {"3", "30"},
                              {"90071992547409930", "30"},
                              {"1e300", "30"}});
  EXPECT_LT(t.elapsed(), 5000);  // a hang guard: a loaded machine runs tests many times slower
  EXPECT_TRUE(found.contains("Joint numbering skips 2, 3, 4, 5, 6, 7, 8, 9.")) << dump(found).toStdString();
  EXPECT_TRUE(found.contains("2 rows have no Joint."));
}

TEST(DataAuditBlocks, RunningTotalsAndFootSums) {
  const auto found = audited(
      {{"No.", "Length", "Total"}, {"1", "30", "30"}, {"2", "30", "60"}, {"3", "30", "95"}, {"4", "30", "125"}});
  EXPECT_EQ(found, QStringList{"Row 4: Total 95 isn't the row above plus its length (90.00)."});
  const auto foot = audited({{"Tool", "Length"},
                             {"DP", "30"},
                             {"HWDP", "31"},
                             {"Total", "61.05"},
                             {"DC", "30"},
                             {"DC2", "30"},
                             {"Total", "70"}});
  EXPECT_EQ(foot, QStringList{"Row 7 (Total): Length 70 isn't the sum of the rows above (60)."});
  // A row with only a number and a total is no data row.
  EXPECT_TRUE(audited({{"No.", "Length", "Total"}, {"1", "30", "30"}, {"2", "", "999"}, {"3", "30", "60"}}).isEmpty());
}

TEST(DataAuditBlocks, Lengths) {
  const auto found =
      audited({{"Tool", "Length"}, {"DP 3 jts", "93"}, {"HWDP 3 jts", "31.5"}, {"DC", "abc"}, {"Sub", "0"}});
  EXPECT_EQ(found, (QStringList{"Row 3 (HWDP 3 jts): 31.5 ft is 10.5 ft per joint, which isn't normal.",
                                "Row 4 (DC): length \"abc\" isn't a number.", "Row 5 (Sub): length 0 isn't possible."}))
      << dump(found).toStdString();
}

TEST(DataAuditBlocks, Diameters) {
  const auto found = audited({{"No.", "OD", "ID"},
                              {"1", "5 1/2", "4.778"},
                              {"2", "5 7/4", ""},
                              {"3", "0", "0"},
                              {"4", "5", "5"},
                              {"5", "12", "2"},
                              {"6", "5", "2"}});
  EXPECT_EQ(found, (QStringList{"ID is empty in row 3.", "Row 3: O.D. \"5 7/4\" isn't a normal size.",
                                "Row 4: O.D. 0 isn't a possible size.", "Row 4: I.D. 0 is not smaller than O.D. 0.",
                                "Row 5: I.D. 5 is not smaller than O.D. 5.",
                                "Row 6: O.D. 12 is far bigger than the rows around it."}))
      << dump(found).toStdString();
  EXPECT_TRUE(audited({{"No.", "OD"}, {"1", "5"}, {"2", "9"}, {"3", "5"}}).isEmpty());
}

TEST(DataAuditBlocks, MudWeightsAndPositives) {
  struct Case {
    const char* header;
    const char* value;
    bool possible;
  } cases[] = {{"MW (sg)", "1.2", true},
               {"MW (sg)", "12", false},
               {"MW", "12", true},
               {"MW", "27", false},
               {"Mud weight ppg", "2", false}};
  for (const auto& c : cases) {
    const auto found = audited({{"No.", c.header}, {"1", c.value}, {"2", c.value}});
    EXPECT_EQ(found.isEmpty(), c.possible) << c.header << " " << c.value << dump(found).toStdString();
  }
  EXPECT_EQ(audited({{"No.", "SPP"}, {"1", "-5"}, {"2", "100"}}), QStringList{"Row 2: SPP -5 can't be negative."});
}

TEST(DataAuditBlocks, PlaceholdersEmptyCellsAndUnits) {
  const auto found = audited({{"No.", "Length", "Depth"},
                              {"1", "9999", "100"},
                              {"2", "9,999", "200"},
                              {"3", "30 ft", ""},
                              {"4", "9 m", "400"}});
  EXPECT_EQ(found.mid(0, 2), (QStringList{"Row 2: Length 9999 looks like a placeholder, not a reading.",
                                          "Row 3: Length 9999 looks like a placeholder, not a reading."}));
  EXPECT_TRUE(found.contains("Length mixes units: ft, m.")) << dump(found).toStdString();
  EXPECT_TRUE(found.contains("Depth is empty in row 4."));
  QList<QStringList> rows = {{"No.", "Length", "Remarks"}};
  for (int i = 1; i <= 10; ++i) rows.append({QString::number(i), "30", i <= 3 ? "" : "ok"});
  EXPECT_TRUE(audited(rows).contains("Remarks is empty in rows 2, 3, 4."));
  rows[4][2] = "";
  EXPECT_TRUE(audited(rows).isEmpty()) << dump(audited(rows)).toStdString();
}

TEST(DataAuditBlocks, DepthsSerialsAndDuplicates) {
  const auto dated = audited({{"Date", "Depth"}, {"2025-01-01", "100"}, {"2025-01-02", "90"}});
  EXPECT_EQ(dated, QStringList{"Row 3: Depth 90 is less than the row above (100)."});
  EXPECT_TRUE(audited({{"No.", "Depth"}, {"1", "100"}, {"2", "90"}}).isEmpty());
  const auto tvd = audited({{"MD", "TVD"}, {"1000", "1002"}, {"2000", "1990"}});
  EXPECT_EQ(tvd, QStringList{"Row 2: TVD 1002 is deeper than MD 1000."});
  const auto serials = audited({{"Serial", "Length", "Tool", "Remarks"},
                                {"SN-1", "30", "DP", "new"},
                                {"SN-2", "31", "DC", "old"},
                                {"SN-1", "30", "DP", "new"}});
  EXPECT_EQ(serials, (QStringList{"Serial SN-1 is on rows 2 and 4.", "Rows 2 and 4 are exactly the same."}));
}

TEST(DataAuditBlocks, TwoSpellings) {
  QList<QStringList> rows = {{"No.", "Component", "Length"}};
  const QStringList names = {"BHA", "bha", "B.H.A.", "Mud motor", "BHA", "BHA", "BHA", "BHA"};
  for (int i = 0; i < names.size(); ++i) rows.append({QString::number(i + 1), names[i], "30"});
  // "Component" is the tool role; the rule looks at columns without a role.
  rows[0][1] = "Item name";
  EXPECT_TRUE(audited(rows).contains("Item name is written both as \"BHA\" and \"bha\"."))
      << dump(audited(rows)).toStdString();
  rows.removeLast();
  EXPECT_TRUE(audited(rows).isEmpty());
}

TEST(DataAuditBlocks, OneDataRowGivesOnlyPlaceholders) {
  EXPECT_EQ(audited({{"No.", "Length", "OD"}, {"1", "-999", "0"}}),
            QStringList{"Row 2: Length -999 looks like a placeholder, not a reading."});
}

TEST(DataAuditBlocks, SpreadIsJudgedFromTheColumnItself) {
  // A column spread about 17 % each way around its median is not a column of outliers; a
  // value three times the median is.
  QList<QStringList> rows{{"Joint", "Flow rate"}};
  const char* spread[] = {"420", "500", "580", "430", "570", "450", "550", "490", "510", "425", "575", "500"};
  for (int i = 0; i < 12; ++i) rows.append({QString::number(i + 1), spread[i]});
  const QStringList even = audited(rows);
  EXPECT_FALSE(dump(even).contains("out of line")) << dump(even).toStdString();
  rows[6][1] = "1500";
  const QStringList one = audited(rows);
  EXPECT_EQ(one.filter("out of line").size(), 1) << dump(one).toStdString();
  EXPECT_TRUE(one.filter("out of line").value(0).contains("1500"));
}

TEST(DataAuditBlocks, AnIdColumnIsARecordNumberUnlessADiameterStandsBeside) {
  const QStringList numbered = audited(
      {{"ID", "Depth m", "MW ppg"}, {"1501", "1500", "10.2"}, {"1502", "1510", "10.2"}, {"1503", "1520", "10.3"}});
  EXPECT_FALSE(dump(numbered).contains("I.D.")) << dump(numbered).toStdString();
  const QStringList sized = audited({{"OD", "ID"}, {"5", "4.276"}, {"5", "1501"}, {"5", "4.276"}});
  EXPECT_TRUE(dump(sized).contains("I.D. 1501 isn't a possible size.")) << dump(sized).toStdString();
}

TEST(DataAuditBlocks, AForeignUnitIsNamedWhereItStands) {
  const QStringList found = audited({{"Joint", "Depth m"},
                                     {"1", "1500"},
                                     {"2", "1800"},
                                     {"3", "2100"},
                                     {"4", "7380 ft"},
                                     {"5", "2400"},
                                     {"6", "2700"}});
  EXPECT_TRUE(found.contains("Row 5: Depth m \"7380 ft\" is in ft, the column is in m.")) << dump(found).toStdString();
  // The row after it is not blamed for being shallower.
  EXPECT_FALSE(dump(found).contains("Row 6")) << dump(found).toStdString();
}
