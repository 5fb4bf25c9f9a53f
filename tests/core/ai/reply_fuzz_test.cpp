// Random JSON through every reply reader of the AI clients: nested values of right and
// wrong kinds, deep and wide, under the member names the readers look for. Each reader
// answers, or fails with its own format error; nothing else may escape, crash or hang.

#include "core/ai/aichat_engine.h"
#include "core/ai/aichat_link.h"
#include "core/ai/ai_errors.h"
#include "core/ai/ai_files_client.h"
#include "core/ai/assistant_answer_service.h"
#include "core/ai/gemini_service.h"
#include "core/ai/stream_json.h"
#include "core/utils/json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>

namespace {

// The member names the readers look for, so that wrong kinds land where they hurt.
// clang-format off
const char* const kNames[] = {
    "answer", "sources", "steps", "step", "result", "error", "status", "message", "code", "retryable", "type",
    "text", "parts", "candidates", "content", "usage", "input_tokens", "output_tokens", "cache_read_input_tokens",
    "cache_creation_input_tokens", "delta", "chatId", "parentId", "syncedTo", "files", "fileId", "base64", "name",
    "mimeType", "title", "url", "confidence", "mode", "modeNote", "route", "memoryId", "memoryKey", "fromMemory",
    "seq", "runId", "events", "done", "ledger", "chats", "basis", "warnings", "id", "data", "results", "x"};
// clang-format on

class Values {
 public:
  explicit Values(unsigned seed) : rng_(seed) {}

  int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

  Json scalar() {
    switch (below(12)) {
      case 0: return nullptr;
      case 1: return below(2) == 0;
      case 2: return below(2000) - 1000;
      case 3: return std::numeric_limits<double>::max();
      case 4: return -1e300;
      case 5: return std::numeric_limits<double>::quiet_NaN();
      case 6: return std::numeric_limits<qint64>::min();
      case 7: return std::numeric_limits<quint64>::max();
      case 8: return 0.5;
      case 9: return std::string(below(3) * 40, 'a');
      case 10: return "https://example.com/a";
      default: return kNames[below(std::size(kNames))];
    }
  }

  // A value up to `depth` levels deep; wide now and then, at most about 1,500 containers in all.
  Json value(int depth) {
    if (depth <= 0 || --budget_ <= 0 || below(3) == 0) return scalar();
    const int width = below(8) == 0 ? 100 + below(300) : below(5);
    if (below(2) == 0) {
      Json a = Json::array();
      for (int i = 0; i < width; ++i) a.push_back(value(depth - 1));
      return a;
    }
    Json o = Json::object();
    for (int i = 0; i < width; ++i) o[kNames[below(std::size(kNames))]] = value(depth - 1);
    return o;
  }

  // Mostly objects: the readers' usual input, with members of any kind.
  Json object(int depth) {
    budget_ = 1500;
    Json o = value(depth);
    if (!o.is_object() && below(4) != 0) o = Json{{kNames[below(std::size(kNames))], o}};
    return o;
  }

 private:
  std::mt19937 rng_;
  int budget_ = 1500;
};

// A value nested `levels` deep, as text (past the JSON reader's depth limit).
QByteArray nestedText(int levels) { return "{\"answer\":" + QByteArray(levels, '[') + QByteArray(levels, ']') + '}'; }

// Runs `read`; only the readers' own failures may come out.
void expectCleanly(const std::function<void()>& read, const Json& input) {
  try {
    read();
  } catch (const AiFormatError&) {
  } catch (const AiUsageError&) {  // an empty reply
  } catch (const AiChatEngineException&) {
  } catch (const std::exception& e) {
    ADD_FAILURE() << "escaped: " << e.what() << " from " << input.dump(-1, ' ', true).substr(0, 400);
  }
}

QByteArray textOf(const Json& j) {
  return QByteArray::fromStdString(j.dump(-1, ' ', false, Json::error_handler_t::replace));
}

}  // namespace

