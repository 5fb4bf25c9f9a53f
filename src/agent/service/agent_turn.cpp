#include "agent/service/agent_service.h"
#include "agent/service/chat_controls.h"
#include "agent/service/open_chat.h"
#include "agent/service/panel_state.h"
#include "agent/service/turn_memory.h"
#include "agent/service/turn.h"
#include "core/utils/json.h"

#include "agent/checks/request_check.h"
#include "agent/conversation_memory.h"
#include "agent/service/gateway_turn.h"
#include "agent/model/model_router.h"
#include "agent/service/turn_cases.h"
#include "agent/service/tool_declarations.h"
#include "agent/tools/file_store_tools.h"
#include "agent/tools/screen_now.h"
#include "agent/answers/own_things.h"
#include "agent/memory/lessons_store.h"
#include "agent/memory/vessio_switches.h"
#include "core/ai/ai_errors.h"
#include "core/ai/gemini_service.h"
#include "core/ai/pdf_input.h"
#include "agent/bridge/app_screens.h"
#include "agent/audit/work_files.h"
#include "core/ai/ai_session.h"
#include "core/ai/assistant_answer_service.h"
#include "core/diagnostics/app_stats.h"
#include "core/diagnostics/detached_task.h"
#include "core/l10n/app_strings.h"
#include "core/runtime/clock.h"

#include <QDebug>
#include <QPointer>

QCoro::Task<void> AgentService::sendMessage(QString text, QList<AttachedFile> fileAttachments) {
  const bool queued = panel_->isLoading;
  const qsizetype before = chat_->messages.size();
  const QPointer<AgentService> self(this);  // the app may close before the turn ends
  auto turn = runTurn(std::move(text), std::move(fileAttachments));
  co_await turn;
  if (self && !queued) Turn::labelAnswers(*this, before);
}

QCoro::Task<void> AgentService::runTurn(QString text, QList<AttachedFile> fileAttachments) {
  text = text.trimmed();
  if (text.isEmpty() && fileAttachments.isEmpty()) co_return;
  if (panel_->isLoading) {
    panel_->queuedMessages.append(QueuedMessage{std::move(fileAttachments), std::move(text)});
    notifyChanged();
    co_return;
  }
  // A short "no" judges the turn before this one.
  turn_cases::noticeDissatisfied(*this, text);
  // The mode of this message (before the turn's limits, which follow the mode), and a new
  // message ends any pending resend.
  controls_->pickTurnMode(text, fileAttachments);
  controls_->clearPendingTurn();
  // A new turn: its own token, limits, trace and marks. The table the last turn placed in
  // its answer stays for this one to read.
  if (turn_->turnTable) mem_->lastTurnTable = turn_->turnTable;
  turn_ = std::make_shared<Turn>(*this, text, mem_->nextBudget.value_or(TaskBudget::forMode(panel_->turnMode)));
  mem_->nextBudget.reset();
  const std::shared_ptr<Turn> turn = turn_;
  panel_->stoppedByUser = false;
  panel_->reopenPanel = false;
  // A finished task's card belongs to the turn that made it; a task still collecting its
  // inputs (this message may be the answer) or one that failed stays.
  if (panel_->taskState == TaskProgressState::complete) {
    panel_->taskState = TaskProgressState::idle;
    panel_->taskResult.reset();
    panel_->taskStep.reset();
    panel_->taskTool.reset();
    panel_->inputsCollected = panel_->inputsRequired = 0;
  }

  auto running = turn->run(std::move(text), std::move(fileAttachments));
  co_await running;
}

