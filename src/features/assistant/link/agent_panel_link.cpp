/*
 * Adapts the assistant service to the port the panel talks to: queries read the service's current
 * state and convert its types into plain panel values, and actions are forwarded to the service,
 * its controls or its history. The converted message list is the one piece of state cached here;
 * it is dropped whenever the service reports a change and rebuilt on the next read. Actions that
 * the service runs as coroutines are mostly started detached, so the caller returns without their
 * result, while a few hand the outcome back as a task to await.
 */
#include "features/assistant/link/agent_panel_link.h"

#include "agent/audit/work_files.h"
#include "agent/service/agent_service.h"
#include "agent/service/chat_controls.h"
#include "agent/service/chat_history.h"
#include "agent/service/open_chat.h"
#include "agent/sessions/chat_history_store.h"
#include "core/diagnostics/detached_task.h"
#include "core/l10n/app_strings.h"
#include "core/utils/json.h"

namespace {

// The assistant case breaks out to the return after the switch, which also gives a value outside
// the enum a role. With no default label, a compiler that checks switches can point out a role
// added later.
ChatRole roleOf(MessageRole r) {
  switch (r) {
    case MessageRole::user: return ChatRole::user;
    case MessageRole::tool: return ChatRole::tool;
    case MessageRole::assistant: break;
  }
  return ChatRole::assistant;
}

// Builds a detached copy field by field, so a field added to either struct stays unset in the
// panel until it is copied here too.
ChatMessage toPanel(const AgentMessage& m) {
  ChatMessage c;
  c.id = m.id;
  c.role = roleOf(m.role);
  c.content = m.content;
  c.timestamp = m.timestamp;
  c.isStreaming = m.isStreaming;
  c.fileAttachments = m.fileAttachments;
  c.imageBase64List = m.imageBase64List;
  for (const ExportableFile& f : m.exportableFiles) c.exportableFiles << ChatFile{f.fileName, f.mimeType, f.base64};
  c.toolName = m.toolName;
  c.questionChoices = m.questionChoices;
  c.questionAnswer = m.questionAnswer;
  // The two structs name this differently: the message that is the turn's answer is the one the
  // panel treats as final.
  c.isFinal = m.isTurnAnswer;
  c.rating = m.rating;
  c.reported = m.reported;
  for (const AnswerSource& src : m.sources) c.sources << ChatSource{src.title, src.url};
  c.confidence = m.confidence;
  c.fromMemory = m.fromMemory;
  // Evaluated now and stored as a plain value. If the answer to canRate() changes later, the panel
  // sees it only after the cache is dropped and the message converted again.
  c.canRate = m.canRate();
  c.answerMode = m.answerMode;
  c.modeNote = m.modeNote;
  return c;
}

}  // namespace

// The service is held by reference and must outlive this object. Passing this as the context of
// each connection ends them when the link is destroyed.
AgentPanelLink::AgentPanelLink(AgentService& service, QObject* parent) : AgentPanelPort(parent), service_(service) {
  connect(&service_, &ChangeNotifier::changed, this, [this] {
    // The cache must go before the signal: a slot that calls messages() while handling changed()
    // would otherwise get the old list.
    chat_.reset();
    emit changed();
  });
  // These notifiers are relayed by signals of their own and leave the cached messages alone, so a
  // new prefill or a step of file progress does not cause the whole chat to be converted again.
  connect(&service_.panel().prefill, &ChangeNotifier::changed, this, &AgentPanelPort::prefillChanged);
  connect(&service_.panel().attachRequests, &ChangeNotifier::changed, this, &AgentPanelPort::attachRequested);
  connect(&service_.controls().fileProgress(), &ChangeNotifier::changed, this, &AgentPanelPort::fileProgressChanged);
}

bool AgentPanelLink::signedIn() const { return service_.chat().accountId.has_value(); }

// Converts the chat on the first call after a change and serves later calls from the cache. With
// 200 messages and three reads between two changes, 200 conversions are made, not 600. This relies
// on the service announcing every change to its messages, since a silent one would leave the old
// list in use.
QList<ChatMessage> AgentPanelLink::messages() const {
  if (!chat_) {
    QList<ChatMessage> out;
    out.reserve(service_.chat().messages.size());
    for (const AgentMessage& m : service_.chat().messages) out << toPanel(m);
    chat_ = std::move(out);
  }
  return *chat_;
}