TEST(ReplyFuzz, RandomJsonGivesAnAnswerOrAFormatError) {
  for (unsigned seed = 1; seed <= 300; ++seed) {
    Values gen(seed);
    const Json j = gen.object(1 + seed % 9);
    const QByteArray text = textOf(j);
    SCOPED_TRACE(seed);
    expectCleanly([&] { GeminiService::textReply(j); }, j);
    expectCleanly([&] { AssistantAnswerService::parse(j); }, j);
    expectCleanly([&] { AssistantAnswerService::parseStreamLine(text); }, j);
    expectCleanly([&] { AiChatEngineException::fromEvent(j); }, j);
    expectCleanly([&] { AiChatEngineException::fromResponse(400 + int(seed % 200), text); }, j);
    expectCleanly([&] { AiChatLink::fromJson(j); }, j);
    expectCleanly([&] { AiChatLink::fromAccountJson(j); }, j);
    expectCleanly(
        [&] {
          StreamUsage usage;
          usage.addEvent(j);
          EXPECT_GE(usage.input, 0);
          EXPECT_GE(usage.output, 0);
          EXPECT_LE(usage.input, qint64(1) << 54);
        },
        j);
    expectCleanly(
        [&] {
          AiChatSseParser sse;
          sse.add("data: " + text + "\n\n");
          AiChatSseParser::parseBlock("event: x\ndata: " + text);
        },
        j);
    expectCleanly([&] { stream_json::object(text); }, j);
  }
}

TEST(ReplyFuzz, DeepAndWideTextsAreReadOrRefusedInBoundedTime) {
  // Deeper than any reader accepts, and wide: one answer each, no recursion to the end
  // of the stack.
  for (const QByteArray& text : {nestedText(10000), nestedText(600), nestedText(100),
                                 "{\"answer\":[" + QByteArray(200000, '1').replace("11", "1,") + "1]}"}) {
    const Json none;
    expectCleanly([&] { AssistantAnswerService::parseStreamLine(text); }, none);
    expectCleanly([&] { AiChatEngineException::fromResponse(500, text); }, none);
    expectCleanly([&] { AiChatSseParser().add("data: " + text + "\n\n"); }, none);
    expectCleanly([&] { stream_json::object(text); }, none);
  }
  EXPECT_FALSE(stream_json::object(nestedText(10000)).has_value());
}

// A raw control character inside a string is refused on every path, whatever the event's
// type, as the ordered reader refuses it; escaped ones and white space between members are
// read.
TEST(StreamJson, RawControlCharactersInStringsAreRefusedOnEveryPath) {
  for (int c = 0; c < 0x20; ++c) {
    const QByteArray raw(1, char(c));
    for (const QByteArray& text :
         {"{\"type\":\"delta\",\"text\":\"a" + raw + "b\"}", "{\"type\":\"done\",\"text\":\"a" + raw + "b\",\"x\":1}",
          "{\"text\":\"a\\" + raw + "\"}", "{\"delta\":\"" + raw + "\"}"}) {
      EXPECT_FALSE(stream_json::object(text).has_value()) << c;
      EXPECT_FALSE(stream_json::objectKeepingOrder(text, {"delta"}).has_value()) << c;
    }
  }
  for (const QByteArray& text :
       {QByteArray("{\"type\":\"done\",\t\"text\":\"a\\nb\\u0001\"}\r\n"), QByteArray("{\n\"delta\" : \"x\\ty\"}")}) {
    EXPECT_TRUE(stream_json::object(text).has_value()) << text.toStdString();
    EXPECT_TRUE(stream_json::objectKeepingOrder(text, {"delta"}).has_value()) << text.toStdString();
  }
  EXPECT_FALSE(stream_json::object(QByteArray("{\"a\":1}\x01")).has_value());
  // Escapes JSON does not have, surrogate halves out of a pair and numbers JSON does not
  // write, likewise.
  for (const char* text :
       {R"({"type":"done","text":"a\`b","x":1})", R"({"text":"\x41"})", R"({"text":"\u12"})",
        R"({"type":"done","text":"\ud800","x":1})", R"({"text":"\udc00\ud800"})", R"({"type":"done","x":[26. ,5]})",
        R"({"x":01})", R"({"x":+1})", R"({"x":.5})", R"({"x":1e})", R"({"x":-})", R"({"x":1.5.2})"}) {
    EXPECT_FALSE(stream_json::object(text).has_value()) << text;
    EXPECT_FALSE(stream_json::objectKeepingOrder(text, {"delta"}).has_value()) << text;
  }
  EXPECT_TRUE(stream_json::object(R"({"text":"\ud83d\ude00 \u00e9\/\"\\\b\f\r"})").has_value());
  EXPECT_TRUE(stream_json::object(R"({"x":[0,-0.5,12e3,1E-2,-7],"y":"1.5.2 and 01"})").has_value());
}
