// The AI gateway client against the scripted stand-in of "aiGateway".
#include "core/ai/ai_errors.h"
#include "core/ai/gemini_service.h"
#include "core/config/app_http.h"
#include "core/config/firebase_endpoints.h"
#include "core/cloud/cloud_start.h"
#include "core/utils/json.h"
#include "fakes/data_layer_env.h"
#include "fakes/fake_cloud_session.h"
#include "support/ai_stand_in.h"
#include "support/event_loop.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using Reply = AiStandIn::Reply;
using Step = AiStandIn::Step;

namespace {

// get() rethrows what the task failed with, so failure() can wrap this call like the ones that
// return a value.
void runGeminiVoid(QCoro::Task<void> task) { loop::startVoid(std::move(task))->get(); }

// Builds a reply with one candidate: {"a", "b"} gives
// {"candidates":[{"content":{"parts":[{"text":"a"},{"text":"b"}]}}]}. `list` starts as an array
// because a default Json is null, and an empty `parts` would then be written as null.
QByteArray textReply(const QList<const char*>& parts) {
  Json list = Json::array();
  for (const char* p : parts) list.push_back(Json{{"text", p}});
  return QByteArray::fromStdString(
      Json{{"candidates", Json::array({Json{{"content", Json{{"parts", list}}}}})}}.dump());
}

// GeminiService is one shared instance and the gateway turn is set by a free function, so both
// keep their state from test to test. SetUp and TearDown therefore put them into a known state.
class GeminiServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    standIn.install();
    GeminiService::instance().setTimers(&env.clock);
    setCurrentGatewayTurn(std::nullopt);
  }
  void TearDown() override {
    // The service outlives the fixture and holds a pointer to env.clock, so it must let go of it
    // before `env` is destroyed.
    GeminiService::instance().setTimers(nullptr);
    setCurrentGatewayTurn(std::nullopt);
    CloudStart::resetForTesting();
  }
  GeminiService& gemini() { return GeminiService::instance(); }
  // Needs at least one recorded request, since last() may not be called on an empty list.
  Json lastBody() const { return Json::parse(standIn.requests.last().body.toStdString()); }
  // The models asked, in order.
  QStringList models() const {
    QStringList m;
    // A model asked twice stands here twice, so comparing this list also checks the number of
    // attempts.
    for (const auto& r : standIn.requests) m << r.query.value("model");
    return m;
  }
  // Turns the outcome of a call into one string, so that a single comparison covers both the kind
  // of error and its message. Of the HTTP errors just the time-out is told apart. An exception of
  // a type not listed here passes through and fails the test.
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
};

}  // namespace

TEST_F(GeminiServiceTest, SignedOutEveryCallFailsAndNothingIsSent) {
  standIn.onFunction("aiGateway", Reply::json(200, textReply({"x"})));
  const QString signIn = "usage: Sign in to use Kestrove AI.";
  EXPECT_FALSE(gemini().isAvailable());
  EXPECT_EQ(failure([&] { loop::run(gemini().generateText(10, "p", "s")); }), signIn);
  EXPECT_EQ(failure([&] { loop::run(gemini().generateJson("p")); }), signIn);
  EXPECT_EQ(failure([&] { loop::run(gemini().answerAssistantQuestion("q")); }), signIn);
  EXPECT_EQ(failure([&] { runGeminiVoid(gemini().ask("q", {})); }), signIn);
  EXPECT_EQ(failure([&] { loop::run(gemini().extractFromImage("AA==", "kill_sheet", "image/png")); }), signIn);
  EXPECT_EQ(failure([&] { loop::run(gemini().pageDataFromImage("AA==", "image/png")); }), signIn);
  EXPECT_EQ(failure([&] { loop::run(PageReaders::live().layout("AA==", "image/png", nullptr)); }), signIn);
  EXPECT_TRUE(standIn.requests.isEmpty());
}

