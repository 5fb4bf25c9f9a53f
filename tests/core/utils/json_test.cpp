/*
 * Checks the JSON helpers, the number formatting and the UUID generator. The JSON tests fix how
 * values of the wrong kind are read and which documents are refused: damaged ones, those nested
 * too deep and those with a NUL byte. The number tests compare exact texts and read random doubles
 * back.
 */
#include "core/utils/json.h"
#include "core/utils/number_text.h"
#include "core/utils/uuid.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>

TEST(Json, LenientReadersTreatWrongKindsAsAbsent) {
  auto j = *json::parse(R"({"n":2.5,"w":3,"wf":4.0,"big":1e300,"t":"x","b":true,"l":["a",1,"b"],"o":{}})");
  EXPECT_EQ(json::real(j, "n"), 2.5);
  EXPECT_EQ(json::real(j, "w"), 3.0);
  // A number written as 4.0 is whole by its value, while 2.5 is not and reads as absent.
  EXPECT_EQ(json::whole(j, "wf"), 4);
  EXPECT_FALSE(json::whole(j, "n"));
  EXPECT_FALSE(json::whole(j, "big"));  // out of range, never cast
  EXPECT_FALSE(json::real(j, "t"));
  EXPECT_EQ(json::text(j, "t"), QString("x"));
  EXPECT_FALSE(json::text(j, "n"));
  EXPECT_EQ(json::boolean(j, "b"), true);
  EXPECT_FALSE(json::boolean(j, "w"));
  // Elements of another kind are dropped from the list and do not spoil the rest.
  EXPECT_EQ(json::texts(j, "l"), QStringList({"a", "b"}));
  // These two return pointers, so null means absent or of the wrong kind, and an empty object is
  // still not null.
  EXPECT_EQ(json::list(j, "o"), nullptr);
  EXPECT_NE(json::object(j, "o"), nullptr);
  EXPECT_FALSE(json::real(Json::array(), "n"));
  EXPECT_FALSE(json::parse("{bad"));
}

TEST(Json, DocumentsNestedTooDeepAreRefusedLikeDamagedOnes) {
  // Repeats the opening text, puts a 1 in the middle and closes again: a depth of 2 with square
  // brackets gives [[1]].
  const auto nested = [](int depth, const std::string& open, const std::string& close) {
    std::string t;
    for (int i = 0; i < depth; ++i) t += open;
    t += "1";
    for (int i = 0; i < depth; ++i) t += close;
    return t;
  };
  ASSERT_TRUE(json::parse(nested(json::kMaxDepth, "[", "]")));
  const auto deepest = *json::parse(nested(json::kMaxDepth - 1, "{\"a\":", "}"));
  EXPECT_EQ(Json(deepest), deepest);  // copied and written whole
  EXPECT_FALSE(json::dump(deepest).isEmpty());
  EXPECT_FALSE(json::parse(nested(json::kMaxDepth + 1, "[", "]")));
  // Each repetition opens an object and an array, so this is twice the bound: both kinds count
  // towards the same depth.
  EXPECT_FALSE(json::parse(nested(json::kMaxDepth, "{\"a\":[", "]}")));
  // Far past what copying or writing could survive: refused at once, without a crash.
  EXPECT_FALSE(json::parse(nested(200000, "[", "]")));
  EXPECT_FALSE(json::parse(QString::fromStdString(std::string(100000, '['))));
  // Brackets inside texts, escaped quotes included, are not nesting.
  const std::string inText = "{\"t\":\"\\\"" + std::string(2000, '[') + "\"}";
  ASSERT_TRUE(json::parse(inText));
  // The 2000 brackets and the one escaped quote before them.
  EXPECT_EQ(json::text(*json::parse(inText), "t")->size(), 2001);
}

