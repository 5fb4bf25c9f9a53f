#pragma once

// The custom tabs' assistant tool, "create_custom_tab": reads the model's tab, checks that
// every calculator works out, stores it and shows it. The chat panel gives way to the new
// tab; a refusal leaves the panel open so the user reads the model's answer about it.

#include "agent/tool_set.h"
#include "core/utils/json.h"

class AgentToolHost;

class CustomTabsTools : public AgentToolSet {
 public:
  explicit CustomTabsTools(AgentToolHost* host = nullptr) : host_(host) {}
  bool handles(const QString& tool) const override;
  QCoro::Task<QString> run(QString tool, Json input, AgentToolCall call) override;
  // The tool's answer: {"shown_in_app", "screen", "tab_id", "note"} or {"error"}.
  static QCoro::Task<Json> create(Json input);

 private:
  AgentToolHost* host_;
};
