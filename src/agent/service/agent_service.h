#pragma once

// The one long-lived object of the assistant: the chat as shown, the conversation in the
// model's form, the chat's work files, the running turn and the settings of the panel and
// the floating button. Views observe `changed()`, read the panel's state and the open chat
// as they are, and call the operations below and the panel's switches; all of it runs on the
// UI thread.

#include "agent/bridge/chat_file_handoff.h"
#include "agent/model/agent_message.h"
#include "agent/service/agent_panel.h"
#include "agent/service/panel_state.h"
#include "core/ai/agent_settings.h"
#include "core/ai/assistant_entry.h"
#include "core/runtime/change_notifier.h"
#include "core/utils/json_fwd.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class AgentToolSet;
class ChatFileVault;
class Connectivity;
class TurnToken;
class Turn;
struct ChatSession;
struct OpenChat;
struct TurnMemory;
class ChatSessionBook;
struct TubularRow;
struct CloudUser;

class AgentService : public AssistantEntry, public ChatFileHandoff {
  Q_OBJECT
  // The turn runs its steps on the service's own routes and end of turn.
  friend class Turn;

 public:
  // Reads the settings at once and follows the account (the cloud client's sign-in
  // state). `followAccount` false: tests call onAccountChanged themselves.
  explicit AgentService(bool followAccount = true, QObject* parent = nullptr);
  ~AgentService() override;
  // Becomes the app's assistant entry (the dashboard's banner) and the screens' file
  // hand-over; undone when the service goes.
  void install();

  // The home hub's entry: whether the dashboard shows its banner, and opening the chat panel
  // (the panel's other switches are on panelControls()).
  bool showDashboardBanner() const override;
  void openPanel() override;

  // --- The turn ----------------------------------------------------------------------
  QCoro::Task<void> sendMessage(QString text, QList<AttachedFile> fileAttachments);
  // The same without waiting (the banner's hand-over).
  void sendMessage(const QString& text) override;
  void prefillInput(const QString& text) override;
  // A file handed over from a screen: it joins the chat's work files.
  void addFileToChat(const QString& name, const QString& mimeType, const QByteArray& bytes) override;
  // Ends the running turn at once: its requests are closed, waiting questions closed
  // with "Stopped", and `note` (the catalogue's stop text when none) left in the chat.
  void stopGenerating(std::optional<QString> note = std::nullopt);
  // The user's choice (or typed text) for a question message.
  void answerQuestion(const QString& messageId, const QString& choice);

  // The tools that live outside the service; asked in order, the first that knows a
  // name runs it.
  void addToolSet(std::shared_ptr<AgentToolSet> set);
  // The data-sheet rows the pipe lookup searches (the library and the user's own).
  void setDatasheetRows(std::function<QList<TubularRow>()> rows);

  // The account's identifier changed (none: signed out).
  void onAccountChanged(const std::optional<QString>& userId);

  // --- Files kept beyond the chat --------------------------------------------------
  // The device copy of each chat's work files; every file the chat's store keeps (and
  // each read-out note) goes there for the signed-in owner. None: memory only.
  void setChatFileVault(std::shared_ptr<ChatFileVault> vault);
  // What keeps a reply file in the user's file store (the files feature's store).
  void setFileStoreKeeper(std::function<QCoro::Task<bool>(ExportableFile file)> keeper);
  // The reply file's download tile, and every delivered file when the user's "keep
  // Vessio's files" setting is on: false when it could not be kept.
  QCoro::Task<bool> keepInZephyl(ExportableFile file);

  // Forgets the own case learned last (the user undid the assistant's work by hand).
  void dropOwnCase();

  // The parts the turn machinery works on and the views read: the panel's state, the open
  // chat, what outlasts a turn (among it what fell short in an answer the user rejected) and
  // the current (or last) turn.
  PanelState& panel() { return *panel_; }
  const PanelState& panel() const { return *panel_; }
  // The panel's switches, over the same state; they notify through the service.
  AgentPanel& panelControls() { return *controls_; }
  OpenChat& chat() { return *chat_; }
  const OpenChat& chat() const { return *chat_; }
  TurnMemory& memory() { return *mem_; }
  const TurnMemory& memory() const { return *mem_; }
  Turn& turn() { return *turn_; }
  const Turn& turn() const { return *turn_; }

  // Brings the running summary of the older part of the chat up to date without waiting
  // (after a tool turn, and when the chat panel closes); a reply that comes after the user
  // switched chats is dropped.
  void refreshChatSummary();
  static constexpr int kSummaryTokens = 700;

  // ==== Engine modes, local commands, turn controls and chat sessions ====================
  // (agent_service_engine.cpp, agent_service_control.cpp, agent_service_sessions.cpp)

