#include "audit_tables.h"

#include <gtest/gtest.h>

namespace {

using Source = DataAudit::SourceFile;

// A tally of joints 1..n of 30 ft each, with changes by joint number.
AuditTable tally(int n, const QHash<int, QString>& lengths = {}, bool withTotal = false, double totalShift = 0) {
  QList<QStringList> rows = {withTotal ? QStringList{"Jt No.", "Length", "Total"} : QStringList{"Jt No.", "Length"}};
  double total = 0;
  for (int i = 1; i <= n; ++i) {
    const QString len = lengths.value(i, "30");
    total += len.toDouble();
    QStringList r = {QString::number(i), len};
    if (withTotal) r.append(QString::number(total + (i == n ? totalShift : 0)));
    rows.append(r);
  }
  return table(rows);
}

Source file(const QString& name, const AuditTable& t, const QString& sheet = {}) { return {name, {{sheet, t}}}; }

}  // namespace

TEST(DataAuditCompare, OneDifferingJoint) {
  const auto lines =
      DataAudit::compareFiles({file("A", tally(40, {{17, "9.45"}})), file("B", tally(40, {{17, "9.54"}}))}, 1);
  EXPECT_EQ(lines, QStringList{"Jt No. 17: length 9.45 in A but 9.54 in B."});
  // Within 0.01 the lengths agree.
  EXPECT_TRUE(DataAudit::compareFiles({file("A", tally(40, {{17, "9.45"}})), file("B", tally(40, {{17, "9.455"}}))}, 1)
                  .isEmpty());
}

TEST(DataAuditCompare, TablesMustShareEnoughRows) {
  EXPECT_TRUE(DataAudit::compareFiles({file("A", tally(4, {{2, "20"}})), file("B", tally(4))}, 1).isEmpty());
  QHash<int, QString> four = {{1, "20"}, {2, "20"}, {3, "20"}, {4, "20"}};
  EXPECT_TRUE(DataAudit::compareFiles({file("A", tally(10, four)), file("B", tally(10))}, 1).isEmpty());
}

TEST(DataAuditCompare, CountsTotalsAndTheCap) {
  auto lines = DataAudit::compareFiles({file("A", tally(20, {}, true)), file("B", tally(21, {}, true))}, 1);
  EXPECT_EQ(lines,
            (QStringList{"The running total ends at 600 in A but 630 in B.", "A has 20 numbered rows, B has 21."}));
  EXPECT_TRUE(
      DataAudit::compareFiles({file("A", tally(20, {}, true, 0.03)), file("B", tally(20, {}, true))}, 1).isEmpty());

  QHash<int, QString> ten;
  for (int i = 1; i <= 10; ++i) ten.insert(i, "31");
  lines = DataAudit::compareFiles({file("A", tally(40, ten)), file("B", tally(40))}, 1);
  ASSERT_EQ(lines.size(), 7);
  EXPECT_EQ(lines.first(), "Jt No. 1: length 31 in A but 30 in B.");
  EXPECT_EQ(lines.last(), "and 4 more differences between A and B.");
}

TEST(DataAuditCompare, IdentityToolsAndSerials) {
  const AuditTable a = table({{"Well Name:", "A-12"},
                              {"Rig:", "R7"},
                              {"Tool", "Serial", "Length", "OD"},
                              {"Bit", "S-100", "1", "8.5"},
                              {"Motor", "S-200", "30", "6.75"},
                              {"Jar", "S-300", "32", "6.5"},
                              {"Stab", "S-600", "5", "8"},
                              {"Sub", "S-400", "3", "6.5"},
                              {"Sub", "S-500", "3", "6.5"}});
  const AuditTable b = table({{"Well name: a-12"},
                              {"Rig: R9"},
                              {"Tool", "Serial", "Length", "OD"},
                              {"Bit", "S-100", "1", "8.5"},
                              {"Motor", "S-200", "31", "6.75"},
                              {"Jar", "S-300", "32", "6.5"},
                              {"Stab", "S-600", "5", "8"},
                              {"Sub", "S-400", "3", "6.5"},
                              {"Sub", "S-500", "4", "6.5"},
                              {"Sub2", "S-200", "99", "1"}});
  const auto lines = DataAudit::compareFiles({file("A", a), file("B", b)}, 1);
  EXPECT_EQ(lines, (QStringList{"Rig is \"R7\" in A but \"R9\" in B.", "Serial S-200: length 30 in A but 31 in B.",
                                "Serial S-500: length 3 in A but 4 in B.", "motor: length 30 in A but 31 in B."}));
}

TEST(DataAuditCompare, WhichPairsAreCompared) {
  const auto a = file("A", tally(10, {{3, "31"}}));
  const auto b = file("B", tally(10));
  const auto c = file("C", tally(10, {{5, "32"}}));
  EXPECT_EQ(DataAudit::compareFiles({a, b, c}, 1),
            (QStringList{"Jt No. 3: length 31 in A but 30 in B.", "Jt No. 3: length 31 in A but 30 in C.",
                         "Jt No. 5: length 30 in A but 32 in C."}));
  QList<Source> nine;
  for (int i = 0; i < 8; ++i) nine.append(file(QString("F%1").arg(i), tally(10)));
  nine.append(file("F8", tally(10, {{1, "40"}})));
  EXPECT_TRUE(DataAudit::compareFiles(nine, 9).isEmpty());
}

TEST(DataAuditCompare, MissedFindings) {
  const QStringList f = {"Row 12: length 3.5 is out of line (about 40).",
                         "Nothing filled in for: Driller, Toolpusher."};
  EXPECT_EQ(DataAudit::missedFindings("Row 12 has a length that is odd; about 40 ft.", f), QStringList{f[1]});
  EXPECT_EQ(DataAudit::missedFindings("Row 12 only.", f), f);
  EXPECT_TRUE(DataAudit::missedFindings("NOTHING filled for DRILLER!", f.mid(1)).isEmpty());
  EXPECT_EQ(DataAudit::missedFindings("length 2.5", {"Length 2.50 is odd."}), QStringList{"Length 2.50 is odd."});
  EXPECT_TRUE(DataAudit::missedFindings("", {}).isEmpty());
}

TEST(DataAuditCompare, CheckRowsAuditsOneUnnamedTable) {
  EXPECT_EQ(DataAudit::checkRows(table({{"No.", "Length"}, {"1", "30"}, {"2", "-1"}})),
            QStringList{"Row 3: length -1 isn't possible."});
  EXPECT_TRUE(DataAudit::checkRows({}).isEmpty());
}
