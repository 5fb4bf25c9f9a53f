// The chat kept as sessions of the signed-in account (open, delete, a new chat, the save
// after each turn), and the user's ratings and reports of answers.

#include "agent/service/agent_service.h"

#include "agent/service/agent_service_engine_state.h"
#include "agent/service/agent_service_state.h"
#include "agent/service/turn_cases.h"
#include "agent/sessions/assistant_reports.h"
#include "core/diagnostics/app_stats.h"
#include "core/diagnostics/detached_task.h"
#include "core/platform/document_store.h"
#include "core/utils/json.h"
#include "core/utils/uuid.h"

namespace {

// The user's own report on the answer at `at`: the answer, the question before it, its trace
// and the chat so far.
AssistantReport userReportOn(const QList<AgentMessage>& messages, qsizetype at, const QString& model) {
  const AgentMessage& answer = messages[at];
  AssistantReport report;
  report.problem = TurnProblem::userReport;
  report.answer = answer.content;
  report.model = model;
  // Walks back from just before the answer to the nearest user message. With messages user,
  // assistant, tool, assistant and `at` = 3, it passes 2 and 1 and takes 0. If no user message
  // comes before, the question stays empty.
  for (qsizetype i = at - 1; i >= 0; --i)
    if (messages[i].role == MessageRole::user) {
      report.question = messages[i].content;
      break;
    }
  report.trace = answer.trace ? JsonValue(*answer.trace) : JsonValue(Json::object());
  report.transcript = turn_cases::transcriptOf(messages);
  return report;
}

}  // namespace

// Returns null when signed out, after dropping the book. Otherwise the book belongs to the current
// account and is rebuilt when the account changes. Each call also points it at the current session
// id, so callers go through here rather than use the stored book.
ChatSessionBook* AgentService::sessionBook() {
  EngineState& e = engineState();
  if (!s_->accountId) {
    // The book was given a raw pointer to the history store, so it goes first.
    e.book.reset();
    e.history.reset();
    e.bookOwner.clear();
    return nullptr;
  }
  if (!e.book || e.bookOwner != *s_->accountId) {
    e.history = std::make_unique<ChatHistoryStore>(*s_->accountId, DocumentStore::registered());
    e.book = std::make_unique<ChatSessionBook>(e.history.get(), nullptr, *s_->accountId, s_->sessionId);
    e.bookOwner = *s_->accountId;
  }
  e.book->open(s_->sessionId);
  return e.book.get();
}

// Builds nothing: until sessionBook() has run for the current account the list is empty, so one
// account never sees another's chats. The empty list is static because a reference is returned.
const QList<ChatSession>& AgentService::sessions() const {
  static const QList<ChatSession> none;
  return e_ && e_->book && s_->accountId && e_->bookOwner == *s_->accountId ? e_->book->sessions() : none;
}

QCoro::Task<void> AgentService::loadSessions() {
  ChatSessionBook* book = sessionBook();
  if (!book) co_return;
  // The engine state owns the book; this shared copy holds the state across the await.
  const std::shared_ptr<EngineState> keep = e_;
  auto loading = book->loadIndex();
  co_await loading;
  notifyChanged();
}

QCoro::Task<void> AgentService::saveConversationHistory() {
  ChatSessionBook* book = sessionBook();
  // An empty chat is not saved, so opening a new chat and leaving it writes nothing.
  if (!book || s_->messages.isEmpty()) co_return;
  const std::shared_ptr<EngineState> keep = e_;
  auto saving = book->saveOpen(s_->messages);
  co_await saving;
}

QCoro::Task<void> AgentService::openSession(QString id) {
  ChatSessionBook* book = sessionBook();
  if (!book || id == s_->sessionId) co_return;
  const std::shared_ptr<EngineState> keep = e_;
  // Copied before the await, because the account can change while the messages load.
  const QString owner = *s_->accountId;
  auto loading = e_->history->loadMessages(id);
  const std::optional<QList<SessionMessage>> stored = co_await loading;
  // A failed load leaves the current chat as it was. A sign-out counts as a changed account too,
  // since an empty optional never equals the owner.
  if (!stored || s_->accountId != owner) co_return;
  if (s_->isLoading) stopGenerating();
  // The task runs at once up to its first suspension, so the save starts with the old messages and
  // session id. It must stay above the lines that replace them.
  startDetached(saveConversationHistory(), QStringLiteral("Vessio"));
  s_->messages = *stored;
  s_->modelHistory.clear();
  for (const Json& entry : chat_sessions::historyFrom(*stored)) s_->modelHistory.append(entry);
  s_->sessionId = id;
  book->open(id);
  s_->workFiles = std::make_unique<WorkFileStore>();
  // The summary and these positions describe the previous chat's messages and mean nothing for the
  // new list.
  s_->chatSummary.reset();
  s_->summarizedTo = 0;
  s_->sessionLearnedTo = 0;
  s_->suggestedReasons.clear();
  s_->showingHistory = false;
  notifyChanged();
}

