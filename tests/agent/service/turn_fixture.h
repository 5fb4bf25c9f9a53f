#pragma once

// The whole-turn fixture: the real service on the scripted AI stand-in, the fake clock and a
// signed-in user, with helpers that script gateway replies and read the chat.

#include "agent/bridge/tubular_lookup.h"
#include "agent/service/agent_service.h"
#include "agent/service/open_chat.h"
#include "agent/service/panel_state.h"
#include "agent/service/turn.h"
#include "agent/service/turn_memory.h"
#include "agent/tool_set.h"
#include "core/cloud/cloud_start.h"
#include "core/config/firebase_endpoints.h"
#include "core/export/office_writer.h"
#include "core/ai/pdf_input.h"
#include "core/l10n/app_strings.h"
#include "fakes/data_layer_env.h"
#include "support/ai_stand_in.h"
#include "turn_reading.h"
#include "support/clock_loop.h"
#include "support/model_stream.h"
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

using modelstream::data;
using modelstream::end;
using modelstream::text;
// Tool inputs reach the service in two pieces, as the gateway streams them.
inline QList<QByteArray> toolCall(const std::string& id, const std::string& name, const Json& input) {
  return modelstream::toolCall(id, name, input, {5});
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

  // Runs the event loop with the fake clock moving on beside it, for at most `rounds` steps.
  bool drive(const std::function<bool()>& done, std::chrono::milliseconds step = 50ms, int rounds = 20000) {
    return runWithClock(env.clock, done, step, rounds);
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
  QStringList chat() const { return chatLines(service); }
  QList<AiStandIn::Request> gateway() const { return gatewayRequests(standIn); }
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
