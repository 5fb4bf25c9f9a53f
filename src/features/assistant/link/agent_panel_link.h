/*
 * Implements AgentPanelPort over a reference to AgentService, so code that holds the port can read
 * the chat and issue operations without knowing the service type. Const getters report state,
 * while void methods and coroutines carry the panel's commands. Besides that reference, the object
 * holds only a cached copy of the chat in panel types. The cache must be dropped when the service
 * changes, or readers would get an old chat.
 */
#pragma once

// The chat panel's view of the real assistant service: it reads the service's chat and
// settings in the panel's terms and passes the panel's operations on.

#include "features/assistant/agent_panel_port.h"

// A forward declaration is enough because only a reference is held, so users of this header need
// not include the service.
class AgentService;

class AgentPanelLink : public AgentPanelPort {
  Q_OBJECT
 public:
  // The service is borrowed, not owned, and must outlive this object; the parent governs only the
  // link's own lifetime.
  explicit AgentPanelLink(AgentService& service, QObject* parent = nullptr);

  QList<ChatMessage> messages() const override;
  bool isLoading() const override;
  bool stoppedByUser() const override;
  bool showingHistory() const override;
  void setShowingHistory(bool on) override;
  bool panelOpen() const override;
  bool fullScreen() const override;
  PanelCorner corner() const override;
  std::optional<double> panelHeight() const override;
  std::optional<double> panelWidth() const override;
  bool showFloatingButton() const override;
  bool showGreetings() const override;
  QList<QueuedDraft> queue() const override;
  // No value and an empty text are different answers: the first means there is no prefill at all.
  std::optional<QString> prefill() const override;
  void setPrefill(std::optional<QString> text) override;

  void openPanel() override;
  void closePanel() override;
  void togglePanel() override;
  void setFullScreen(bool on) override;
  void resizePanel(std::optional<double> height, std::optional<double> width) override;
  void savePanelSize() override;
  void toggleFloatingButton(bool show) override;
  void startNewChat() override;
  void wakeEngine() override;

  void sendMessage(const QString& text, const QList<AttachedFile>& files) override;
  void requestAttach() override;
  void resendEdited(const ChatMessage& message, const QString& text, const QList<AttachedFile>& extra) override;
  void queueMessage(const QString& text, const QList<AttachedFile>& files) override;
  void sendQueuedNow() override;
  // The index is a position, so take it from the current queue(): once a draft is gone, those
  // behind it may have moved.
  void removeQueued(int index) override;
  void stopGenerating(const QString& note) override;
  void undoFrom(const ChatMessage& message) override;
  void regenerate(const ChatMessage& reply) override;
  void answerQuestion(const QString& messageId, const QString& answer) override;
  void rateMessage(const QString& messageId, int value) override;
  void reportMessage(const QString& messageId, const QString& comment, const QString& reason) override;
  void draftChanged(const QString& text, const QList<AttachedFile>& files) override;
  void draftFileRemoved(const AttachedFile& file) override;
  void draftDiscarded() override;
  std::optional<FileProgress> fileProgressOf(const AttachedFile& file) const override;

  QList<StoredChat> sessions() const override;
  void loadSession(const QString& id) override;
  void deleteSession(const QString& id) override;

  bool showDashboardBanner() const override;
  void toggleDashboardBanner(bool on) override;
  void toggleGreetings(bool on) override;
  ThinkingMode thinkingMode() const override;
  void setThinkingMode(ThinkingMode mode) override;
  // Takes the file by value because a coroutine may suspend: its frame then owns the copy, where a
  // reference could outlive the caller's object.
  QCoro::Task<bool> keepInZephyl(ChatFile file) override;
  QList<ChatWorkFile> chatFiles() const override;
  ChatTask task() const override;
  QCoro::Task<bool> saveTaskResult() override;
  std::optional<QString> exportTaskResult() const override;

  // Whether a cloud user is signed in to the service (the overlay shows the panel then).
  bool signedIn() const;

 private:
  AgentService& service_;
  // The chat in the panel's terms, made again after each change of the service.
  mutable std::optional<QList<ChatMessage>> chat_;
};
