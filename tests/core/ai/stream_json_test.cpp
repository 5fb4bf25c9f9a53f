// The stream readers' JSON: what an event's object holds once read (numbers, key order,
// keys given twice, decoded strings) and what is refused, on the path of the many small
// events and on the ordered one alike.

#include "core/ai/stream_json.h"
#include "core/utils/json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

std::string shown(const std::optional<Json>& j) { return j ? j->dump() : std::string("none"); }

// Two members, none of them a bulk event's: the ordered path.
std::optional<Json> ordered(const QByteArray& text) { return stream_json::objectKeepingOrder(text, {"never"}); }

TEST(StreamJsonReader, NumbersAreDoublesKeptWholeOnTheEventPathAndAsWrittenOnTheOrderedOne) {
  struct Case {
    const char* number;
    const char* event;    // object(): its dump
    const char* ordered;  // objectKeepingOrder() of a two-member object
  } cases[] = {
      {"1.0", "1", "1.0"},
      {"1e2", "100", "100.0"},
      {"-0.0", "0", "-0.0"},
      {"0.5", "0.5", "0.5"},
      {"-7", "-7", "-7"},
      {"9007199254740993", "9007199254740992", "9007199254740993"},
      {"18446744073709551615", "1.8446744073709552e+19", "18446744073709551615"},
      {"-9223372036854775809", "-9.223372036854776e+18", "-9.223372036854776e+18"},
      {"123456789012345678901234567890", "1.2345678901234568e+29", "1.2345678901234568e+29"},
      {"4.9e-324", "5e-324", "5e-324"},
      {"1.7976931348623157e308", "1.7976931348623157e+308", "1.7976931348623157e+308"},
      {"0e999", "0", "0.0"},
  };
  for (const Case& c : cases) {
    const auto event = stream_json::object(QByteArray("{\"x\":") + c.number + "}");
    ASSERT_TRUE(event.has_value()) << c.number;
    EXPECT_EQ(event->at("x").dump(), c.event) << c.number;
    // Whole ones are signed on this path, however they were written.
    if (event->at("x").is_number_integer()) {
      EXPECT_FALSE(event->at("x").is_number_unsigned()) << c.number;
    }
    const auto kept = ordered(QByteArray("{\"x\":") + c.number + ",\"y\":[" + c.number + "]}");
    ASSERT_TRUE(kept.has_value()) << c.number;
    EXPECT_EQ(kept->at("x").dump(), c.ordered) << c.number;
    EXPECT_EQ(kept->at("y").at(0).dump(), c.ordered) << c.number;
  }
  EXPECT_TRUE(ordered("{\"x\":7,\"y\":1}")->at("x").is_number_unsigned());
  EXPECT_TRUE(std::signbit(ordered("{\"x\":-0.0,\"y\":1}")->at("x").get<double>()));
}

TEST(StreamJsonReader, NumbersNoDoubleHoldsAreRefusedOnEveryPath) {
  // Each would turn infinite, or 0 though it is not.
  const QByteArray huge = "1" + QByteArray(400, '0');
  const QByteArray tiny = "0." + QByteArray(400, '0') + "1";
  for (const QByteArray& n :
       {QByteArray("1e400"), QByteArray("-1e400"), QByteArray("1.7976931348623159e308"), QByteArray("1e-400"),
        QByteArray("2e-324"), QByteArray("-2.4703282292062327e-324"), huge, tiny}) {
    EXPECT_EQ(shown(stream_json::object("{\"x\":" + n + "}")), "none") << n.left(40).toStdString();
    EXPECT_EQ(shown(ordered("{\"x\":[" + n + "],\"y\":1}")), "none") << n.left(40).toStdString();
    EXPECT_EQ(shown(stream_json::objectKeepingOrder("{\"type\":\"delta\",\"x\":" + n + "}", {"delta"})), "none");
  }
}

