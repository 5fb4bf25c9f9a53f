// The knowledge-answer client against the scripted stand-in of "assistantAnswer".
#include "core/ai/ai_errors.h"
#include "core/ai/assistant_answer_service.h"
#include "core/config/app_http.h"
#include "core/config/firebase_endpoints.h"
#include "core/cloud/cloud_start.h"
#include "core/utils/json.h"
#include "fakes/data_layer_env.h"
#include "support/ai_stand_in.h"
#include "support/event_loop.h"

#include <gtest/gtest.h>

#include <random>

using namespace std::chrono_literals;
using Reply = AiStandIn::Reply;
using Step = AiStandIn::Step;

namespace {

void runAnswerVoid(QCoro::Task<void> task) { loop::startVoid(std::move(task))->get(); }

class AssistantAnswerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    standIn.install();
    service().setTimers(&env.clock);
  }
  void TearDown() override {
    service().setTimers(nullptr);
    CloudStart::resetForTesting();
  }
  static AssistantAnswerService& service() { return AssistantAnswerService::instance(); }
  QCoro::Task<AssistantAnswer> ask(QString mode = "fast", QString brain = {}) {
    return service().ask(
        brain, "earlier", mode, [this](const QString& s) { steps << s; }, "What is ECD?");
  }
  template <typename F>
  static QString failure(F&& f) {
    try {
      f();
    } catch (const AiUsageError& e) {
      return "usage: " + e.message();
    } catch (const AssistantGatewayException& e) {
      return QString("gateway %1: %2").arg(e.status()).arg(e.message());
    } catch (const AppHttpError& e) {
      return e.kind() == AppHttpError::Kind::timeout ? "timeout" : "http";
    } catch (const AiFormatError& e) {
      return "format: " + e.message();
    }
    return "none";
  }

  DataLayerEnv env;
  AiStandIn standIn;
  QStringList steps;
};

// NDJSON in the given pieces, cut anywhere.
Reply ndjsonPieces(const QList<QByteArray>& pieces) {
  Reply r = Reply::events(pieces);
  r.headers = {{"Content-Type", "application/x-ndjson; charset=utf-8"}};
  return r;
}

KnowledgeAnswer knowledge(const AssistantAnswer& a) {
  EXPECT_TRUE(std::holds_alternative<KnowledgeAnswer>(a));
  return std::holds_alternative<KnowledgeAnswer>(a) ? std::get<KnowledgeAnswer>(a) : KnowledgeAnswer{};
}

}  // namespace

TEST_F(AssistantAnswerTest, StepsThenTheResultAndTheConnectionClosesAfterIt) {
  env.signIn("u1");
  Reply reply = Reply::ndjson({R"({"step":"Searching the knowledge base"})", R"({"step":"Reading your files"})", "",
                               "plain words",
                               R"({"result":{"answer":"  ECD is the effective density.  ","confidence":"sourced"}})"});
  reply
      .then(Step::piece(R"({"step":"never read"})"
                        "\n"))
      .then(Step::stall("never"));
  standIn.onFunction("assistantAnswer", reply);
  const KnowledgeAnswer k = knowledge(loop::run(ask("fast", "brain text")));
  EXPECT_EQ(k.answer, "ECD is the effective density.");
  EXPECT_EQ(k.confidence, AnswerConfidence::sourced);
  EXPECT_EQ(steps, QStringList({"Searching the knowledge base", "Reading your files"}));
  EXPECT_TRUE(loop::until([&] { return standIn.openConnections() == 0; }));
  const Json body = Json::parse(standIn.requests.last().body.toStdString());
  QStringList keys;
  for (const auto& [k2, v] : body.items()) keys << QString::fromStdString(k2);
  EXPECT_EQ(keys, QStringList({"question", "conversation", "brain", "lang", "stream", "mode"}).mid(0, 4) +
                      (body.contains("units") ? QStringList{"units"} : QStringList{}) +
                      QStringList({"stream", "mode"}));
  EXPECT_EQ(body["question"], "What is ECD?");
  EXPECT_EQ(body["stream"], true);
  EXPECT_EQ(body["mode"], "fast");
  loop::run(ask("fast"));
  EXPECT_FALSE(Json::parse(standIn.requests.last().body.toStdString()).contains("brain"));  // left out when empty
}