TEST_F(GeminiServiceTest, TextRequestsCarryTheModelTheTurnOfTheMomentAndTheirBody) {
  env.signIn("u1");
  standIn.onFunction("aiGateway", Reply::json(200, textReply({"a", "", " b "})));
  // The empty part is dropped, the others are joined with a line break, and the ends of the result
  // are trimmed: "a" and " b " become "a\n b ", then "a\n b". The space before b is inside the
  // text and stays.
  EXPECT_EQ(loop::run(gemini().generateText(120, "the prompt", "the system")).text, "a\n b");
  // A reference into the list of requests: use it before the next call, as a further entry can
  // move the list's storage.
  const auto& first = standIn.requests.last();
  EXPECT_EQ(first.queryKeys, QStringList({"provider", "model"}));  // no turn before the first turn
  EXPECT_EQ(first.query.value("provider"), "gemini");
  EXPECT_EQ(first.query.value("model"), "gemini-3.1-flash-lite");
  EXPECT_EQ(first.uid, "u1");
  EXPECT_EQ(first.headers.value("x-kestrove-client"), "windows");
  // Comparing the written text, not the values, also fixes the order of the members.
  EXPECT_EQ(
      lastBody().dump(),
      R"({"systemInstruction":{"parts":[{"text":"the system"}]},"contents":[{"role":"user","parts":[{"text":"the prompt"}]}],)"
      R"("generationConfig":{"temperature":0.2,"maxOutputTokens":120}})");

  // The turn is not an argument of the calls below; each request reads the one set at that moment.
  setCurrentGatewayTurn(QString("3f0c8a2e-1111-4222-8333-444455556666"));
  loop::run(gemini().generateJson("cache this"));
  EXPECT_EQ(standIn.requests.last().queryKeys, QStringList({"provider", "model", "turn"}));
  EXPECT_EQ(standIn.requests.last().query.value("turn"), "3f0c8a2e-1111-4222-8333-444455556666");
  // generateJson got just a prompt, so the system text and the limit of 300 tokens are its own
  // defaults.
  EXPECT_EQ(lastBody()["systemInstruction"]["parts"][0]["text"],
            "You create compact, technically accurate cache entries for Kestrove.");
  EXPECT_EQ(lastBody()["generationConfig"].dump(),
            R"({"temperature":0.2,"maxOutputTokens":300,"responseMimeType":"application/json"})");

  QStringList items;
  runGeminiVoid(gemini().ask("why?", [&](const QString& t) { items << t; }));
  // The callback gets the joined text once, not one call per part of the reply.
  EXPECT_EQ(items, QStringList({"a\n b"}));
  EXPECT_EQ(lastBody()["contents"][0]["parts"][0]["text"], "\nUser request:\nwhy?");
  EXPECT_EQ(lastBody()["generationConfig"]["maxOutputTokens"], 900);
  const QString system = QString::fromStdString(lastBody()["systemInstruction"]["parts"][0]["text"].get<std::string>());
  EXPECT_TRUE(system.startsWith(
      "You are Vessio, the Kestrove AI assistant, a concise oil-and-gas drilling operations\nexpert."));
  EXPECT_TRUE(system.endsWith("against the approved program and site procedures.\n"));
}

