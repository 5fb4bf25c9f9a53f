#pragma once

// What the app's tools need of the running chat, answered from the assistant service, and
// the file tools over the chat's current work files.

#include "agent/tools/app_tools.h"
#include "features/assistant/agent_overlay.h"

#include <QPointer>
#include <QWidget>
#include <memory>

class AgentPanelLink;
class AgentService;

class AgentAppHost : public AppToolsHost {
 public:
  // `context`: the view whose page the delete question is asked over.
  AgentAppHost(AgentService& service, QWidget* context);

  Json turnOf(const AgentToolCall& call) override;
  void closePanel() override;
  QCoro::Task<bool> confirmDelete(QString what) override;
  bool chatHasImage() override;
  void ruleAdded(QString rule) override;
  WorkFileStore* workFiles() override;
  std::optional<ChatImage> latestImage() override;

 private:
  AgentService& service_;
  QPointer<QWidget> context_;
};

// The file tools read and write the store of the chat open at the time of the call: the
// service gives each account, and each new chat, a store of its own.
std::shared_ptr<AgentToolSet> currentChatFileTools(AgentService& service);

// The overlay's hooks in the running app: who is signed in, the login and sign-up screens
// the guest's button stands aside for, where the button's place is kept, and the work of
// opening the panel (the engine is woken so it is up by the first message; the remembered
// facts and recent chat summaries load for the prompt) and of closing it (those are dropped,
// so the next opening reads them fresh).
OverlayHooks assistantOverlayHooks(AgentService& service, AgentPanelLink* link);