TEST_F(AssistantAnswerTest, EveryWayAStreamOrAWholeReplyEnds) {
  env.signIn("u1");
  const QString busy = FirebaseEndpoints::gatewayErrorMessage(502, QString("pipeline down"));
  struct Case {
    const char* name;
    Reply reply;
    QString outcome;
  } cases[] = {
      {"app route", Reply::ndjson({R"({"result":{"route":"app","answer":"ignored"}})"}), "app"},
      {"error without status", Reply::ndjson({R"({"step":"s"})", R"({"error":"pipeline down"})"}),
       "gateway 502: " + busy},
      {"error with status", Reply::ndjson({R"({"error":"no","status":429})"}),
       "gateway 429: " + FirebaseEndpoints::gatewayErrorMessage(429, QString("no"))},
      {"steps only", Reply::ndjson({R"({"step":"a"})", R"({"step":"b"})"}), "format: The answer stream ended early"},
      {"last line without LF", ndjsonPieces({R"({"result":{"answer":"tail"}})"}), "tail"},
      {"whole JSON", Reply::json(200, R"({"answer":"whole"})"), "whole"},
      {"refused", Reply::json(503, R"({"error":"pipeline down"})"),
       "gateway 503: " + FirebaseEndpoints::gatewayErrorMessage(503, QString("pipeline down"))},
      {"empty answer", Reply::ndjson({R"({"result":{"answer":"   "}})"}), "format: Empty answer"},
      {"wrong member type", Reply::ndjson({R"({"result":{"answer":"x","basis":5}})"}),
       "format: The answer's \"basis\" has the wrong type"},
      {"malformed UTF-8", Reply::ndjson({"{\"step\":\"\xff\xfe\"}"}), "format: The answer stream is not valid UTF-8"},
  };
  // A character split between two pieces is no fault.
  const Reply split = ndjsonPieces({"{\"result\":{\"answer\":\"\xc3", "\xa9t\xc3\xa9\"}}\n"});
  for (Case& c : cases) {
    standIn.clearRules();
    standIn.onFunction("assistantAnswer", c.reply);
    QString outcome;
    try {
      const AssistantAnswer a = loop::run(ask());
      outcome = std::holds_alternative<AppTaskAnswer>(a) ? "app" : std::get<KnowledgeAnswer>(a).answer;
    } catch (...) {
      outcome = failure([] { std::rethrow_exception(std::current_exception()); });
    }
    EXPECT_EQ(outcome.toStdString(), c.outcome.toStdString()) << c.name;
  }
  standIn.clearRules();
  standIn.onFunction("assistantAnswer", split);
  EXPECT_EQ(knowledge(loop::run(ask())).answer, QString::fromUtf8("été"));
}

TEST_F(AssistantAnswerTest, FastQuestionsEndAtSeventyFiveSecondsOthersAtThreeHundred) {
  env.signIn("u1");
  standIn.onFunction("assistantAnswer", Reply::ndjson({R"({"step":"thinking"})"}).then(Step::stall("never")));
  auto fast = loop::start(ask("fast"));
  auto deeper = loop::start(ask("deeper"));
  ASSERT_TRUE(loop::until([&] { return standIn.stalled() == 2; }));
  env.clock.advance(75s);
  EXPECT_EQ(failure([&] { fast->get(); }), "timeout");
  loop::until([] { return false; }, 0);
  EXPECT_FALSE(deeper->done());
  env.clock.advance(225s);
  EXPECT_EQ(failure([&] { deeper->get(); }), "timeout");
  EXPECT_TRUE(loop::until([&] { return standIn.openConnections() == 0; }));  // each client was closed
}

TEST_F(AssistantAnswerTest, SignedOutAsksNothingAndRatingsAreSilent) {
  standIn.onFunction("assistantAnswer", Reply::ndjson({}));
  standIn.onFunction("rateAnswer", Reply::json(200, "{}"));
  EXPECT_EQ(failure([&] { loop::run(ask()); }), "usage: Sign in to use Kestrove AI.");
  runAnswerVoid(service().rate(QString("m1"), std::nullopt, 1));
  runAnswerVoid(service().endSession("transcript", 4));
  EXPECT_TRUE(standIn.requests.isEmpty());
  env.signIn("u1");
  standIn.onFunction("assistantSessionEnd", Reply::json(200, "{}"));
  runAnswerVoid(service().rate(QString("m1"), std::nullopt, -1));
  EXPECT_EQ(standIn.requests.last().body, R"({"rating":-1,"memoryId":"m1"})");
  runAnswerVoid(service().endSession("transcript", 4));
  EXPECT_EQ(standIn.requests.last().body, R"({"conversation":"transcript","messageCount":4})");
}

