#pragma once

// The whole-turn fixture: the real service on the scripted AI stand-in, the fake clock and a
// signed-in user, with helpers that script gateway replies and read the chat.

#include "agent/bridge/tubular_lookup.h"
#include "agent/service/agent_service.h"
#include "agent/service/agent_service_state.h"
#include "agent/tool_set.h"
#include "core/cloud/cloud_start.h"
#include "core/config/firebase_endpoints.h"
#include "core/export/office_writer.h"
#include "core/ai/pdf_input.h"
#include "core/l10n/app_strings.h"
#include "fakes/data_layer_env.h"
#include "support/ai_stand_in.h"
#include "l10n/app_localizations_fwd.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QUrlQuery>

using namespace std::chrono_literals;
using Reply = AiStandIn::Reply;

namespace turn_fixture {

inline QByteArray data(const Json& j) { return "data: " + QByteArray::fromStdString(j.dump()) + "\n\n"; }
inline QByteArray text(const std::string& t) {
  return data(Json{{"type", "content_block_delta"}, {"delta", Json{{"type", "text_delta"}, {"text", t}}}});
}
inline QByteArray end(const char* reason) {
  return data(Json{
      {"type", "message_delta"}, {"delta", Json{{"stop_reason", reason}}}, {"usage", Json{{"output_tokens", 20}}}});
}
inline QList<QByteArray> toolCall(const std::string& id, const std::string& name, const Json& input) {
  const std::string in = input.dump();
  return {data(Json{{"type", "message_start"}, {"message", Json{{"usage", Json{{"input_tokens", 900}}}}}}),
          data(Json{{"type", "content_block_start"},
                    {"content_block", Json{{"type", "tool_use"}, {"id", id}, {"name", name}}}}),
          data(Json{{"type", "content_block_delta"},
                    {"delta", Json{{"type", "input_json_delta"}, {"partial_json", in.substr(0, 5)}}}}),
          data(Json{{"type", "content_block_delta"},
                    {"delta", Json{{"type", "input_json_delta"}, {"partial_json", in.substr(5)}}}}),
          data(Json{{"type", "content_block_stop"}}),
          end("tool_use")};
}
inline QByteArray geminiText(const std::string& t) {
  return QByteArray::fromStdString(
      Json{{"candidates",
            Json::array({Json{{"content", Json{{"role", "model"}, {"parts", Json::array({Json{{"text", t}}})}}}}})}}
          .dump());
}

// Tools outside the service that only answer.
class EchoTools final : public AgentToolSet {
 public:
  bool handles(const QString& tool) const override { return tool == "read_kill_sheet_state"; }
  QCoro::Task<QString> run(QString, Json input, AgentToolCall) override {
    ++runs;
    co_return json::toQ(Json{{"ok", true}, {"input", input}}.dump());
  }
  int runs = 0;
};

class WholeTurn : public ::testing::Test {
 protected:
  void SetUp() override {
    standIn.install();
    cloud = env.signIn("u1");
    service.onAccountChanged(QStringLiteral("u1"));
  }
  void TearDown() override { CloudStart::resetForTesting(); }

  // Runs the event loop, moving the fake clock on by `step` for every 5 ms of real time,
  // so the loopback traffic always keeps well ahead of the timers it races with.
  bool drive(const std::function<bool()>& done, std::chrono::milliseconds step = 50ms, int rounds = 20000) {
    QElapsedTimer real;
    real.start();
    for (int i = 0; i < rounds;) {
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
      if (done()) return true;
      if (real.elapsed() >= 5) {
        env.clock.advance(step);
        real.restart();
        ++i;
      }
    }
    return false;
  }
  void send(const QString& text, QList<AttachedFile> files = {}) {
    finished = false;
    auto run = [](AgentService* s, QString t, QList<AttachedFile> f, bool* flag) -> QCoro::Task<void> {
      co_await s->sendMessage(t, f);
      *flag = true;
    };
    running.emplace_back(run(&service, text, std::move(files), &finished));
  }
  std::string chatText() const { return chat().join("\n").toStdString(); }
  QStringList chat() const {
    QStringList out;
    for (const AgentMessage& m : service.messages())
      out << (m.role == MessageRole::user ? "user: " : m.role == MessageRole::tool ? "tool: " : "vessio: ") + m.content;
    return out;
  }
  // The gateway's requests (plain questions ask the knowledge service first).
  QList<AiStandIn::Request> gateway() const {
    QList<AiStandIn::Request> out;
    for (const auto& r : standIn.requests)
      if (r.path.endsWith("aiGateway")) out << r;
    return out;
  }
  QList<QString> providers() const {
    QList<QString> out;
    for (const auto& r : gateway()) out << r.query.value("provider");
    return out;
  }

  DataLayerEnv env;
  AiStandIn standIn;
  DataLayerEnv::Cloud cloud;
  AgentService service{false};
  bool finished = false;
  std::vector<QCoro::Task<void>> running;
  const AppLocalizations& answers = AppStrings::current();
};

}  // namespace turn_fixture

using turn_fixture::data;
using turn_fixture::EchoTools;
using turn_fixture::end;
using turn_fixture::geminiText;
using turn_fixture::text;
using turn_fixture::toolCall;
using turn_fixture::WholeTurn;