TEST(StreamJsonReader, KeysComeInByteOrderOnTheEventPathAndAKeyGivenTwiceKeepsItsLastValue) {
  const QByteArray text =
      "{\"b\":1,\"a\":{\"z\":1,\"y\":2},\"b\":3,\"\xEE\x80\x80\":4,\"\\ud83d\\ude00\":5,\"B\":6,\"\":7}";
  EXPECT_EQ(shown(stream_json::object(text)),
            "{\"\":7,\"B\":6,\"a\":{\"y\":2,\"z\":1},\"b\":3,\"\xEE\x80\x80\":4,\"\xF0\x9F\x98\x80\":5}");
  EXPECT_EQ(shown(ordered(text)),
            "{\"b\":3,\"a\":{\"z\":1,\"y\":2},\"\xEE\x80\x80\":4,\"\xF0\x9F\x98\x80\":5,\"B\":6,\"\":7}");
  // A wide object, a key repeated far apart and one given three times.
  QByteArray wide = "{";
  std::string want = "{";
  for (int i = 0; i < 40; ++i) {
    wide += "\"k" + QByteArray::number(i) + "\":" + QByteArray::number(i) + ",";
    want += "\"k" + std::to_string(i) + "\":" + std::to_string(i == 3 ? 41 : i == 7 ? 42 : i) + ",";
  }
  wide += "\"k3\":40,\"k3\":41,\"k7\":42}";
  want.back() = '}';
  EXPECT_EQ(shown(ordered(wide)), want);
  EXPECT_EQ(stream_json::object(wide)->at("k3"), 41);
  EXPECT_EQ(stream_json::object(wide)->size(), 40u);
}

TEST(StreamJsonReader, StringsAreReadWholeWhereverTheirEscapesAndCharactersFall) {
  // Each piece at every place of a long string, across the widths it is scanned in.
  struct Piece {
    QByteArray written;
    std::string read;
  } pieces[] = {{"\\\"", "\""},
                {"\\\\", "\\"},
                {"\\n\\t\\/", "\n\t/"},
                {"\\u00e9\\u0000", std::string("\xC3\xA9\0", 3)},
                {"\\uD83D\\uDE00", "\xF0\x9F\x98\x80"},
                {"\xC3\xA9", "\xC3\xA9"},
                {"\xE2\x82\xAC", "\xE2\x82\xAC"},
                {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"}};
  for (int at = 0; at < 40; ++at) {
    for (const Piece& p : pieces) {
      const QByteArray before(at, 'a'), after(37 - at % 19, 'b');
      const auto j = stream_json::object("{\"t\":\"" + before + p.written + after + "\"}");
      ASSERT_TRUE(j.has_value()) << at << " " << p.written.toStdString();
      EXPECT_EQ(j->at("t").get<std::string>(), before.toStdString() + p.read + after.toStdString())
          << at << " " << p.written.toStdString();
    }
    // Bytes that are no character, a raw control character and an unclosed string are
    // refused wherever they fall, also when nobody checked the bytes first.
    for (const QByteArray& bad : {QByteArray("\xFF"), QByteArray("\xC3"), QByteArray("\xED\xA0\x80"),
                                  QByteArray("\xC0\xAF"), QByteArray("\xF4\x90\x80\x80"), QByteArray("\x1F")}) {
      const QByteArray text = "{\"t\":\"" + QByteArray(at, 'a') + bad + QByteArray(20, 'b') + "\"}";
      EXPECT_FALSE(stream_json::object(text).has_value()) << at << " " << bad.toHex().toStdString();
      EXPECT_FALSE(ordered("{\"u\":1,\"t\":\"" + QByteArray(at, 'a') + bad + "\"}").has_value()) << at;
    }
    EXPECT_FALSE(stream_json::object("{\"t\":\"" + QByteArray(at, 'a')).has_value()) << at;
    EXPECT_FALSE(stream_json::object("{\"t\":\"" + QByteArray(at, 'a') + "\\").has_value()) << at;
  }
}

TEST(StreamJsonReader, TheObjectItselfItsDepthAndWhatSurroundsIt) {
  // The object counts as the first level.
  const auto nested = [](int levels) {
    return "{\"x\":" + QByteArray(levels - 1, '[') + QByteArray(levels - 1, ']') + "}";
  };
  struct Case {
    QByteArray text;
    bool read;
  } cases[] = {
      {nested(json::kMaxDepth), true},
      {nested(json::kMaxDepth + 1), false},
      {"\xEF\xBB\xBF {\"a\":1}", true},
      {" \xEF\xBB\xBF{\"a\":1}", false},
      {"\r\n\t {\"a\" : [ 1 , 2 ] , \"b\" : { } }\n ", true},
      {"{\"a\":1} x", false},
      {"{\"a\":1}{}", false},
      {"[{\"a\":1}]", false},
      {"\"a\"", false},
      {"", false},
      {"{", false},
      {"{\"a\":1,}", false},
      {"{\"a\":[1,]}", false},
      {"{\"a\"}", false},
      {"{\"a\":tru}", false},
      {"{\"a\":nul}", false},
      {"{\"a\":true,\"b\":false,\"c\":null}", true},
      {"{\"a\":1\x0b}", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(stream_json::object(c.text).has_value(), c.read) << c.text.left(60).toStdString();
    EXPECT_EQ(ordered(c.text).has_value(), c.read) << c.text.left(60).toStdString();
  }
}

}  // namespace
