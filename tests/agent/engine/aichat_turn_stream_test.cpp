// The turn view fed by the real engine client from the scripted stand-in: repeated and
// late events, a card fetched through the client's checked download, and one refused.

#include "agent/engine/aichat_turn_view.h"
#include "core/ai/aichat_engine.h"
#include "core/cloud/cloud_start.h"
#include "core/utils/json.h"
#include "fakes/data_layer_env.h"
#include "support/ai_stand_in.h"
#include "support/event_loop.h"
#include "support/model_stream.h"

#include <gtest/gtest.h>

using Reply = AiStandIn::Reply;

namespace {

using modelstream::engineEvent;

struct EngineStream : ::testing::Test {
  DataLayerEnv env;
  AiStandIn standIn;
  AiChatEngine engine{[]() -> QCoro::Task<QString> { co_return QStringLiteral("fake-token-u1-1"); }, &env.clock};
  void SetUp() override {
    standIn.install();
    ASSERT_TRUE(AiChatEndpoints::setBaseUrlForTesting(standIn.origin() + "/engine"));
  }
  void TearDown() override {
    AiChatEndpoints::setBaseUrlForTesting({});
    CloudStart::resetForTesting();
  }
};

}  // namespace

TEST_F(EngineStream, RepeatsAndLateEventsGiveNoDuplicateTextAndCardsComeOnlyFromTheEngine) {
  const std::string own = (standIn.origin() + "/engine/files/f1").toStdString();
  standIn.on("GET", "/engine/files/f1", Reply::json(200, "%PDF-1.7 report"), {}, false);
  int foreignFetches = 0;
  standIn.on(
      "GET", "/elsewhere/f2",
      [&](const AiStandIn::Request&) {
        ++foreignFetches;
        return Reply::json(200, "secret");
      },
      {}, false);
  const std::string foreign = "http://localhost:" + std::to_string(standIn.port()) + "/elsewhere/f2";
  standIn.on(
      "POST", "/engine/v1/chats/c1/messages",
      Reply::events(
          {engineEvent(1, "run", Json{{"runId", "r1"}}), engineEvent(2, "delta", Json{{"text", "Kill "}}),
           engineEvent(2, "delta", Json{{"text", "Kill "}}), engineEvent(4, "delta", Json{{"text", "mud "}}),
           engineEvent(3, "delta", Json{{"text", "late "}}), engineEvent(5, "delta", Json{{"text", "is 11.2 ppg"}}),
           engineEvent(6, "artifact",
                       Json{{"artifact", Json{{"id", "a1"}, {"name", "report.pdf"}, {"file", Json{{"url", own}}}}}}),
           engineEvent(7, "artifact",
                       Json{{"artifact", Json{{"id", "a2"}, {"name", "notes.txt"}, {"file", Json{{"url", foreign}}}}}}),
           engineEvent(8, "done", Json{{"message", Json{{"id", "m1"}, {"text", ""}}}})}));

  QList<SessionMessage> messages{SessionMessage::make(SessionRole::user, "kill mud?")};
  AiChatTurnSetup setup;
  setup.turnName = "deeper";
  setup.decideLabel = "Just decide";
  setup.damaged = [](const QString& n) { return n + " came out damaged"; };
  setup.download = [this](QUrl url) { return engine.download(std::move(url)); };
  AiChatTurnView view(messages, setup);
  view.showStep("understanding");

  AiChatEngine::Turn turn;
  turn.chatId = "c1";
  turn.mode = "deep";
  turn.text = "kill mud?";
  auto run = [&]() -> QCoro::Task<void> {
    co_await engine.send(turn, [&](const Json& e) { return view.feed(e); });
    co_await view.drained();
  };
  loop::run(run());
  view.close();

  ASSERT_FALSE(view.answerId().isEmpty());
  const SessionMessage* answer = nullptr;
  QStringList cards, notices;
  for (const SessionMessage& m : messages) {
    if (m.id == view.answerId()) answer = &m;
    if (m.toolName == "export_data") cards << m.content;
    if (m.toolName == "aichat_notice") notices << m.content;
  }
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->content, "Kill mud is 11.2 ppg");
  EXPECT_EQ(answer->engineMessageId, "m1");
  EXPECT_EQ(cards, QStringList{"report.pdf"});
  EXPECT_EQ(notices, QStringList{"notes.txt came out damaged"});
  EXPECT_EQ(foreignFetches, 0);
  EXPECT_EQ(view.runId(), "r1");
  EXPECT_EQ(view.filesDelivered(), 1);
}

TEST_F(EngineStream, AnErrorEventEndsTheStreamAndReachesTheCaller) {
  standIn.on(
      "POST", "/engine/v1/chats/c1/messages",
      Reply::events({engineEvent(1, "run", Json{{"runId", "r1"}}), engineEvent(2, "delta", Json{{"text", "Half"}}),
                     engineEvent(3, "error", Json{{"code", "internal"}, {"message", "boom"}, {"retryable", true}}),
                     engineEvent(4, "delta", Json{{"text", " more"}})}));
  QList<SessionMessage> messages;
  AiChatTurnView view(messages, AiChatTurnSetup{});
  AiChatEngine::Turn turn;
  turn.chatId = "c1";
  turn.mode = "deep";
  turn.text = "x";
  auto run = [&]() -> QCoro::Task<void> {
    co_await engine.send(turn, [&](const Json& e) { return view.feed(e); });
    co_await view.drained();
  };
  try {
    loop::run(run());
    ADD_FAILURE() << "no failure";
  } catch (const AiChatEngineException& e) {
    EXPECT_EQ(e.code(), "internal");
    EXPECT_TRUE(e.retryable());
  }
  for (const SessionMessage& m : messages)
    if (m.id == view.answerId()) {
      EXPECT_EQ(m.content, "Half");
    }
}