bool AgentPanelLink::isLoading() const { return service_.panel().isLoading; }
bool AgentPanelLink::stoppedByUser() const { return service_.panel().stoppedByUser; }
bool AgentPanelLink::showingHistory() const { return service_.panel().showingHistory; }
void AgentPanelLink::setShowingHistory(bool on) {
  // The list of stored chats is read when it is shown: the chats of the account signed in now.
  if (on) startDetached(service_.history().loadSessions(), QStringLiteral("Vessio"));
  // The load above is not awaited, so the history view can be switched on before the stored chats
  // have arrived. Switching it off starts no load.
  service_.panelControls().setShowingHistory(on);
}
bool AgentPanelLink::panelOpen() const { return service_.panel().isPanelOpen; }
bool AgentPanelLink::fullScreen() const { return service_.panel().isFullScreen; }
PanelCorner AgentPanelLink::corner() const {
  // Any position other than bottomLeft is reported as bottomRight.
  return service_.panel().position == AgentPosition::bottomLeft ? PanelCorner::bottomLeft : PanelCorner::bottomRight;
}
std::optional<double> AgentPanelLink::panelHeight() const { return service_.panel().panelHeight; }
std::optional<double> AgentPanelLink::panelWidth() const { return service_.panel().panelWidth; }
bool AgentPanelLink::showFloatingButton() const { return service_.panel().showFloatingButton; }
bool AgentPanelLink::showGreetings() const { return service_.panel().showGreetings; }

// Built anew on each call and in the service's order, so index 1 here is the second entry of
// queuedMessages; removeQueued() takes such an index.
QList<QueuedDraft> AgentPanelLink::queue() const {
  QList<QueuedDraft> out;
  for (const QueuedMessage& q : service_.panel().queuedMessages) out << QueuedDraft{q.files, q.text};
  return out;
}

std::optional<QString> AgentPanelLink::prefill() const { return service_.panel().prefill.value(); }
// Writes to the same notifier that the constructor relays as prefillChanged. An empty optional
// means there is no prefill, which is distinct from an empty text.
void AgentPanelLink::setPrefill(std::optional<QString> text) { service_.panel().prefill.setValue(std::move(text)); }

void AgentPanelLink::openPanel() { service_.openPanel(); }
void AgentPanelLink::closePanel() { service_.panelControls().closePanel(); }
void AgentPanelLink::togglePanel() { service_.panelControls().togglePanel(); }
void AgentPanelLink::setFullScreen(bool on) { service_.panelControls().setFullScreen(on); }
void AgentPanelLink::resizePanel(std::optional<double> height, std::optional<double> width) {
  service_.panelControls().resizePanel(height, width);
}
void AgentPanelLink::savePanelSize() { service_.panelControls().savePanelSize(); }
void AgentPanelLink::toggleFloatingButton(bool show) { service_.panelControls().toggleFloatingButton(show); }
void AgentPanelLink::startNewChat() { service_.history().startNewChat(); }
void AgentPanelLink::wakeEngine() { service_.controls().wakeEngine(); }

void AgentPanelLink::sendMessage(const QString& text, const QList<AttachedFile>& files) {
  // The service queues a message sent while a turn runs.
  auto sending = service_.sendMessage(text, files);
  startDetached(std::move(sending), QStringLiteral("Vessio"));
}

void AgentPanelLink::requestAttach() { service_.panelControls().requestAttach(); }

void AgentPanelLink::resendEdited(const ChatMessage& message, const QString& text,
                                  const QList<AttachedFile>& extraFiles) {
  // Only the id goes back to the service, as in undoFrom() and regenerate(): the message passed in
  // is the panel's copy, and edits to its other fields would have no effect.
  auto sending = service_.controls().resendEdited(message.id, text, extraFiles);
  startDetached(std::move(sending), QStringLiteral("Vessio"));
}

void AgentPanelLink::queueMessage(const QString& text, const QList<AttachedFile>& files) {
  service_.controls().queueMessage(text, files);
}
void AgentPanelLink::sendQueuedNow() {
  auto sending = service_.controls().sendQueuedNow();
  startDetached(std::move(sending), QStringLiteral("Vessio"));
}
void AgentPanelLink::removeQueued(int index) { service_.controls().removeQueued(index); }

void AgentPanelLink::stopGenerating(const QString& note) {
  // An empty note becomes no note at all: "" is passed as nullopt, while "enough" is passed as
  // that text.
  service_.stopGenerating(note.isEmpty() ? std::nullopt : std::optional<QString>(note));
}

