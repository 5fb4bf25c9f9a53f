// What the user does to a running turn that stays with the service: stop it, and answer one
// of its questions (the other controls around a turn are ChatControls').

#include "agent/service/agent_service.h"
#include "agent/service/chat_controls.h"
#include "agent/service/chat_history.h"
#include "agent/service/engine_state.h"
#include "agent/service/open_chat.h"
#include "agent/service/panel_state.h"
#include "agent/service/turn.h"

#include "agent/engine/turn_controls.h"
#include "core/diagnostics/detached_task.h"
#include "core/l10n/app_strings.h"
#include "core/utils/json.h"
#include "l10n/assistant_chat_texts.h"

void AgentService::stopGenerating(std::optional<QString> note) {
  EngineState& e = controls_->engine();
  const bool pending = e.pendingTurnMessageId.has_value();
  if (!panel_->isLoading && !pending) return;
  panel_->stoppedByUser = true;
  turn_->kill();
  if (const std::optional<QString> run = std::exchange(e.engineRunId, std::nullopt))
    startDetached(e.engine->stop(*run), QStringLiteral("Vessio engine"));
  const QString stopped = note.value_or(assistantChatTexts(AppStrings::current()).assistantStopped());
  const auto questions = std::exchange(chat_->pendingQuestions, {});
  for (auto it = questions.begin(); it != questions.end(); ++it) {
    for (AgentMessage& m : chat_->messages)
      if (m.id == it.key() && !m.questionAnswer) m.questionAnswer = stopped;
    it.value()(std::nullopt);
  }
  controls_->clearPendingTurn();
  // The next request must find every tool use answered and the assistant's entry last.
  Json history = Json::array();
  for (const Json& entry : chat_->modelHistory) history.push_back(entry);
  if (turn_controls::closeStoppedHistory(history)) {
    chat_->modelHistory.clear();
    for (const Json& entry : history) chat_->modelHistory.append(entry);
  }
  chat_->messages.removeIf([](const AgentMessage& m) {
    return m.role == MessageRole::assistant && m.isStreaming && m.content.trimmed().isEmpty();
  });
  for (AgentMessage& m : chat_->messages) m.isStreaming = false;
  chat_->messages.append(AgentMessage::tool(QStringLiteral("stopped"), stopped));
  panel_->taskState = TaskProgressState::idle;
  panel_->taskStep.reset();
  setLoading(false);
  notifyChanged();
  startDetached(history_->saveConversationHistory(), QStringLiteral("Vessio"));
}

void AgentService::answerQuestion(const QString& messageIdIn, const QString& choiceIn) {
  // Copies: the caller's strings may live in the very row this answer rebuilds when it
  // notifies the views.
  const QString messageId = messageIdIn, choice = choiceIn;
  AgentMessage* question = nullptr;
  for (AgentMessage& m : chat_->messages)
    if (m.id == messageId) {
      question = &m;
      break;
    }
  if (!question || question->questionAnswer) return;  // unknown, answered or closed already
  question->questionAnswer = choice;
  const bool suggestion = question->suggestedMode.has_value();
  notifyChanged();
  if (suggestion) {
    controls_->applyModeSuggestion(messageId, choice);
    return;
  }
  if (controls_->handleEngineChoice(messageId, choice)) return;
  if (auto answer = chat_->pendingQuestions.take(messageId)) {
    answer(choice);
    return;
  }
  // A choice no turn waits for (the "Continue" of a turn that ran long, a stop's choices).
  controls_->handleRecoveryChoice(choice);
}
