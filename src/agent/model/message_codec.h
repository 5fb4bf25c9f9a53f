#pragma once

// The stored form of one chat message, as the chat history keeps it on the device and in the
// account: the role, the content cut to kContentLimit characters, the local time, the optional
// members only when present, the id last. Reading is strict about the kind of each known key
// (a message whose key holds a value of another kind is skipped with a log line) and lenient
// about the rest (an unknown role reads as assistant, a bad time as now, a missing id as new).

#include "agent/model/agent_message.h"
#include "core/utils/json.h"

#include <QJsonArray>
#include <QList>
#include <optional>

namespace messagecodec {

inline constexpr int kContentLimit = 4000;

Json encode(const AgentMessage& m);
// None (and a log line) for a message whose known keys hold values of the wrong kind.
std::optional<AgentMessage> decode(const Json& j);
// Decodes each object element of a stored array, skipping the others.
QList<AgentMessage> decodeAll(const Json& array);
QList<AgentMessage> decodeAll(const QJsonArray& array);

}  // namespace messagecodec
