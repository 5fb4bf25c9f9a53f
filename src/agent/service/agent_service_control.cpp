// What the user does to a running or finished turn: stop it, queue messages behind it,
// cut the chat back, send a message again, ask for an answer again, answer a question;
// and the turn that failed for lack of a connection, sent again by itself.

#include "agent/service/agent_service.h"
#include "agent/service/open_chat.h"
#include "agent/service/panel_state.h"
#include "agent/service/turn_memory.h"
#include "agent/service/turn.h"

#include "agent/engine/turn_controls.h"
#include "agent/service/agent_service_engine_state.h"
#include "agent/service/gateway_turn.h"
#include "agent/sessions/assistant_reports.h"
#include "core/ai/ai_errors.h"
#include "core/ai/gemini_service.h"
#include "core/diagnostics/app_stats.h"
#include "core/diagnostics/detached_task.h"
#include "core/l10n/app_strings.h"
#include "core/utils/json.h"
#include "l10n/assistant_answers_texts.h"
#include "l10n/assistant_chat_texts.h"

#include <QDebug>

namespace {

void count(const QString& name) { AppStats::instance().count(name); }

}  // namespace

// --- Queue --------------------------------------------------------------------------------

void AgentService::queueMessage(QString text, QList<AttachedFile> files) {
  // Kept as a sent message would be: trimmed, and nothing for an empty draft.
  text = text.trimmed();
  if (text.isEmpty() && files.isEmpty()) return;
  panel_->queuedMessages.append(QueuedMessage{std::move(files), std::move(text)});
  notifyChanged();
}

void AgentService::removeQueued(int index) {
  if (index < 0 || index >= panel_->queuedMessages.size()) return;
  const QueuedMessage gone = panel_->queuedMessages.takeAt(index);
  EngineState& e = engineState();
  for (const AttachedFile& f : gone.files) e.earlyUploads->remove(f);
  notifyChanged();
}

QCoro::Task<void> AgentService::sendQueuedNow() {
  if (panel_->isLoading || panel_->queuedMessages.isEmpty()) co_return;
  // Everything typed during the turn goes as one message.
  QStringList texts;
  QList<AttachedFile> files;
  for (const QueuedMessage& q : std::exchange(panel_->queuedMessages, {})) {
    texts << q.text;
    files << q.files;
  }
  notifyChanged();
  auto sending = sendMessage(turn_controls::joinQueued(texts), files);
  co_await sending;
}

// --- Stop -----------------------------------------------------------------------------------

void AgentService::stopGenerating(std::optional<QString> note) {
  EngineState& e = engineState();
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
  clearPendingTurn();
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
  startDetached(saveConversationHistory(), QStringLiteral("Vessio"));
}

// --- Cut, undo, resend, regenerate -----------------------------------------------------------

void AgentService::truncateAt(const QString& messageId) {
  if (panel_->isLoading) return;
  qsizetype at = -1;
  for (qsizetype i = 0; i < chat_->messages.size() && at < 0; ++i)
    if (chat_->messages[i].id == messageId) at = i;
  if (at < 0) return;
  const int keep = turn_controls::cutLength(int(chat_->modelHistory.size()), chat_->messages[at].historyIndex);
  chat_->modelHistory.resize(keep);
  if (chat_->modelHistory.size() < chat_->summarizedTo) {
    chat_->chatSummary.reset();
    chat_->summarizedTo = 0;
  }
  chat_->messages.resize(at);
  notifyChanged();
  startDetached(saveConversationHistory(), QStringLiteral("Vessio"));
}

void AgentService::undoFrom(const QString& messageId) {
  if (panel_->isLoading) stopGenerating();
  truncateAt(messageId);
}

QCoro::Task<void> AgentService::resendEdited(QString messageId, QString text, QList<AttachedFile> extraFiles) {
  if (panel_->isLoading) stopGenerating();
  QList<AttachedFile> files;
  bool found = false;
  for (const AgentMessage& m : chat_->messages)
    if (m.id == messageId) {
      files = m.fileAttachments;
      found = true;
    }
  files << extraFiles;
  if (found) truncateAt(messageId);
  auto sending = sendMessage(text, files);
  co_await sending;
}

QCoro::Task<void> AgentService::regenerate(QString answerId) {
  qsizetype at = -1;
  for (qsizetype i = 0; i < chat_->messages.size() && at < 0; ++i)
    if (chat_->messages[i].id == answerId) at = i;
  if (at <= 0) co_return;
  qsizetype userAt = -1;
  for (qsizetype i = at - 1; i >= 0 && userAt < 0; --i)
    if (chat_->messages[i].role == MessageRole::user) userAt = i;
  if (userAt < 0) co_return;
  const AgentMessage answer = chat_->messages[at];
  const AgentMessage user = chat_->messages[userAt];
  const ThinkingMode mode = answer.answerMode ? thinkingmode::parse(*answer.answerMode) : panel_->thinkingMode();
  engineState().regenerateMessageId = turn_controls::regenerateId(mode, answer.engineMessageId);
  if (panel_->thinkingMode() == ThinkingMode::automatic && answer.answerMode) panel_->redoMode = mode;
  count(QStringLiteral("vz_regenerate"));
  auto sending = resendEdited(user.id, user.content);
  co_await sending;
}

// --- Questions ----------------------------------------------------------------------------------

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
    applyModeSuggestion(messageId, choice);
    return;
  }
  if (handleEngineChoice(messageId, choice)) return;
  if (auto answer = chat_->pendingQuestions.take(messageId)) {
    answer(choice);
    return;
  }
  // A choice no turn waits for (the "Continue" of a turn that ran long, a stop's choices).
  handleRecoveryChoice(choice);
}