void AgentPanelLink::undoFrom(const ChatMessage& message) { service_.controls().undoFrom(message.id); }
void AgentPanelLink::regenerate(const ChatMessage& answer) {
  auto again = service_.controls().regenerate(answer.id);
  startDetached(std::move(again), QStringLiteral("Vessio"));
}
void AgentPanelLink::answerQuestion(const QString& messageId, const QString& answer) {
  service_.answerQuestion(messageId, answer);
}

void AgentPanelLink::rateMessage(const QString& messageId, int value) {
  auto rating = service_.history().rateMessage(messageId, value);
  startDetached(std::move(rating), QStringLiteral("Vessio"));
}
void AgentPanelLink::reportMessage(const QString& messageId, const QString& comment, const QString& reason) {
  auto reporting = service_.history().reportMessage(messageId, comment, reason);
  startDetached(std::move(reporting), QStringLiteral("Vessio"));
}

void AgentPanelLink::draftChanged(const QString& text, const QList<AttachedFile>& files) {
  service_.controls().draftChanged(text, files);
}
void AgentPanelLink::draftFileRemoved(const AttachedFile& file) { service_.controls().draftFileRemoved(file); }
void AgentPanelLink::draftDiscarded() { service_.controls().draftDiscarded(); }
std::optional<FileProgress> AgentPanelLink::fileProgressOf(const AttachedFile& file) const {
  return service_.controls().fileProgressOf(file);
}

// Returns what the history holds at this moment and starts no loading itself;
// setShowingHistory(true) does that.
QList<StoredChat> AgentPanelLink::sessions() const {
  QList<StoredChat> out;
  for (const ChatSession& c : service_.history().sessions())
    out << StoredChat{c.id, c.createdAt, c.preview, c.messageCount};
  return out;
}
void AgentPanelLink::loadSession(const QString& id) {
  auto opening = service_.history().openSession(id);
  startDetached(std::move(opening), QStringLiteral("Vessio"));
}
void AgentPanelLink::deleteSession(const QString& id) {
  auto deleting = service_.history().deleteSession(id);
  startDetached(std::move(deleting), QStringLiteral("Vessio"));
}

bool AgentPanelLink::showDashboardBanner() const { return service_.showDashboardBanner(); }
void AgentPanelLink::toggleDashboardBanner(bool on) { service_.panelControls().toggleDashboardBanner(on); }
void AgentPanelLink::toggleGreetings(bool on) { service_.panelControls().toggleGreetings(on); }
ThinkingMode AgentPanelLink::thinkingMode() const { return service_.panel().thinkingMode(); }
void AgentPanelLink::setThinkingMode(ThinkingMode mode) {
  auto storing = service_.panelControls().setThinkingMode(mode);
  startDetached(std::move(storing), QStringLiteral("Vessio"));
}

// The file is taken by value so that the coroutine owns its copy and does not depend on the
// caller's object while it is suspended. The content stays base64 text and is not decoded here.
QCoro::Task<bool> AgentPanelLink::keepInZephyl(ChatFile file) {
  auto keeping = service_.keepInZephyl(ExportableFile{file.name, file.mimeType, file.base64});
  co_return co_await keeping;
}

QList<ChatWorkFile> AgentPanelLink::chatFiles() const {
  QList<ChatWorkFile> out;
  for (const WorkFile& f : service_.chat().workFiles->files()) out << ChatWorkFile{f.fileName, f.mimeType, f.bytes};
  return out;
}

// A snapshot of the running task. A missing step or tool becomes an empty string, so the panel
// cannot tell an absent one from an empty one.
ChatTask AgentPanelLink::task() const {
  ChatTask t;
  t.state = service_.panel().taskState;
  t.field = service_.panel().taskStep.value_or(QString());
  t.collected = service_.panel().inputsCollected;
  t.required = service_.panel().inputsRequired;
  t.tool = service_.panel().taskTool.value_or(QString());
  // The result is copied into a shared constant value, so copies of the ChatTask share one JSON
  // document and later changes in the service do not reach it. Without a result the pointer keeps
  // its default.
  if (const std::optional<Json>& result = service_.panel().taskResult) t.result = std::make_shared<const Json>(*result);
  return t;
}

// Awaited rather than detached, unlike rateMessage(), because the caller needs the bool the
// history returns.
QCoro::Task<bool> AgentPanelLink::saveTaskResult() {
  auto saving = service_.history().saveTaskResult();
  co_return co_await saving;
}

std::optional<QString> AgentPanelLink::exportTaskResult() const { return service_.history().exportTaskResult(); }