TEST(AssistantAnswerParse, AnswerObjectsAndStreamLines) {
  const KnowledgeAnswer k = std::get<KnowledgeAnswer>(AssistantAnswerService::parse(Json::parse(R"({
    "answer":" a ","sources":[{"title":"API RP 59","url":"https://api.example/rp59"},{"title":"old","url":"http://x"},
    {"title":"none"},"not an object",{"url":"https://b.example"}],"confidence":"includes_estimates","basis":"b",
    "fromMemory":true,"memoryId":"m","memoryKey":"k","mode":"fast","modeNote":"n"})")));
  EXPECT_EQ(k.answer, "a");
  EXPECT_EQ(k.sources, (QList<AnswerSource>{{"API RP 59", "https://api.example/rp59"}, {"", "https://b.example"}}));
  EXPECT_EQ(k.confidence, AnswerConfidence::includesEstimates);
  EXPECT_TRUE(k.fromMemory);
  EXPECT_EQ(k.memoryKey, "k");
  EXPECT_EQ(k.modeNote, "n");
  const std::pair<const char*, std::optional<AnswerConfidence>> confidences[] = {
      {"includesEstimates", AnswerConfidence::includesEstimates},
      {"established", AnswerConfidence::established},
      {"high", std::nullopt}};
  for (const auto& [text, c] : confidences)
    EXPECT_EQ(std::get<KnowledgeAnswer>(AssistantAnswerService::parse(Json{{"answer", "x"}, {"confidence", text}}))
                  .confidence,
              c);
  EXPECT_FALSE(std::get<KnowledgeAnswer>(AssistantAnswerService::parse(Json{{"answer", "x"}, {"fromMemory", "true"}}))
                   .fromMemory);
  EXPECT_EQ(answerConfidenceText(AnswerConfidence::includesEstimates), "AnswerConfidence.includesEstimates");

  for (const char* skipped : {"", "   ", "plain", "[1]", "{}", R"({"step":5})", R"({"error":null})"})
    EXPECT_FALSE(AssistantAnswerService::parseStreamLine(skipped).has_value()) << skipped;
  // Members of the wrong kind are format errors, never another exception.
  for (const char* bad : {R"({"result":{"answer":3}})", R"({"result":{"answer":"x","sources":"s"}})",
                          R"({"result":{"answer":"x","memoryId":[]}})", R"({"error":"e","status":"x"})"})
    EXPECT_THROW(AssistantAnswerService::parseStreamLine(bad), AiFormatError) << bad;
}

TEST(AssistantAnswerLines, AnySplitGivesTheSameLinesAndALongLineStopsTheReader) {
  QByteArray stream;
  QList<QByteArray> expected;
  for (int i = 0; i < 200; ++i) {
    const QByteArray line = "{\"step\":\"" + QByteArray(i % 37, 'x') + "\xc3\xa9\"}";
    expected << line;
    stream += line + (i % 3 ? "\n" : "\r\n");
  }
  std::mt19937 random(7);
  for (int round = 0; round < 20; ++round) {
    NdjsonLines lines;
    QList<QByteArray> got;
    const auto onLine = [&](QByteArrayView l) {
      got << l.toByteArray();
      return true;
    };
    qsizetype at = 0;
    while (at < stream.size()) {
      const qsizetype n = std::min<qsizetype>(stream.size() - at, 1 + random() % (round == 0 ? 1 : 300));
      ASSERT_TRUE(lines.feed(QByteArrayView(stream.constData() + at, n), onLine));
      at += n;
    }
    lines.finish(onLine);
    EXPECT_EQ(got, expected) << round;
    EXPECT_EQ(lines.pending(), 0);
  }
  // 9 MiB without a line feed: the reader stops, holding no more than its limit.
  NdjsonLines lines;
  const QByteArray mib(1 << 20, 'a');
  bool going = true;
  int fed = 0;
  while (going && fed < 9) {
    going = lines.feed(mib, [](QByteArrayView) { return true; });
    ++fed;
  }
  EXPECT_FALSE(going);
  EXPECT_TRUE(lines.overflowed());
  EXPECT_LE(lines.pending(), NdjsonLines::kMaxLine);
}

// A line past 8 MiB ends the answer clearly, and its reading stops there: the connection
// goes, and the server got out no more than the limit and what the connection holds.
TEST_F(AssistantAnswerTest, AnEndlessLineFailsClearly) {
  env.signIn("u1");
  Reply endless;
  endless.headers = {{"Content-Type", "application/x-ndjson"}};
  endless.framing = AiStandIn::Framing::chunked;
  const QByteArray mib(1 << 20, 'a');
  for (int i = 0; i < 64; ++i) endless.steps << Step::piece(mib);
  endless.steps << Step::stall("never");
  standIn.onFunction("assistantAnswer", endless);
  EXPECT_EQ(failure([&] { loop::run(ask()); }), "format: An answer line passed 8 MiB");
  EXPECT_TRUE(loop::until([&] { return standIn.openConnections() == 0; }));
  EXPECT_LT(standIn.bytesOut, NdjsonLines::kMaxLine + (16 << 20));
}
