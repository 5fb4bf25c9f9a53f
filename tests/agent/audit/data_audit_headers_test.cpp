#include "audit_tables.h"

#include <gtest/gtest.h>

TEST(DataAuditHeaders, RolesOfHeaders) {
  const std::pair<const char*, const char*> cases[] = {
      {"Length (ft)", "length"}, {"OD, in", "od"},    {"Cum. Length", "total"},   {"Joint_No", "number"},
      {"Depth m", "md"},         {"Density", "mw"},   {"Remarks", nullptr},       {"  JT  #", "number"},
      {"S/N", "serial"},         {"الطول", "length"}, {"SIDPP (psi)", "positive"}};
  for (const auto& [header, want] : cases) {
    const auto r = DataAudit::role(header);
    if (want) EXPECT_EQ(r.value_or("none"), want) << header;
    else EXPECT_FALSE(r) << header;
  }
  EXPECT_EQ(DataAudit::plain("Cum.  Length [ft]"), "cum. length");
}

TEST(DataAuditHeaders, HeaderRows) {
  EXPECT_TRUE(DataAudit::isHeader(table({{"No.", "Length"}})[0]));
  EXPECT_FALSE(DataAudit::isHeader(table({{"No.", "Remarks", "Comments"}})[0]));
  EXPECT_FALSE(DataAudit::isHeader(table({{"No.", "Length", "5"}})[0]));
  // The fallback: three role-less headers over numeric rows, within the first 50 rows.
  QList<QStringList> rows = {{"Pump", "Liner", "Efficiency"}, {"1", "6.5", "95"}, {"2", "6", "97"}, {"3", "6", "96"}};
  EXPECT_EQ(DataAudit::headers(table(rows)), QList<int>{0});
  QList<QStringList> late;
  for (int i = 0; i < 50; ++i) late.append({QString("note %1").arg(i)});
  late += rows;
  EXPECT_TRUE(DataAudit::headers(table(late)).isEmpty());
  rows.removeLast();
  EXPECT_TRUE(DataAudit::headers(table(rows)).isEmpty());  // only 2 numeric rows follow
}

TEST(DataAuditHeaders, TablesPassOverUnitsRowsAndEndAtForms) {
  const auto t = table({{"No.", "Length", "OD"},
                        {"", "ft", "in"},
                        {"1", "30", "5"},
                        {"", "ft", "in"},
                        {"Total:", "30"},
                        {"2", "31", "5"},
                        {"Prepared by: Sam"},
                        {"3", "30", "5"}});
  const auto tables = DataAudit::tables(t, {0});
  ASSERT_EQ(tables.size(), 1);
  QList<int> numbers;
  for (const auto& [n, cells] : tables[0].second) numbers.append(n);
  EXPECT_EQ(numbers, (QList<int>{3, 4, 5, 6}));
  EXPECT_TRUE(DataAudit::tables(table({{"No.", "Length"}, {"Remarks:"}, {"1", "2"}}), {0})[0].second.isEmpty());
}

TEST(DataAuditHeaders, SectionHeaders) {
  const auto t = table({{"No.", "Length"},
                        {"1", "30"},
                        {"Pump", "Liner", "Stroke"},
                        {""},
                        {"1", "6", "12"},
                        {"Alpha", "Beta"},
                        {"1", "2"},
                        {"Alpha", "Beta", "Gamma:"},
                        {"1", "2", "3"}});
  EXPECT_EQ(DataAudit::headers(t), (QList<int>{0, 2}));
}

TEST(DataAuditHeaders, Blocks) {
  const auto two = DataAudit::blocks(table({{"No.", "Length", "Total", "No.", "Length", "Total"}})[0]);
  ASSERT_EQ(two.size(), 2);
  EXPECT_EQ(two[1].first().first, 3);
  EXPECT_EQ(DataAudit::blocks(table({{"Length", "Length", "Length"}})[0]).size(), 3);
  EXPECT_EQ(DataAudit::blocks(table({{"Remarks", "", "Comments"}})[0]).size(), 1);
}