TEST_F(GeminiServiceTest, OnlyATimeOutOrAServerFailureTriesTheFallbackModelOnce) {
  env.signIn("u1");
  // One row: what the two attempts would be answered with, the models that should be asked, and
  // "ok" or the text from failure(). In the 429 and 401 rows a second attempt would succeed, so
  // their error shows that none was made. In the 500 row the second attempt's 502 is the error
  // that is reported.
  struct Case {
    int firstStatus;  // 0: the first attempt stalls past 30 s
    int secondStatus;
    QStringList models;
    QString outcome;
  } cases[] = {
      {503, 200, {"gemini-3.1-flash-lite", "gemini-3.5-flash-lite"}, "ok"},
      {500,
       502,
       {"gemini-3.1-flash-lite", "gemini-3.5-flash-lite"},
       "gateway 502: " + FirebaseEndpoints::gatewayErrorMessage(502, QString("slow down"))},
      {0, 200, {"gemini-3.1-flash-lite", "gemini-3.5-flash-lite"}, "ok"},
      {429,
       200,
       {"gemini-3.1-flash-lite"},
       "gateway 429: " + FirebaseEndpoints::gatewayErrorMessage(429, QString("slow down"))},
      {401,
       200,
       {"gemini-3.1-flash-lite"},
       "gateway 401: " + FirebaseEndpoints::gatewayErrorMessage(401, QString("slow down"))},
  };
  for (const Case& c : cases) {
    standIn.requests.clear();
    // The rule of the previous round holds a reference to that round's `seen`, which is gone by
    // now, so it must be cleared before another request is sent.
    standIn.clearRules();
    int seen = 0;
    standIn.onFunction("aiGateway", [&](const AiStandIn::Request&) {
      const int status = seen++ == 0 ? c.firstStatus : c.secondStatus;
      // The status line and headers arrive, but the body does not. The time limit therefore has to
      // cover the reading of the body as well as the wait for a response.
      if (status == 0) return Reply{200, {}, {Step::stall("never")}, AiStandIn::Framing::chunked};
      return Reply::json(status, status == 200 ? textReply({"second"}) : QByteArray(R"({"error":"slow down"})"));
    });
    // Started without waiting for it, because the clock has to be moved while the request is open.
    auto run = loop::start(gemini().generateText(50, "p", "s"));
    if (c.firstStatus == 0) {
      // Without this wait the clock could jump before the request is under way, and the 30 s would
      // pass without ending it.
      ASSERT_TRUE(loop::until([&] { return standIn.stalled() == 1; }));
      env.clock.advance(30s);
    }
    QString outcome;
    try {
      EXPECT_EQ(run->get().text, "second");
      outcome = "ok";
    } catch (...) {
      // The exception being handled is thrown again inside failure(), so its list of types serves
      // here too. This works while the catch block is still active.
      outcome = failure([&] { std::rethrow_exception(std::current_exception()); });
    }
    EXPECT_EQ(outcome, c.outcome) << c.firstStatus;
    EXPECT_EQ(models(), c.models) << c.firstStatus;
  }
  // An empty reply is not retried.
  standIn.requests.clear();
  standIn.clearRules();
  standIn.onFunction("aiGateway", Reply::json(200, R"({"candidates":[]})"));
  // The request itself succeeded and there is just no text in it, so asking the other model is not
  // called for.
  EXPECT_EQ(failure([&] { loop::run(gemini().generateText(50, "p", "s")); }),
            "usage: The AI service returned an empty response.");
  EXPECT_EQ(standIn.requests.size(), 1);
  standIn.onFunction("aiGateway", Reply::json(200, "[1]"));
  standIn.clearRules();
  standIn.onFunction("aiGateway", Reply::json(200, "[1]"));
  // An array is valid JSON but no reply object, hence a format error and not the message for an
  // empty reply.
  EXPECT_EQ(failure([&] { loop::run(gemini().generateText(50, "p", "s")); }),
            "format: AI gateway returned an invalid response.");
}

