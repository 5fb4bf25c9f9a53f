#include "agent/service/agent_service.h"

#include "agent/service/agent_service_state.h"
#include "core/diagnostics/detached_task.h"
#include "core/l10n/app_strings.h"
#include "l10n/assistant_chat_texts.h"

QCoro::Task<void> AgentService::sendMessage(QString text, QList<AttachedFile> fileAttachments) {
  AgentMessage user(MessageRole::user, text.trimmed());
  user.fileAttachments = std::move(fileAttachments);
  user.historyIndex = int(s_->modelHistory.size());
  s_->messages.append(user);
  s_->modelHistory.append(Json{{"role", "user"}, {"content", json::toStd(user.content)}});
  notifyChanged();
  co_return;
}

void AgentService::sendMessage(const QString& text) {
  startDetached(sendMessage(text, {}), QStringLiteral("Vessio"));
}

void AgentService::stopGenerating(std::optional<QString> note) {
  s_->stoppedByUser = true;
  s_->turnToken->stop();
  const QString stopped = assistantChatTexts(AppStrings::current()).assistantStopped();
  const auto questions = std::exchange(s_->pendingQuestions, {});
  for (auto it = questions.begin(); it != questions.end(); ++it) {
    for (AgentMessage& m : s_->messages)
      if (m.id == it.key() && !m.questionAnswer) m.questionAnswer = stopped;
    it.value()(std::nullopt);
  }
  for (AgentMessage& m : s_->messages) m.isStreaming = false;
  if (s_->isLoading) s_->messages.append(AgentMessage::tool(QStringLiteral("stopped"), note.value_or(stopped)));
  setLoading(false);
  notifyChanged();
}

void AgentService::answerQuestion(const QString& messageId, const QString& choice) {
  for (AgentMessage& m : s_->messages)
    if (m.id == messageId) {
      if (m.questionAnswer) return;  // answered or closed already
      m.questionAnswer = choice;
    }
  if (auto answer = s_->pendingQuestions.take(messageId)) answer(choice);
  notifyChanged();
}
