#include "features/tallies/models/ordered_map.h"

#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

QStringList keysOf(const OrderedMap<QString, int>& m) {
  QStringList out;
  for (const auto& [k, v] : m) out << k;
  return out;
}

// Small maps are searched along their keys and large ones through an index: every size
// around the point where the index starts must find, overwrite in place and remove alike.
TEST(OrderedMap, FindsOverwritesAndRemovesAtEverySize) {
  for (int n : {0, 1, 6, 7, 8, 9, 15, 40}) {
    OrderedMap<QString, int> m;
    QStringList order;
    for (int i = 0; i < n; ++i) {
      m.set(QStringLiteral("k%1").arg(i), i);
      order << QStringLiteral("k%1").arg(i);
    }
    ASSERT_EQ(m.size(), n);
    for (int i = 0; i < n; ++i) ASSERT_EQ(m.valueOr(order[i], -1), i) << n;
    EXPECT_FALSE(m.contains(QStringLiteral("absent"))) << n;
    if (n == 0) continue;

    // Setting a key again keeps its place.
    m.set(order[0], 100);
    EXPECT_EQ(keysOf(m), order) << n;
    EXPECT_EQ(*m.find(order[0]), 100) << n;

    // Removing from the middle keeps the order of the rest and every look-up right,
    // also when the map falls below the indexed size.
    const QString gone = order.takeAt(n / 2);
    EXPECT_TRUE(m.remove(gone)) << n;
    EXPECT_FALSE(m.remove(gone)) << n;
    EXPECT_FALSE(m.contains(gone)) << n;
    EXPECT_EQ(keysOf(m), order) << n;
    for (int i = 0; i < order.size(); ++i) EXPECT_TRUE(m.contains(order[i])) << n << " " << i;

    // Growing again after the removal indexes the new key too.
    m.set(QStringLiteral("new"), -7);
    EXPECT_EQ(m.valueOr(QStringLiteral("new"), 0), -7) << n;
    EXPECT_EQ(keysOf(m).last(), QStringLiteral("new")) << n;
    for (int i = 0; i < order.size(); ++i) EXPECT_TRUE(m.find(order[i])) << n << " " << i;
  }
}

}  // namespace
