#include <gtest/gtest.h>

#include <limits>

#include "core/sheet_grid/cell_value.h"
#include "eval_helpers.h"

TEST(CellValueTest, FromTyped) {
  const std::pair<const char*, CellValue> cases[] = {
      {"   ", CellValue()},    {" 1,250.5 ", num(1250.5)},  {"12%", num(0.12)},        {"1e3", num(1000)},
      {"true", boolean(true)}, {"#n/a", err("#N/A")},       {"#NULL!", txt("#NULL!")}, {"Infinity", txt("Infinity")},
      {" abc ", txt(" abc ")}, {"#div/0!", err("#DIV/0!")}, {"1,2", num(12)},          {"1e999", txt("1e999")},
      {"1e-400", num(0)},      {"-1e-999", num(0)},         {"1e-310", num(1e-310)},   {"1e-400%", num(0)},
  };
  for (const auto& [typed, want] : cases)
    EXPECT_TRUE(sameValue(CellValue::fromTyped(QString::fromUtf8(typed)), want)) << typed;
}

TEST(CellValueTest, ParseNumber) {
  EXPECT_FALSE(CellValue::parseNumber(QStringLiteral("%")));
  EXPECT_FALSE(CellValue::parseNumber(QStringLiteral("-")));
  EXPECT_FALSE(CellValue::parseNumber(QStringLiteral("1e")));
  EXPECT_FALSE(CellValue::parseNumber(QStringLiteral("NaN")));
  EXPECT_FALSE(CellValue::parseNumber(QStringLiteral("0x10")));
  EXPECT_DOUBLE_EQ(*CellValue::parseNumber(QStringLiteral("5 %")), 0.05);
  EXPECT_DOUBLE_EQ(*CellValue::parseNumber(QStringLiteral(".5")), 0.5);
  EXPECT_DOUBLE_EQ(*CellValue::parseNumber(QStringLiteral("5.")), 5);
  EXPECT_DOUBLE_EQ(*CellValue::parseNumber(QStringLiteral("-2.5E-1")), -0.25);
}

TEST(CellValueTest, Coercions) {
  EXPECT_FALSE(txt("abc").asNumber());
  EXPECT_EQ(*boolean(true).asNumber(), 1);
  EXPECT_EQ(*CellValue().asNumber(), 0);
  EXPECT_FALSE(txt(" yes ").asBool());
  EXPECT_TRUE(*txt(" false ").asBool() == false);
  EXPECT_TRUE(*num(-0.5).asBool());
  EXPECT_FALSE(err("#REF!").asNumber());
  EXPECT_EQ(err("#REF!").asText(), QStringLiteral("#REF!"));
  EXPECT_EQ(num(0.1 + 0.2).asText(), QStringLiteral("0.3"));
  EXPECT_EQ(num(1.5).shown(), QStringLiteral("1.5"));
  EXPECT_EQ(boolean(false).shown(), QStringLiteral("FALSE"));
  EXPECT_EQ(CellValue::number(std::numeric_limits<double>::infinity()), err("#NUM!"));
  EXPECT_EQ(CellValue::number(std::nan("")), err("#NUM!"));
}

TEST(CellValueTest, FormatGeneral) {
  const std::pair<double, const char*> cases[] = {
      {0.0, "0"},
      {-0.0, "0"},
      {42, "42"},
      {-7, "-7"},
      {1e15, "1E+15"},
      {1e15 - 1, "999999999999999"},
      {1.5e-7, "1.5E-7"},
      {0.000001, "0.000001"},
      {0.1 + 0.2, "0.3"},
      {1.0 / 3, "0.333333333333333"},
      {123456.789, "123456.789"},
      {-2.5e20, "-2.5E+20"},
  };
  for (const auto& [v, want] : cases) EXPECT_EQ(CellValue::formatGeneral(v), QLatin1String(want)) << want;
}

TEST(CellValueTest, ShowNumber) {
  const std::pair<double, const char*> cases[] = {
      {2, "2"},         {1.5, "1.5"},    {1.23456, "1.2346"}, {100, "100"},     {0.12345, "0.1235"},
      {-0.00001, "-0"}, {1e21, "1e+21"}, {2.5e30, "2.5e+30"}, {-3.25, "-3.25"},
  };
  for (const auto& [v, want] : cases) EXPECT_EQ(CellValue::showNumber(v), QLatin1String(want)) << want;
}

TEST(CellValueTest, EqualityAndText) {
  EXPECT_EQ(num(1), num(1.0));
  EXPECT_NE(txt("1"), num(1));
  EXPECT_EQ(CellValue(), CellValue::empty());
  EXPECT_NE(txt("a"), txt("A"));
  EXPECT_NE(CellValue::rawNumber(std::nan("")), CellValue::rawNumber(std::nan("")));
  EXPECT_EQ(num(1).debugText(), QStringLiteral("CellNumber(1.0)"));
  EXPECT_EQ(txt("x").debugText(), QStringLiteral("CellText(x)"));
  EXPECT_EQ(boolean(true).debugText(), QStringLiteral("TRUE"));
  EXPECT_EQ(CellValue().debugText(), QStringLiteral("CellEmpty"));
  EXPECT_EQ(qHash(num(0.0)), qHash(num(-0.0)));
}

TEST(CellValueTest, RangeAt) {
  CellRange r{2, 3, {num(1), num(2), num(3), num(4), num(5), num(6)}};
  EXPECT_EQ(r.at(1, 0), num(4));
  EXPECT_EQ(r.at(0, 2), num(3));
  EXPECT_EQ(r.at(5, 5), CellValue());
  EXPECT_EQ(CellRange{}.first(), CellValue());
}
