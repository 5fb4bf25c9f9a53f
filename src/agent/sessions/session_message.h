#pragma once

// One message of the assistant's chat as the session store keeps it and the engine turn
// view writes it. It is the chat's own message: the session store reads and writes the
// very list the service shows, so a reopened chat, an engine turn and a gateway turn all
// work on one kind of message with one stored form. What a reopened chat shows again is
// stored; the live fields (streaming, the engine's message id, file cards, attachments)
// are not.

#include "agent/model/agent_message.h"

using SessionMessage = AgentMessage;
using SessionRole = MessageRole;
using SessionConfidence = AnswerConfidence;
using SessionSource = AnswerSource;
using SessionFile = ExportableFile;

inline QString roleName(SessionRole role) { return messageRoleName(role); }
