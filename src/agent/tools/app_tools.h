#pragma once

// The assistant's tools that act on the app (screens, worksheets, saved records, rules and
// preferences), offered to the turn's dispatch as one tool set. The tools of a family's own
// screens are that family's tool set (agent/bridge/agent_tool_registry.h): this set makes
// one of each for its chat and hands them the calls it does not answer itself. What a tool
// needs of the running chat comes through AppToolsHost, which the assistant service
// implements.

#include "agent/bridge/agent_tool_host.h"
#include "agent/tool_set.h"
#include "agent/tools/file_store_tools.h"
#include "core/utils/json_fwd.h"

#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <vector>

// The chat's side of the app tools: what the families' tools ask of it too (the turn, the
// panel, a confirmed delete, which waits up to kConfirmWait outside the tool deadline), and
// what the assistant's own tools need besides.
class AppToolsHost : public AgentToolHost {
 public:
  // Whether the chat holds an image attachment (the newest first), for analyze_image.
  virtual bool chatHasImage() = 0;
  // Shows the user a rule the model just stored, with where to remove it.
  virtual void ruleAdded(QString rule) = 0;
  // The chat's work files, where my_files opens stored files and whose photos
  // extract_document_data reads; none without a chat.
  virtual WorkFileStore* workFiles() { return nullptr; }
  // The newest picture attached to a message of the chat, for extract_document_data when no
  // work file is a photo; none without one.
  virtual std::optional<ChatImage> latestImage() { return std::nullopt; }
};

class AppTools : public AgentToolSet {
 public:
  static constexpr std::chrono::seconds kConfirmWait{300};

  explicit AppTools(AppToolsHost* host = nullptr);
  ~AppTools() override;
  AppTools(const AppTools&) = delete;
  AppTools& operator=(const AppTools&) = delete;
  bool handles(const QString& tool) const override;
  QCoro::Task<QString> run(QString tool, Json input, AgentToolCall call) override;
  // The same, as the map before it is written for the model.
  QCoro::Task<Json> runJson(QString tool, Json input, AgentToolCall call);
  QStringList tools() const;
  // The tools carried out on the app's screens (or, chat only, in the chat).
  static const QStringList& screenTasks();

 private:
  using Handler = std::function<QCoro::Task<Json>(Json input, AgentToolCall call)>;
  // What the tools are given as their host: it passes each ask on to the chat's host while
  // this set lives, and answers as no chat would once the set is gone (the app closed), so a
  // tool that ends later reaches nothing that went with the app.
  class HostLink;
  Json turnOf(const AgentToolCall& call) const;
  // The family's set that answers `tool`, or none.
  std::shared_ptr<AgentToolSet> familyFor(const QString& tool) const;
  std::shared_ptr<HostLink> link_;
  AppToolsHost* host_;  // link_, or none without a chat
  std::map<QString, Handler> handlers_;
  std::vector<std::shared_ptr<AgentToolSet>> families_;
};