TEST_F(GeminiServiceTest, VisionRepliesThatAreNoObjectGiveTheLowFallback) {
  env.signIn("u1");
  QByteArray modelText = "plain words";
  // The handler reads modelText by reference at each request, so one rule serves the whole test
  // and the texts below are changed in place.
  standIn.onFunction("aiGateway", [&](const AiStandIn::Request&) {
    return Reply::json(
        200,
        QByteArray::fromStdString(Json{
            {"candidates",
             Json::array({Json{{"content", Json{{"parts", Json::array({Json{{"text", modelText.toStdString()}}})}}}}})}}
                                      .dump()));
  });
  // "[1, 2]" parses as JSON, yet it is not an object, so it takes the same path as plain words. In
  // both cases the model's whole text is kept in raw_text.
  for (const QByteArray& text : {QByteArray("plain words"), QByteArray("[1, 2]")}) {
    modelText = text;
    const Json r = loop::run(gemini().extractFromImage("QUJD", "kill_sheet", "image/jpeg"));
    EXPECT_EQ(r["raw_text"], Json::array({text.toStdString()}));
    EXPECT_EQ(r["extracted_fields"], Json::object());
    EXPECT_EQ(r["confidence"], "low");
    // Stops the test here if the list is empty, as the next check reads its first element.
    ASSERT_EQ(r["warnings"].size(), 1u);
    EXPECT_TRUE(QString::fromStdString(r["warnings"][0].get<std::string>())
                    .startsWith("The extraction did not return valid JSON: "));
  }
  modelText = R"({"title":"BHA"})";
  // An object is handed back as it came, without the members of the fallback.
  EXPECT_EQ(loop::run(gemini().pageLayoutFromImage("QUJD", "image/png")), Json({{"title", "BHA"}}));
  // Page layouts go straight to the model that text requests use as their fallback.
  EXPECT_EQ(standIn.requests.last().query.value("model"), "gemini-3.5-flash-lite");
  // This body has no systemInstruction: the instruction travels as the first part of the user's
  // message, ahead of the picture.
  EXPECT_EQ(
      lastBody().dump(),
      Json({{"contents",
             Json::array({Json{
                 {"role", "user"},
                 {"parts", Json::array({Json{{"text", GeminiService::pageLayoutInstruction().toStdString()}},
                                        Json{{"inlineData", Json{{"mimeType", "image/png"}, {"data", "QUJD"}}}}})}}})},
            {"generationConfig",
             Json{{"temperature", 0.0}, {"responseMimeType", "application/json"}, {"maxOutputTokens", 16384}}}})
          .dump());

  // The instruction by kind: three of their own, the kill-sheet text for the rest.
  const QString killSheet = GeminiService::extractionInstruction("kill_sheet");
  EXPECT_TRUE(killSheet.startsWith("You are a document extraction specialist for drilling kill sheets.\n"));
  // An unknown kind is no error; it gets the kill-sheet text.
  EXPECT_EQ(GeminiService::extractionInstruction("anything"), killSheet);
  for (const char* own : {"mud_tank_diagram", "general", "design_layout"}) {
    EXPECT_NE(GeminiService::extractionInstruction(own), killSheet) << own;
    EXPECT_TRUE(GeminiService::extractionInstruction(own).endsWith("\n")) << own;
  }
  EXPECT_FALSE(GeminiService::pageDataInstruction().endsWith("\n"));
}

TEST_F(GeminiServiceTest, ExtractionAllowsFortyFiveSecondsAndPageReadingsAHundredAndTen) {
  env.signIn("u1");
  standIn.onFunction("aiGateway", Reply{200, {}, {Step::stall("never")}, AiStandIn::Framing::chunked});
  // Both calls start at the same fake time, so the steps below add up: the extraction ends at 45
  // s, the page reading at 45 + 65 = 110 s.
  auto extract = loop::start(gemini().extractFromImage("QUJD", "general", "image/png"));
  auto page = loop::start(gemini().pageDataFromImage("QUJD", "image/png"));
  // Both requests must be open before the clock moves, or a limit could start counting after the
  // first step.
  ASSERT_TRUE(loop::until([&] { return standIn.stalled() == 2; }));
  env.clock.advance(45s);
  EXPECT_EQ(failure([&] { extract->get(); }), "timeout");
  // Gives the loop a turn, so that a page reading wrongly ended at 45 s would be seen as done.
  loop::until([] { return false; }, 0);
  EXPECT_FALSE(page->done());
  env.clock.advance(65s);
  EXPECT_EQ(failure([&] { page->get(); }), "timeout");
  EXPECT_EQ(standIn.requests.size(), 2);  // no fallback for pictures
}
