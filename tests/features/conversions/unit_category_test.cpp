#include "core/units/unit_table.h"
#include "features/conversions/models/unit_category.h"

#include <gtest/gtest.h>
#include "support/qt_print.h"

namespace {

using namespace fractional_inches;

TEST(UnitCategories, SixteenCategoriesInOrder) {
  QStringList names;
  for (const UnitCategory& c : allUnitCategories()) names << c.name;
  EXPECT_EQ(names, (QStringList{"Depth / Length", "Pressure", "Mud Weight (Density)", "Circulation Rate", "Volumes",
                                "Weight / Hookload / Force", "Yield Point", "Torque", "Gas Flow Rate",
                                "Rate of Penetration (ROP)", "Tubular Weight", "Tubular Capacity", "Chemical Additives",
                                "Temperature", "Dogleg Severity", "Cement Yield"}));
  const UnitCategory& length = allUnitCategories().front();
  ASSERT_EQ(length.units.size(), 11u);
  EXPECT_EQ(length.units[3].symbol, "1/16\"");
  EXPECT_EQ(length.units[5].example, QStringLiteral("3ft 5-3/16in"));
  EXPECT_TRUE(length.units[6].formatter && length.units[6].parser);
  EXPECT_FALSE(length.units[0].formatter);
}

TEST(UnitCategories, FindsConversionsByNameOrSymbol) {
  struct Case {
    const char* from;
    const char* to;
    const char* category;
    const char* fromName;
    const char* toName;
  };
  const Case cases[] = {
      {"bbls", "m3", "Volumes", "barrels", "cubic meters"},
      {"barrel", "L", "Volumes", "barrels", "liters"},
      {"Inches", "mm", "Depth / Length", "inches", "millimeters"},
      {"in", "ft", "Depth / Length", "inches", "feet"},
      {"psi", "Pa", "Pressure", "psi", "pascals"},
      {"lb/100ft²", "Pa", "Yield Point", "lbs/100 ft²", "Pascals"},
      {"kgf/m²", "lb/100ft²", "Yield Point", "kgf/m²", "lbs/100 ft²"},
      {"ppb", "kg/m³", "Chemical Additives", "pounds/barrel", "kilograms/m³"},
      {"°C", "F", "Temperature", "Celsius", "Fahrenheit"},
      {"c", "K", "Temperature", "Celsius", "Kelvin"},
      {"kg/cm2", "psi", "Pressure", "kilograms/cm²", "psi"},
      {"m3/min", "gpm", "Circulation Rate", "cubic meters/minute", "gallons/minute"},
      {"N·m", "ft-lbs", "Torque", "Newton-meters", "foot-pounds"},
      {"ppg", "ppg", "Mud Weight (Density)", "pounds/gallon", "pounds/gallon"},
  };
  for (const Case& c : cases) {
    const auto m = findUnitConversion(QString::fromUtf8(c.from), QString::fromUtf8(c.to));
    ASSERT_TRUE(m) << c.from << " -> " << c.to;
    EXPECT_EQ(m->category->name, c.category) << c.from;
    EXPECT_EQ(m->from->name, QString::fromUtf8(c.fromName)) << c.from;
    EXPECT_EQ(m->to->name, QString::fromUtf8(c.toName)) << c.to;
  }
  EXPECT_FALSE(findUnitConversion(QStringLiteral("degC"), QStringLiteral("F")));
  EXPECT_FALSE(findUnitConversion(QStringLiteral("foot"), QStringLiteral("m")));
  EXPECT_FALSE(findUnitConversion(QString(), QStringLiteral("m")));
  EXPECT_FALSE(findUnitConversion(QStringLiteral("m"), QStringLiteral(" ")));
  EXPECT_FALSE(findUnitConversion(QStringLiteral("psi"), QStringLiteral("m")));
}

TEST(UnitCategories, ConvertsValues) {
  EXPECT_DOUBLE_EQ(findUnitConversion(QStringLiteral("°C"), QStringLiteral("°F"))->convert(100), 212);
  EXPECT_DOUBLE_EQ(findUnitConversion(QStringLiteral("K"), QStringLiteral("°C"))->convert(0), -273.15);
  EXPECT_DOUBLE_EQ(findUnitConversion(QStringLiteral("bar"), QStringLiteral("psi"))->convert(1),
                   UnitTable::byId(QStringLiteral("bar")).factor);
  EXPECT_DOUBLE_EQ(findUnitConversion(QStringLiteral("ft"), QStringLiteral("m"))->convert(1000), 304.8);
  EXPECT_DOUBLE_EQ(findUnitConversion(QStringLiteral("1/16\""), QStringLiteral("in"))->convert(12.1875), 12.1875);
  // A yield point in kilograms-force per square metre: 9.80665 Pa against the 0.4788 Pa of
  // a pound-force on 100 square feet.
  const double lbPer100Ft2 = 4.4482216152605 / (100 * 0.09290304);
  EXPECT_NEAR(findUnitConversion(QStringLiteral("kgf/m²"), QStringLiteral("lb/100ft²"))->convert(1),
              9.80665 / lbPer100Ft2, 1e-9);
}

TEST(FractionalInches, Writing) {
  EXPECT_EQ(formatInches(16, 12.1875), "12 3/16");
  EXPECT_EQ(formatInches(32, 12.1875), "12 3/16");
  EXPECT_EQ(formatInches(32, 12.09375), "12 3/32");
  EXPECT_EQ(formatInches(16, 0.5), "1/2");
  EXPECT_EQ(formatInches(16, 0), "0");
  EXPECT_EQ(formatInches(16, 0.99), "1");
  EXPECT_EQ(formatInches(16, 12.99), "13");
  EXPECT_EQ(formatInches(16, -12.1875), "-12 3/16");
  EXPECT_EQ(formatFeetInches(16, 41.1875), "3ft 5-3/16in");
  EXPECT_EQ(formatFeetInches(16, 36), "3ft");
  EXPECT_EQ(formatFeetInches(16, 41), "3ft 5in");
  EXPECT_EQ(formatFeetInches(16, 39.375), "3ft 3-3/8in");
  EXPECT_EQ(formatFeetInches(16, 11.999), "1ft");
  EXPECT_EQ(formatFeetInches(16, 35.98), "3ft");
  EXPECT_EQ(formatFeetInches(16, 40.99), "3ft 5in");
  EXPECT_EQ(formatFeetInches(16, 0.5), "0ft 0-1/2in");
  EXPECT_EQ(formatFeetInches(16, -41.1875), "-3ft 5-3/16in");
  EXPECT_FALSE(formatFeetInches(16, std::numeric_limits<double>::infinity()).isEmpty());
}

TEST(FractionalInches, Reading) {
  EXPECT_EQ(parseInches(QStringLiteral("12 3/16")), 12.1875);
  EXPECT_EQ(parseInches(QStringLiteral("3/16")), 0.1875);
  EXPECT_EQ(parseInches(QStringLiteral(" 12.5 ")), 12.5);
  EXPECT_EQ(parseInches(QStringLiteral("-12 3/16")), -12.1875);
  EXPECT_FALSE(parseInches(QStringLiteral("12 3/0")));
  EXPECT_FALSE(parseInches(QStringLiteral("12 3/16/2")));
  EXPECT_FALSE(parseInches(QStringLiteral("a 3/16")));
  EXPECT_FALSE(parseInches(QStringLiteral("")));
  EXPECT_EQ(parseFeetInches(QStringLiteral("3ft 5-3/16in")), 41.1875);
  EXPECT_EQ(parseFeetInches(QStringLiteral("3ft 3-3/8in")), 39.375);
  EXPECT_EQ(parseFeetInches(QStringLiteral("3 ft 5 in")), 41);
  EXPECT_EQ(parseFeetInches(QStringLiteral("3ft")), 36);
  EXPECT_EQ(parseFeetInches(QStringLiteral("5")), 5);
  EXPECT_EQ(parseFeetInches(QStringLiteral("-3ft 5-3/16in")), -41.1875);
  EXPECT_FALSE(parseFeetInches(QStringLiteral("3ft 2ft")));
  EXPECT_FALSE(parseFeetInches(QStringLiteral("xft 2in")));
  EXPECT_FALSE(parseFeetInches(QStringLiteral("3ft 2/0in")));
  // What the writer shows reads back to the same inches.
  for (double v : {41.1875, 36.0, 41.0, 0.5, 100.0625}) EXPECT_EQ(parseFeetInches(formatFeetInches(16, v)), v) << v;
}

}  // namespace
