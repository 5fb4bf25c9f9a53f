#include "features/conversions/models/tool_equivalence.h"

#include <QStringList>
#include <gtest/gtest.h>
#include "support/qt_print.h"

namespace {

constexpr auto metric = MeasurementSystem::metric;
constexpr auto imperial = MeasurementSystem::imperial;

TEST(ToolEquivalence, ReadsTypedSizes) {
  for (const char* t : {"1-1/8", "1 1/8", "1 - 1/8", "1 1/8 in", " 1 1/8\" "})
    EXPECT_EQ(ToolEquivalenceCalculator::parseSize(QString::fromLatin1(t), imperial), 1.125) << t;
  EXPECT_EQ(ToolEquivalenceCalculator::parseSize(QStringLiteral("9/16"), imperial), 0.5625);
  EXPECT_EQ(ToolEquivalenceCalculator::parseSize(QStringLiteral("1,5"), imperial), 1.5);
  EXPECT_EQ(ToolEquivalenceCalculator::parseSize(QStringLiteral("13,5 mm"), metric), 13.5);
  for (const char* t : {"1/0", "-13", "0", "abc", "", "1 1/8 1", "inch"})
    EXPECT_FALSE(ToolEquivalenceCalculator::parseSize(QString::fromLatin1(t), imperial)) << t;
}

TEST(ToolEquivalence, UnitOfTheOtherSystemIsNotRead) {
  // "13 in" in a metric field is not 13 mm; "19 mm" in an imperial field is not 19 in.
  for (const char* t : {"13 in", "13in", "13 inches", "13\""})
    EXPECT_FALSE(ToolEquivalenceCalculator::parseSize(QString::fromLatin1(t), metric)) << t;
  for (const char* t : {"19 mm", "19mm", "19 millimetres"})
    EXPECT_FALSE(ToolEquivalenceCalculator::parseSize(QString::fromLatin1(t), imperial)) << t;
  EXPECT_FALSE(ToolEquivalenceCalculator::calculate(QStringLiteral("13 in"), metric));
  EXPECT_FALSE(HammerWrenchCalculator::calculate(QStringLiteral("19 mm"), imperial));
  EXPECT_EQ(ToolEquivalenceCalculator::parseSize(QStringLiteral("19 mm"), metric), 19);
}

TEST(ToolEquivalence, NearestSizes) {
  const auto e = ToolEquivalenceCalculator::calculate(QStringLiteral("13"), metric);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->nearestMetric.label, "13 mm");
  EXPECT_EQ(e->nearestMetric.difference, 0);
  EXPECT_EQ(e->nearestImperial.label, "1/2 in");
  EXPECT_NEAR(e->nearestImperial.difference, 0.3, 1e-9);
  EXPECT_EQ(e->exactConversion(), "0.5118 in");

  const auto i = ToolEquivalenceCalculator::calculate(QStringLiteral("9/16"), imperial);
  ASSERT_TRUE(i);
  EXPECT_EQ(i->exactConversion(), "14.287 mm");
  EXPECT_EQ(i->nearestImperial.label, "9/16 in");
  EXPECT_EQ(i->nearestMetric.label, "14 mm");

  EXPECT_EQ(ToolEquivalenceCalculator::calculate(QStringLiteral("6.5"), metric)->nearestMetric.label, "6 mm");
  EXPECT_EQ(ToolEquivalenceCalculator::calculate(QStringLiteral("1 1/16"), imperial)->nearestImperial.label,
            "1 1/16 in");
  EXPECT_TRUE(ToolEquivalenceCalculator::calculate(QStringLiteral("6"), metric));
  EXPECT_TRUE(ToolEquivalenceCalculator::calculate(QStringLiteral("200"), metric));
  for (const char* t : {"5.9", "200.1"})
    EXPECT_FALSE(ToolEquivalenceCalculator::calculate(QString::fromLatin1(t), metric)) << t;
  EXPECT_FALSE(ToolEquivalenceCalculator::calculate(QStringLiteral("8"), imperial));
}

TEST(ToolEquivalence, SelectableSizes) {
  const auto imp = ToolEquivalenceCalculator::selectableSizes(imperial);
  ASSERT_EQ(imp.size(), 64u);
  EXPECT_EQ(imp.front().label, "1/4 in");
  EXPECT_EQ(imp[13].value, "1-1/16");
  EXPECT_EQ(imp[14].value, "1 1/8");
  EXPECT_EQ(imp[32].value, "2-15/16");
  EXPECT_EQ(imp.back().label, "8 in");
  EXPECT_DOUBLE_EQ(imp.back().millimeters, 203.2);

  const auto met = ToolEquivalenceCalculator::selectableSizes(metric);
  ASSERT_EQ(met.size(), 86u);
  QStringList values;
  for (const auto& c : met) values << c.value;
  EXPECT_EQ(values.mid(16, 3), (QStringList{"22", "22.225", "23"}));
  EXPECT_TRUE(values.contains("26.987"));
  EXPECT_TRUE(values.contains("36.512"));
  EXPECT_TRUE(values.contains("46.037"));
  EXPECT_TRUE(values.contains("74.612"));
  EXPECT_TRUE(values.contains("155.575"));
  EXPECT_EQ(met.back().label, "200 mm");
}