  // A message typed during a turn; sent when the turn ends (several queued go as one).
  void queueMessage(QString text, QList<AttachedFile> files);
  QCoro::Task<void> sendQueuedNow();
  void removeQueued(int index);
  // Cuts the chat back so that the message and everything after it are gone (not while a
  // turn runs); `undoFrom` stops a running turn first.
  void truncateAt(const QString& messageId);
  void undoFrom(const QString& messageId);
  // Sends a user message again with a new text (its files, then `extraFiles`).
  QCoro::Task<void> resendEdited(QString messageId, QString text, QList<AttachedFile> extraFiles = {});
  // Asks again for an answer, in the answer's own mode.
  QCoro::Task<void> regenerate(QString answerId);
  // A turn that failed for lack of a connection waits to be sent again by itself.
  bool turnPending() const;
  int resendAttempts() const;
  // A screen's signal that the user undid what the assistant built.
  void onUndoneByHand(const QString& reason);
  // The engine is asked to wake (the panel opened, files were added).
  void wakeEngine();
  // The device's connection state the automatic resend listens to (none: no listening).
  void setConnectivity(Connectivity* connectivity);

  // Chat sessions of the signed-in account (none for a guest).
  const QList<ChatSession>& sessions() const;
  QCoro::Task<void> loadSessions();
  QCoro::Task<void> saveConversationHistory();
  QCoro::Task<void> openSession(QString id);
  QCoro::Task<void> deleteSession(QString id);
  void startNewChat();
  // The signed-in account's stored chats searched for every word of `query`: hits {"chat",
  // "date", "from", "text"}; none for a guest, who keeps no chats. A failed read throws.
  QCoro::Task<std::optional<QList<Json>>> searchPastChats(QString query);
  // The last screen task's result as text for sharing; none without a task result.
  std::optional<QString> exportTaskResult() const;
  // Keeps the last screen task's result in the user's well records, and its known inputs
  // as the user's facts; false when there is nothing to keep, no user, or it failed.
  QCoro::Task<bool> saveTaskResult();
  // Ratings and reports of answers.
  QCoro::Task<void> rateMessage(QString messageId, int rating);
  // The report sheet's reason (in the user's language) and the comment the user typed.
  QCoro::Task<void> reportMessage(QString messageId, QString comment, QString reason);
  // When the chat panel closes, started without waiting: the chat's new part goes to the
  // answer service for learning (more than three new history entries), and for staff the
  // often-asked questions are promoted into the answer cache, which is loaded again.
  QCoro::Task<void> summarizeSessionBackground();
  QCoro::Task<void> runPromotionBackground();

 private:
  struct EngineState;
  std::shared_ptr<EngineState> e_;  // made on first use (agent_service_engine.cpp)
  EngineState& engineState();
  // The turn's mode, before anything of the turn is set up.
  void pickTurnMode(const QString& text, const QList<AttachedFile>& files);
  bool handleEngineChoice(const QString& messageId, const QString& choice);
  void handleRecoveryChoice(const QString& choice);
  void applyModeSuggestion(const QString& messageId, const QString& choice);
  // The pending turn: false when the attempts ran out (the no-connection text is shown).
  bool queueAutoResend();
  QCoro::Task<void> resumePendingTurn();
  void clearPendingTurn();
  void deleteEngineChat(const QString& accountId, const QString& sessionId);
  // The engine chats an earlier deletion could not reach, deleted while the account stays.
  QCoro::Task<void> deleteEngineChatsLeft(QString accountId);
  // A new account: its session list is read and its left-over engine chats deleted.
  void onSessionsAccount();
  // The automatic report of a turn no attempt could answer (`appCheck`: the install was
  // not verified, with its code and detail); the turn's end record then sends none.
  void reportFailedTurn(const QString& question,
                        const std::optional<std::pair<QString, QString>>& appCheck = std::nullopt);
  // A stored chat's files from the device, while the chat stays open.
  QCoro::Task<void> restoreFiles(QString owner, QString id);
  // The signed-in account's sessions; none for a guest.
  ChatSessionBook* sessionBook();
  // ==== end of the engine block ==========================================================

 private:
  void setLoading(bool on);
  void finishTurn();
  // A turn redone in a chosen mode: its answer shows that mode.
  void labelTurnAnswers(qsizetype fromIndex);
  QCoro::Task<void> runTurn(QString text, QList<AttachedFile> fileAttachments);
  QCoro::Task<void> updateChatSummary();
  std::unique_ptr<PanelState> panel_;
  std::unique_ptr<AgentPanel> controls_;
  std::unique_ptr<OpenChat> chat_;
  std::unique_ptr<TurnMemory> mem_;
  // Shared with the coroutines of the turn, which may outlive its place here.
  std::shared_ptr<Turn> turn_;
};
