#pragma once

// What a turn left behind, read the same way by every whole-turn test: the chat as lines
// ("user: ", "tool: " or "vessio: " and the text) and the requests that reached the gateway.

#include "agent/service/agent_service.h"
#include "support/ai_stand_in.h"

#include <QList>
#include <QStringList>

inline QStringList chatLines(const AgentService& service) {
  QStringList out;
  for (const AgentMessage& m : service.chat().messages)
    out << (m.role == MessageRole::user ? "user: " : m.role == MessageRole::tool ? "tool: " : "vessio: ") + m.content;
  return out;
}

// The gateway's requests (plain questions ask the knowledge service first).
inline QList<AiStandIn::Request> gatewayRequests(const AiStandIn& standIn) {
  QList<AiStandIn::Request> out;
  for (const auto& r : standIn.requests)
    if (r.path.endsWith("aiGateway")) out << r;
  return out;
}