TEST(HammerWrench, FromBoltDiameter) {
  const auto mid = HammerWrenchCalculator::calculate(QStringLiteral("9/16"), imperial);
  ASSERT_TRUE(mid);
  EXPECT_EQ(mid->size.boltLabel, "1/2");
  EXPECT_FALSE(mid->isExact());
  for (const auto& [text, system] : {std::pair{"2-1/2", imperial}, std::pair{"63.5", metric}}) {
    const auto r = HammerWrenchCalculator::calculate(QString::fromLatin1(text), system);
    ASSERT_TRUE(r) << text;
    EXPECT_EQ(r->size.boltLabel, "2-1/2");
    EXPECT_EQ(r->size.acrossFlatsLabel, "3-7/8");
    EXPECT_TRUE(r->isExact());
    EXPECT_EQ(r->inputKind, HammerWrenchInputKind::boltDiameter);
  }
  EXPECT_TRUE(HammerWrenchCalculator::calculate(QStringLiteral("12.7"), metric));
  EXPECT_TRUE(HammerWrenchCalculator::calculate(QStringLiteral("101.6"), metric));
  EXPECT_FALSE(HammerWrenchCalculator::calculate(QStringLiteral("4.1"), imperial));
  EXPECT_FALSE(HammerWrenchCalculator::calculate(QStringLiteral("0.4"), imperial));
}

TEST(HammerWrench, FromAcrossFlats) {
  const auto r = HammerWrenchCalculator::fromAcrossFlats(QStringLiteral("27"), metric);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->size.boltLabel, "5/8");
  EXPECT_TRUE(r->isExact());
  EXPECT_EQ(r->inputKind, HammerWrenchInputKind::acrossFlats);
  EXPECT_FALSE(HammerWrenchCalculator::fromAcrossFlats(QStringLiteral("7"), imperial));
  EXPECT_TRUE(HammerWrenchCalculator::fromAcrossFlats(QStringLiteral("22.225"), metric));
  EXPECT_TRUE(HammerWrenchCalculator::fromAcrossFlats(QStringLiteral("155.575"), metric));
}

TEST(HammerWrench, TableAndMetricLabels) {
  const auto& t = HammerWrenchCalculator::table();
  ASSERT_EQ(t.size(), 21u);
  const char* bolts[] = {"12.7 mm", "15.9 mm", "19 mm",   "22.2 mm", "25.4 mm", "28.6 mm", "31.8 mm",
                         "34.9 mm", "38.1 mm", "41.3 mm", "44.4 mm", "47.6 mm", "50.8 mm", "57.1 mm",
                         "63.5 mm", "69.8 mm", "76.2 mm", "82.5 mm", "88.9 mm", "95.3 mm", "101.6 mm"};
  const char* flats[] = {"22.2 mm", "27 mm",    "31.8 mm",  "36.5 mm", "41.3 mm",  "46 mm",   "50.8 mm",
                         "55.6 mm", "60.3 mm",  "65.1 mm",  "69.8 mm", "74.6 mm",  "79.4 mm", "88.9 mm",
                         "98.4 mm", "107.9 mm", "117.5 mm", "127 mm",  "136.5 mm", "146 mm",  "155.6 mm"};
  for (size_t i = 0; i < t.size(); ++i) {
    EXPECT_EQ(t[i].boltMetricLabel(), bolts[i]) << i;
    EXPECT_EQ(t[i].acrossFlatsMetricLabel(), flats[i]) << i;
  }
}

TEST(HandTools, KindsTitlesAndSystems) {
  const auto kinds = handtoolkind::all();
  ASSERT_EQ(kinds.size(), 8u);
  EXPECT_EQ(handtoolkind::title(kinds.back()), "Hammer / slugging wrench");
  EXPECT_EQ(handtoolkind::description(kinds.front()), "Open jaw and ring end in one tool");
  EXPECT_EQ(measurementsystem::label(imperial), "Imperial");
  EXPECT_EQ(measurementsystem::suffix(metric), "mm");
}

}  // namespace
