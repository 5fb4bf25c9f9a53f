#pragma once

// What the chat panel, the overlay and the floating button need of the assistant service:
// the conversation they show and the operations they call. The service satisfies it; the
// views never hold a conversation of their own.

#include "agent/model/task_progress_state.h"
#include "core/ai/agent_settings.h"
#include "core/ai/assistant_answer_service.h"
#include "core/ai/engine_early_uploads.h"
#include "core/files/file_progress.h"
#include "core/utils/json_fwd.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

enum class ChatRole { user, assistant, tool };
enum class PanelCorner { bottomLeft, bottomRight };

// A file of the current chat as its files sheet lists it: an attachment or a made file.
struct ChatWorkFile {
  QString name;
  QString mimeType;
  QByteArray bytes;
};

struct ChatFile {
  QString name;
  QString mimeType;
  QString base64;  // the file's bytes
};

// A reference a reply was built on.
struct ChatSource {
  QString title;
  QString url;
};

// One message of the chat as the panel shows it.
struct ChatMessage {
  QString id;
  ChatRole role = ChatRole::user;
  QString content;
  QDateTime timestamp;
  bool isStreaming = false;
  QList<AttachedFile> fileAttachments;
  QStringList imageBase64List;
  QList<ChatFile> exportableFiles;
  std::optional<QString> toolName;
  QStringList questionChoices;
  std::optional<QString> questionAnswer;
  bool isFinal = false;
  std::optional<int> rating;  // +1 helpful, -1 not helpful
  bool reported = false;
  // What the reply was built on: its sources, how well it is backed, and whether it came
  // from the shared store of remembered answers.
  QList<ChatSource> sources;
  std::optional<AnswerConfidence> confidence;
  bool fromMemory = false;
  bool canRate = false;  // a remembered answer, or the non-blank final answer of a turn
  // The thinking mode that answered ("fast", "deep"...) and why it was chosen ("auto":
  // picked by itself, and then not shown).
  std::optional<QString> answerMode;
  std::optional<QString> modeNote;
};

// A stored chat as the history lists it.
struct StoredChat {
  QString id;
  QDateTime createdAt;
  QString preview;
  int messageCount = 0;
};

// The chat's screen task as the list shows it below the messages: the inputs being
// collected, the task running, or its result.
struct ChatTask {
  TaskProgressState state = TaskProgressState::idle;
  QString field;  // the input being asked for; empty when none
  int collected = 0;
  int required = 0;
  QString tool;                        // the finished task's tool; empty when none
  std::shared_ptr<const Json> result;  // the finished task's result; none until one finished
};

struct QueuedDraft {
  QList<AttachedFile> files;
  QString text;
};

class AgentPanelPort : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

  virtual QList<ChatMessage> messages() const = 0;
  virtual bool isLoading() const = 0;
  virtual bool stoppedByUser() const = 0;
  virtual bool showingHistory() const = 0;
  virtual void setShowingHistory(bool on) = 0;
  virtual bool panelOpen() const = 0;
  virtual bool fullScreen() const = 0;
  virtual PanelCorner corner() const = 0;
  virtual std::optional<double> panelHeight() const = 0;
  virtual std::optional<double> panelWidth() const = 0;
  virtual bool showFloatingButton() const = 0;
  virtual bool showGreetings() const = 0;
  virtual QList<QueuedDraft> queue() const = 0;
  // The text other parts of the app leave for the input; the panel takes it.
  virtual std::optional<QString> prefill() const = 0;
  virtual void setPrefill(std::optional<QString> text) = 0;

  virtual void openPanel() = 0;
  virtual void closePanel() = 0;
  virtual void togglePanel() = 0;
  virtual void setFullScreen(bool on) = 0;
  virtual void resizePanel(std::optional<double> height, std::optional<double> width) = 0;
  virtual void savePanelSize() = 0;
  virtual void toggleFloatingButton(bool show) = 0;
  virtual void startNewChat() = 0;
  virtual void wakeEngine() = 0;

  virtual void sendMessage(const QString& text, const QList<AttachedFile>& files) = 0;
  // Asks the panel to open the file dialog (it answers with attachRequested).
  virtual void requestAttach() = 0;
  virtual void resendEdited(const ChatMessage& message, const QString& text, const QList<AttachedFile>& extra) = 0;
  virtual void queueMessage(const QString& text, const QList<AttachedFile>& files) = 0;
  virtual void sendQueuedNow() = 0;
  virtual void removeQueued(int index) = 0;
  virtual void stopGenerating(const QString& note) = 0;
  virtual void undoFrom(const ChatMessage& message) = 0;
  // Runs the turn again for the user message before `reply` (nothing when there is none).
  virtual void regenerate(const ChatMessage& reply) = 0;
  virtual void answerQuestion(const QString& messageId, const QString& answer) = 0;
  // +1 or -1 for a reply; the same value again changes nothing.
  virtual void rateMessage(const QString& messageId, int value) = 0;
  // Marks the reply reported and sends the reason (in the user's language) and the comment.
  virtual void reportMessage(const QString& messageId, const QString& comment, const QString& reason) = 0;
  virtual void draftChanged(const QString& text, const QList<AttachedFile>& files) = 0;
  virtual void draftFileRemoved(const AttachedFile& file) = 0;
  virtual void draftDiscarded() = 0;
  virtual std::optional<FileProgress> fileProgressOf(const AttachedFile& file) const = 0;

  // The stored chats, the most recently saved first.
  virtual QList<StoredChat> sessions() const = 0;
  // Saves the current chat, loads the chosen one and hides the history.
  virtual void loadSession(const QString& id) = 0;
  virtual void deleteSession(const QString& id) = 0;

  // The switches of the assistant's settings; each change is stored by the service.
  virtual bool showDashboardBanner() const = 0;
  virtual void toggleDashboardBanner(bool on) = 0;
  virtual void toggleGreetings(bool on) = 0;
  virtual ThinkingMode thinkingMode() const = 0;
  virtual void setThinkingMode(ThinkingMode mode) = 0;
  // Keeps a file made for a reply in the file store; false when that failed (the service
  // has reported why).
  virtual QCoro::Task<bool> keepInZephyl(ChatFile file) = 0;
  // The chat's files in the order they were added.
  virtual QList<ChatWorkFile> chatFiles() const = 0;

  virtual ChatTask task() const = 0;
  // Keeps the finished task's result in the user's well records; false when there is none,
  // nobody is signed in, or the write failed.
  virtual QCoro::Task<bool> saveTaskResult() = 0;
  // The finished task's result as text to share; none without one.
  virtual std::optional<QString> exportTaskResult() const = 0;

 signals:
  // Any field above changed.
  void changed();
  // The service asks the panel to open the file dialog.
  void attachRequested();
  void prefillChanged();
  // The upload progress of a pending file changed (fileProgressOf answers anew).
  void fileProgressChanged();
};