QCoro::Task<bool> Turn::answerKnowledgeQuestion(QString question) {
  OpenChat& chat = service_.chat();
  PanelState& panel = service_.panel();
  const std::shared_ptr<TurnToken> token = turnToken;
  AgentMessage step = AgentMessage::tool(QStringLiteral("vessio_step"), QStringLiteral("understanding"));
  step.isStreaming = true;
  const QString stepId = step.id;
  chat.messages.append(step);
  service_.notifyChanged();
  const std::chrono::milliseconds askedAt = Clock::instance().monotonic();
  // The question may outlive the service (the app closing while the file store is read):
  // nothing after an await reaches it unchecked.
  const QPointer<AgentService> alive(&service_);
  auto hideStep = [svc = alive, stepId] {
    if (!svc) return;
    for (qsizetype i = 0; i < svc->chat().messages.size(); ++i)
      if (svc->chat().messages[i].id == stepId) {
        svc->chat().messages.removeAt(i);
        svc->notifyChanged();
        return;
      }
  };
  // The conversation so far (the request itself is sent apart): a recent window of the
  // model history as a transcript, the part before it as the earlier context.
  QString conversation;
  if (chat.modelHistory.size() >= 2) {
    Json entries = Json::array();
    for (qsizetype i = 0; i + 1 < chat.modelHistory.size(); ++i) entries.push_back(chat.modelHistory[i]);
    const int start = ConversationMemory::windowStart(entries, 6000);
    QString transcript = ConversationMemory::transcript(entries, start, int(entries.size()));
    const std::optional<QString> earlier = ConversationMemory::earlierContext(entries, start, chat.chatSummary, 3000);
    const qsizetype room = 12000 - (earlier ? earlier->size() : 0) - 2;
    if (transcript.size() > room) transcript = room > 0 ? transcript.right(room) : QString();
    QStringList parts;
    if (earlier) parts << *earlier;
    if (!transcript.isEmpty()) parts << transcript;
    conversation = parts.join(QStringLiteral("\n\n"));
  }
  // What the user's own file store says about the question (never fails; empty when nothing).
  auto reading = MyFilesTool::storeContext(question);
  const QString store = co_await reading;
  if (!alive || token->stopped()) {
    hideStep();
    throw TurnStopped();
  }
  std::optional<AssistantAnswer> answer;
  try {
    auto asking = AssistantAnswerService::instance().ask(
        store, conversation, thinkingmode::name(panel.turnMode),
        [svc = alive, stepId, token](const QString& status) {
          if (!svc || token->stopped()) return;
          for (AgentMessage& m : svc->chat().messages)
            if (m.id == stepId && m.content != status) {
              m.content = status;
              svc->notifyChanged();
            }
        },
        question, token->newClient());  // stopping the turn ends the question at once
    answer = co_await asking;
  } catch (const AssistantGatewayException& e) {
    if (!token->stopped() && (e.status() == 401 || e.status() == 403)) {
      hideStep();
      throw;
    }
    qDebug().noquote() << "Answer pipeline unavailable:" << e.message();
  } catch (const std::exception& e) {
    qDebug().noquote() << "Answer pipeline unavailable:" << e.what();
  }
  hideStep();
  if (!alive || token->stopped()) throw TurnStopped();
  const KnowledgeAnswer* knowledge = answer ? std::get_if<KnowledgeAnswer>(&*answer) : nullptr;
  AppStats::instance().count(!answer                 ? QStringLiteral("vz_answer_pipeline_failed")
                             : !knowledge            ? QStringLiteral("vz_answer_to_app")
                             : knowledge->fromMemory ? QStringLiteral("vz_answer_memory")
                                                     : QStringLiteral("vz_answer_pipeline"));
  // The console's average answer time is that of the answers shown; the time spent on a
  // question the tool turn then answered is kept apart.
  AppStats::instance().time(knowledge ? QStringLiteral("vz_answer") : QStringLiteral("vz_answer_not_used"),
                            Clock::instance().monotonic() - askedAt);
  if (!knowledge) co_return false;
  const QString checked = withNumberCheck(question, knowledge->answer);
  AgentMessage reply(MessageRole::assistant, checked);
  reply.sources = knowledge->sources;
  reply.confidence = knowledge->confidence;
  reply.fromMemory = knowledge->fromMemory;
  reply.memoryId = knowledge->memoryId;
  reply.memoryKey = knowledge->memoryKey;
  reply.answerMode = knowledge->mode;
  reply.modeNote = knowledge->modeNote;
  chat.messages.append(reply);
  chat.modelHistory.append(Json{{"role", "assistant"}, {"content", json::toStd(checked)}});
  serverBasis = knowledge->basis;
  service_.notifyChanged();
  finishAnswer(QStringLiteral("server"));
  co_return true;
}

void AgentService::finishTurn() {
  QString userId;
  for (qsizetype i = chat_->messages.size() - 1; i >= 0 && userId.isEmpty(); --i)
    if (chat_->messages[i].role == MessageRole::user) userId = chat_->messages[i].id;
  for (AgentMessage& m : chat_->messages) m.isStreaming = false;
  panel_->taskStep.reset();
  // Inputs were collected but no task ran: nothing is calculating any more, so the chat
  // stops saying so.
  if (panel_->taskState == TaskProgressState::executing) panel_->taskState = TaskProgressState::idle;
  if (!userId.isEmpty()) turn_->markTurnEnd(userId);
  setLoading(false);
  if (panel_->reopenPanel) {
    panel_->reopenPanel = false;
    openPanel();
  }
}

void AgentService::sendMessage(const QString& text) { startDetached(sendMessage(text, {}), QStringLiteral("Vessio")); }

// Stopping, question answers, the queue and the pending turn: agent_service_control.cpp.
