#pragma once

// The assistant's tools that act on the app (screens, worksheets, saved records, rules and
// preferences), offered to the turn's dispatch as one tool set. What a tool needs of the
// running chat comes through AppToolsHost, which the assistant service implements.

#include "agent/tool_set.h"
#include "agent/tools/file_store_tools.h"
#include "core/utils/json_fwd.h"

#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <map>

// The chat's side of the app tools.
class AppToolsHost {
 public:
  virtual ~AppToolsHost() = default;
  // The turn map of the call: "chat", "request", "user_texts", "task_from".
  virtual Json turnOf(const AgentToolCall& call) = 0;
  // Closes the chat panel so the screen being filled is visible.
  virtual void closePanel() = 0;
  // Asks the user in the app, as ask_user does (up to kConfirmWait, outside the tool
  // deadline), whether `what` may be deleted; false on Cancel or no answer.
  virtual QCoro::Task<bool> confirmDelete(QString what) = 0;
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
  bool handles(const QString& tool) const override;
  QCoro::Task<QString> run(QString tool, Json input, AgentToolCall call) override;
  // The same, as the map before it is written for the model.
  QCoro::Task<Json> runJson(QString tool, Json input, AgentToolCall call);
  QStringList tools() const;
  // The tools carried out on the app's screens (or, chat only, in the chat).
  static const QStringList& screenTasks();

 private:
  using Handler = std::function<QCoro::Task<Json>(Json input, AgentToolCall call)>;
  Json turnOf(const AgentToolCall& call) const;
  AppToolsHost* host_;
  std::map<QString, Handler> handlers_;
};
