#pragma once

// Case learning around a turn: the case picked for a request, the user's own cases learned
// from turns that met everything they set out to do, and the user's short "no" that drops
// the last learned case, notes what fell short for the next turn and reports it.

#include "agent/service/agent_service.h"
#include "agent/service/open_chat.h"
#include "agent/service/panel_state.h"
#include "agent/service/turn.h"
#include "agent/service/turn_memory.h"
#include "agent/sessions/assistant_reports.h"

#include <QList>

namespace turn_cases {

// The screen tool this turn used last (by its tool calls), none when none.
std::optional<QString> screenToolUsed(const AgentService& s);
// The request's cause and the best case for it (own cases first).
void pick(AgentService& s, int attachments);
// At most once per turn, and only with a picked case.
void countCaseWrong(AgentService& s);
// At the turn end.
void learnOwnCase(AgentService& s);
void dropOwnCase(AgentService& s);
// Called with the new message before its turn is set up: judges the turn before it.
void noticeDissatisfied(AgentService& s, const QString& text);
// The nearest user message before `messageId` (from the end when it is not in the chat).
QString questionFor(const QList<AgentMessage>& messages, const QString& messageId);
// The automatic report of a finished turn, sent without waiting when the turn's numbers show
// a problem or its trace holds learning signals. `failed`: no model could answer (`error`
// says why); the end record of that turn then sends nothing more.
void reportTurn(AgentService& s, const QString& messageId, const std::optional<QString>& error = std::nullopt,
                bool failed = false);

}  // namespace turn_cases