void AgentService::startNewChat() {
  if (s_->isLoading) stopGenerating();
  startDetached(saveConversationHistory(), QStringLiteral("Vessio"));
  ChatSessionBook* book = sessionBook();
  // Signed out there is no book, but the chat still needs an id of its own.
  s_->sessionId = book ? book->startNew() : uuid::v4();
  s_->messages.clear();
  s_->modelHistory.clear();
  s_->workFiles = std::make_unique<WorkFileStore>();
  s_->chatSummary.reset();
  s_->summarizedTo = 0;
  s_->sessionLearnedTo = 0;
  s_->suggestedReasons.clear();
  clearPendingTurn();
  notifyChanged();
}

QCoro::Task<void> AgentService::deleteSession(QString id) {
  ChatSessionBook* book = sessionBook();
  if (!book) co_return;
  const std::shared_ptr<EngineState> keep = e_;
  const QString owner = *s_->accountId;
  // Read before the deletion starts, which moves the book to another id.
  const bool open = id == s_->sessionId;
  if (open && s_->isLoading) stopGenerating();
  auto deleting = book->deleteSession(id);
  // The open chat goes from the screen at once (the book already moved to a new id), so
  // the save that ends a turn cannot list the deleted chat again.
  if (open) {
    s_->sessionId = book->openId();
    s_->messages.clear();
    s_->modelHistory.clear();
    s_->workFiles = std::make_unique<WorkFileStore>();
    s_->suggestedReasons.clear();
    notifyChanged();
  }
  deleteEngineChat(owner, id);
  co_await deleting;
  // The second notice covers the session list once the deletion has finished, also when the
  // deleted chat was not the open one.
  notifyChanged();
}

// --- Ratings and reports ----------------------------------------------------------------------

QCoro::Task<void> AgentService::rateMessage(QString messageId, int rating) {
  qsizetype at = -1;
  for (qsizetype i = 0; i < s_->messages.size() && at < 0; ++i)
    if (s_->messages[i].id == messageId) at = i;
  if (at < 0 || !s_->messages[at].canRate()) co_return;
  s_->messages[at].rating = rating;
  const AgentMessage answer = s_->messages[at];
  notifyChanged();
  // 1 and above counts as helpful; 0 or a negative rating as unhelpful.
  AppStats::instance().count(rating >= 1 ? QStringLiteral("vz_rated_helpful") : QStringLiteral("vz_rated_unhelpful"));
  // Only answers carrying an engine message id are rated there; detached, so the report below does
  // not wait for it.
  if (answer.engineMessageId) startDetached(engineState().engine->rate(*answer.engineMessageId, rating), QStringLiteral("Vessio engine"));
  AssistantReport report = userReportOn(s_->messages, at, s_->turnModel);
  report.rating = rating;
  auto sending = AssistantReports::send(std::move(report));
  co_await sending;
}

QCoro::Task<void> AgentService::reportMessage(QString messageId, QString note) {
  qsizetype at = -1;
  for (qsizetype i = 0; i < s_->messages.size() && at < 0; ++i)
    if (s_->messages[i].id == messageId) at = i;
  if (at < 0 || s_->messages[at].reported) co_return;
  // Set before sending, so a second call during the send ends above. It stays set whatever the
  // send returns.
  s_->messages[at].reported = true;
  const AgentMessage answer = s_->messages[at];
  notifyChanged();
  AssistantReport report = userReportOn(s_->messages, at, s_->turnModel);
  report.comment = note.trimmed();
  auto sending = AssistantReports::send(std::move(report));
  co_await sending;
}
