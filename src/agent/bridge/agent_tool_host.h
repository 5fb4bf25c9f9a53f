#pragma once

// What a family's assistant tools may ask of the chat that runs them. The assistant's
// service implements it; a tool set made without a chat (nullptr) does without.

#include "agent/tool_set.h"
#include "core/utils/json_fwd.h"

#include <qcoro/qcorotask.h>

#include <QString>

class AgentToolHost {
 public:
  virtual ~AgentToolHost() = default;
  // The turn map of the call: "chat", "request", "user_texts", "task_from".
  virtual Json turnOf(const AgentToolCall& call) = 0;
  // Closes the chat panel so the screen being filled is visible.
  virtual void closePanel() = 0;
  // Asks the user in the app whether `what` may be deleted; false on Cancel or no answer.
  virtual QCoro::Task<bool> confirmDelete(QString what) = 0;
};
