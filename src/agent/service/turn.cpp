#include "agent/service/turn.h"

#include "agent/checks/request_check.h"
#include "agent/service/agent_service.h"
#include "agent/service/gateway_turn.h"
#include "agent/service/open_chat.h"
#include "agent/tool_set.h"
#include "core/runtime/clock.h"

namespace {

// The tools that work on the turn and the chat themselves, asked before any tool set outside
// the service.
class TurnTools final : public AgentToolSet {
 public:
  explicit TurnTools(Turn& turn) : turn_(turn) {}
  bool handles(const QString& tool) const override {
    return tool == QStringLiteral("ask_user") || tool == QStringLiteral("save_user_fact") ||
           tool == QStringLiteral("search_past_chats");
  }
  QCoro::Task<QString> run(QString tool, Json input, AgentToolCall) override {
    GatewayTurn& gateway = turn_.gateway();
    if (tool == QStringLiteral("ask_user")) {
      auto asking = gateway.askUser(std::move(input));
      co_return co_await asking;
    }
    if (tool == QStringLiteral("save_user_fact")) {
      auto saving = gateway.saveUserFact(std::move(input));
      co_return co_await saving;
    }
    auto searching = gateway.searchPastChats(std::move(input));
    co_return co_await searching;
  }

 private:
  Turn& turn_;
};

}  // namespace

Turn::Turn(AgentService& service) : service_(service), ownTools_(std::make_unique<TurnTools>(*this)) {}

Turn::Turn(AgentService& service, const QString& request, TaskBudget budget) : Turn(service) {
  turnRequest = request;
  turnStartedAt = Clock::instance().now();
  turnBudget = budget;
  bounds.start();
  valueSources.addUser(request);
  for (const AgentMessage& m : service.chat().messages)
    if (m.role == MessageRole::user) valueSources.addUser(m.content);
  filesExpected = expectedFiles(request);
}

Turn::~Turn() = default;

GatewayTurn& Turn::gateway() {
  if (!gateway_) gateway_ = std::make_unique<GatewayTurn>(service_, *this);
  return *gateway_;
}

GatewayTurn& Turn::engineGateway() {
  if (!engineGateway_) {
    engineGateway_ = std::make_unique<GatewayTurn>(service_, *this);
    engineGateway_->engineTasks = true;
  }
  return *engineGateway_;
}

AgentToolSet& Turn::ownTools() { return *ownTools_; }

void Turn::kill() { turnToken->stop(); }

void Turn::finish(const TurnResult& result) { emit finished(result); }