// The reader underneath stops at a NUL as at the end of the text; the stream readers refuse
// such texts, and so does every document read here.
TEST(Json, ANulByteMakesTheTextMalformed) {
  using namespace std::string_literals;
  // The s suffix keeps the NUL and what follows it in the string; a plain literal would be cut
  // there, and the first text would pass as a valid object.
  for (const std::string& text : {"{\"a\":1}\0{\"a\":2}"s, "[1]\0]"s, "[1]\0"s, "\0[1]"s, "[\"a\0b\"]"s, "1\0"s})
    EXPECT_FALSE(json::parse(std::string_view(text))) << json::dump(Json(text)).toStdString();
  EXPECT_FALSE(json::parse(QString::fromStdString("{\"a\":1}\0"s)));
  EXPECT_EQ(json::parse(std::string_view("[\"a\\u0000b\"]"))->at(0).get<std::string>(),
            "a\0b"s);  // escaped, it is text
}

TEST(Json, KeepsKeyOrder) {
  Json j;
  j["z"] = 1;
  j["a"] = 2;
  EXPECT_EQ(json::dump(j), QString(R"({"z":1,"a":2})"));
}

TEST(NumberText, ShortestRoundTrip) {
  struct Case {
    double v;
    const char* text;
  };
  // Whole values keep a ".0". The exponent form starts at 1e21 upwards and below 0.000001
  // downwards.
  const Case cases[] = {
      {300.0, "300.0"},
      {0.0, "0.0"},
      {-2.0, "-2.0"},
      {0.1, "0.1"},
      {1.5, "1.5"},
      {123456.789, "123456.789"},
      {1e20, "100000000000000000000.0"},
      {1e21, "1e+21"},
      {1.5e22, "1.5e+22"},
      {0.000001, "0.000001"},
      {1e-7, "1e-7"},
      {0.1 + 0.2, "0.30000000000000004"},
      {-0.00012, "-0.00012"},
  };
  for (const auto& c : cases) EXPECT_EQ(numtext::shortest(c.v), QString(c.text)) << c.text;
  EXPECT_EQ(numtext::shortest(std::nan("")), QString("NaN"));
  // Any finite double, from its bits: the text reads back as the same double.
  std::mt19937_64 bits(7);
  // Random bit patterns reach very large, very small and subnormal values that a list of decimals
  // would miss.
  for (int i = 0; i < 20000; ++i) {
    const quint64 b = bits();
    double v;
    std::memcpy(&v, &b, sizeof v);
    if (!std::isfinite(v)) continue;
    const QString text = numtext::shortest(v);
    ASSERT_EQ(std::strtod(text.toLatin1().constData(), nullptr), v) << text.toStdString();
  }
}

TEST(NumberText, FixedDecimals) {
  EXPECT_EQ(numtext::fixed(2.5, 2), QString("2.50"));
  // The double nearest to 1.005 lies slightly below it, yet the result rounds up as the written
  // decimal would. Halves go away from zero, as -1.25 shows, and a result of zero loses its minus
  // sign.
  EXPECT_EQ(numtext::fixed(1.005, 2), QString("1.01"));
  EXPECT_EQ(numtext::fixed(9.999, 2), QString("10.00"));
  EXPECT_EQ(numtext::fixed(-0.001, 2), QString("0.00"));
  EXPECT_EQ(numtext::fixed(-1.25, 1), QString("-1.3"));
  EXPECT_EQ(numtext::fixed(42, 0), QString("42"));
}

TEST(Uuid, IsVersionFour) {
  const QString a = uuid::v4();
  // The third group starts with the version digit 4, and the fourth with 8, 9, a or b for the
  // variant.
  EXPECT_TRUE(
      QRegularExpression("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$").match(a).hasMatch())
      << a.toStdString();
  EXPECT_NE(a, uuid::v4());
}

TEST(NumberText, FixedOfHugeValuesIsStillANumber) {
  const QString t = numtext::fixed(1e300, 2);
  EXPECT_TRUE(t.startsWith("1000000000")) << t.toStdString();
  EXPECT_TRUE(t.endsWith(".00"));
  // 1e300 has 301 digits before the point; the other three characters are ".00".
  EXPECT_EQ(t.size(), 301 + 3);
}