// --- The pending turn ---------------------------------------------------------------------------

bool AgentService::turnPending() const { return e_ && e_->pendingTurnMessageId.has_value(); }
int AgentService::resendAttempts() const { return e_ && e_->resend ? e_->resend->attempts() : 0; }

bool AgentService::queueAutoResend() {
  EngineState& e = engineState();
  // The resend follows the device's connection; without one to follow the turn fails now.
  if (!e.connectivity) return false;
  if (!e.resend) {
    e.resend = std::make_unique<AutoResend>(e.connectivity);
    const QPointer<AgentService> self(this);
    e.resend->onResume = [self] {
      if (self) startDetached(self->resumePendingTurn(), QStringLiteral("Vessio"));
    };
    e.resend->onGiveUp = [self] {
      if (!self) return;
      self->clearPendingTurn();
      self->chat_->messages.append(
          AgentMessage(MessageRole::assistant, assistantAnswersTexts(AppStrings::current()).vessioNoConnection()));
      self->notifyChanged();
    };
  }
  if (!e.resend->failed()) return true;  // gave up: the no-connection text is in the chat
  if (!e.pendingTurnMessageId) {
    AgentMessage line = AgentMessage::tool(QStringLiteral("reconnecting"),
                                           assistantAnswersTexts(AppStrings::current()).vessioReconnecting());
    line.isStreaming = true;
    e.pendingTurnMessageId = line.id;
    chat_->messages.append(line);
  }
  notifyChanged();
  return true;
}

void AgentService::clearPendingTurn() {
  if (!e_) return;
  if (e_->resend) e_->resend->clear();
  if (const std::optional<QString> id = std::exchange(e_->pendingTurnMessageId, std::nullopt))
    chat_->messages.removeIf([&](const AgentMessage& m) { return m.id == *id; });
}

QCoro::Task<void> AgentService::resumePendingTurn() {
  EngineState& e = engineState();
  if (!e.pendingTurnMessageId || panel_->isLoading || e.resuming) co_return;
  e.resuming = true;
  // The same user turn once more: a new token and budget, but the marks of what its tools
  // already did and its bounds stay, so nothing the failed try carried out runs twice.
  const std::shared_ptr<Turn> turn = turn_;
  const auto token = std::make_shared<TurnToken>();
  turn->turnToken = token;
  panel_->stoppedByUser = false;
  turn_->turnBudget = TaskBudget::forMode(panel_->turnMode);
  setCurrentGatewayTurn(token->turn);
  setLoading(true);
  notifyChanged();
  const AppLocalizations& l = AppStrings::current();
  bool again = false;
  std::optional<QString> failure;
  try {
    auto running = turn->gateway().runToolTurn(std::nullopt, std::nullopt);
    co_await running;
    clearPendingTurn();
  } catch (const TurnStopped&) {
  } catch (const AssistantGatewayException& err) {
    failure = err.status() == 413 ? assistantAnswersTexts(l).vessioFilesTooLarge() : err.message();
  } catch (const std::exception& err) {
    qDebug().noquote() << "Vessio resend failed:" << err.what();
    again = true;
  }
  e.resuming = false;
  if (token != turn_->turnToken || token->stopped()) co_return;
  if (failure) {
    clearPendingTurn();
    chat_->messages.append(AgentMessage(MessageRole::assistant, *failure));
  }
  if (again) queueAutoResend();
  finishTurn();
  notifyChanged();
  startDetached(saveConversationHistory(), QStringLiteral("Vessio"));
}

// --- Undone by hand -----------------------------------------------------------------------------

void AgentService::onUndoneByHand(const QString& reason) {
  qsizetype at = -1;
  for (qsizetype i = chat_->messages.size() - 1; i >= 0 && at < 0; --i)
    if (chat_->messages[i].role == MessageRole::assistant && chat_->messages[i].isTurnAnswer) at = i;
  if (at < 0) return;
  const AgentMessage answer = chat_->messages[at];
  if (!turn_controls::undoneByHandCounts(answer.timestamp, QDateTime::currentDateTime())) return;
  count(QStringLiteral("vz_undone_by_hand"));
  // What the assistant learned from that turn was not what the user wanted.
  dropOwnCase();
  // The note serves the next turn (a "no" typed as a message serves its own turn).
  mem_->dissatisfactionNote = QStringLiteral("the user undid what you built (") + reason + u')';
  mem_->dissatisfactionTurns = 1;
  AssistantReport report;
  report.problem = TurnProblem::noticed;
  report.answer = answer.content;
  report.model = panel_->turnModel;
  for (qsizetype i = at - 1; i >= 0; --i)
    if (chat_->messages[i].role == MessageRole::user) {
      report.question = chat_->messages[i].content;
      break;
    }
  report.comment = QStringLiteral("Noticed: undone by hand (") + reason + u')';
  report.signalNames = {QStringLiteral("undone_by_hand")};
  report.trace = answer.trace ? JsonValue(*answer.trace) : JsonValue(Json::object());
  for (const AgentMessage& m : chat_->messages)
    report.transcript << TranscriptEntry{m.timestamp,
                                         m.role == MessageRole::user        ? QStringLiteral("user")
                                         : m.role == MessageRole::assistant ? QStringLiteral("vessio")
                                                                            : QStringLiteral("step"),
                                         m.content};
  startDetached(AssistantReports::send(std::move(report)), QStringLiteral("Vessio"));
}
