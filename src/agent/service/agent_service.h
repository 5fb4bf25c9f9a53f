#pragma once

// The one long-lived object of the assistant: the chat as shown, the conversation in the
// model's form, the chat's work files, the running turn and the settings of the panel and
// the floating button. Views observe `changed()` and call the operations below; all of it
// runs on the UI thread.

#include "agent/bridge/chat_file_handoff.h"
#include "agent/model/agent_message.h"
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
class ChatControls;
class ChatFileVault;
class ChatHistory;
class TurnToken;
class Turn;
struct OpenChat;
struct TurnMemory;
struct TubularRow;
class WorkFileStore;
struct CloudUser;

class AgentService : public AssistantEntry, public ChatFileHandoff {
  Q_OBJECT
  // The turn runs its steps on the service's own routes and end of turn.
  friend class Turn;

 public:
  static inline const QString kPanelHeightKey = QStringLiteral("agent_panel_h");
  static inline const QString kPanelWidthKey = QStringLiteral("agent_panel_w");
  static inline const QString kBannerKey = QStringLiteral("agent_show_dashboard_banner");

  // Reads the settings at once and follows the account (the cloud client's sign-in
  // state). `followAccount` false: tests call onAccountChanged themselves.
  explicit AgentService(bool followAccount = true, QObject* parent = nullptr);
  ~AgentService() override;
  // Becomes the app's assistant entry (the dashboard's banner) and the screens' file
  // hand-over; undone when the service goes.
  void install();

  // --- What the views read ---------------------------------------------------------
  const QList<AgentMessage>& messages() const;
  bool isLoading() const;
  TaskProgressState taskState() const;
  const std::optional<QString>& taskStep() const;
  const std::optional<QString>& taskTool() const;
  const Json* taskResult() const;  // none unless a task finished
  int inputsCollected() const;
  int inputsRequired() const;
  AgentPosition position() const;
  bool showingHistory() const;
  void setShowingHistory(bool on);
  bool isPanelOpen() const;
  bool isFullScreen() const;
  std::optional<double> panelHeight() const;
  std::optional<double> panelWidth() const;
  const QList<QueuedMessage>& queuedMessages() const;
  bool stoppedByUser() const;
  bool showDashboardBanner() const override;
  bool showFloatingButton() const;
  bool showGreetings() const;
  // The panel opens its file picker when this changes.
  ValueNotifier<int>& attachRequests();
  int requestAttach();  // increments, answers the old value
  // Text the panel puts into its input box.
  ValueNotifier<std::optional<QString>>& prefill();

  // The mode the user chose (none: automatic), the mode as shown (automatic when none),
  // and the chosen mode unless automatic.
  std::optional<ThinkingMode> modeSetting() const;
  ThinkingMode thinkingMode() const;
  std::optional<ThinkingMode> pickedMode() const;
  ThinkingMode turnMode() const;
  const QString& turnModel() const;

  const QList<Json>& modelHistory() const;
  const QString& sessionId() const;
  const std::optional<QString>& accountId() const;
  WorkFileStore& workFiles();

  // --- Panel and switches ----------------------------------------------------------
  void openPanel() override;
  void closePanel();
  void togglePanel();
  void setFullScreen(bool on);
  void toggleFullScreen();
  void resizePanel(std::optional<double> height, std::optional<double> width);
  void savePanelSize();
  void setPosition(AgentPosition p);
  void toggleFloatingButton(bool on);
  void toggleGreetings(bool on);
  void toggleDashboardBanner(bool on);
  QCoro::Task<void> setThinkingMode(ThinkingMode mode);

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
  // What fell short in the answer the user rejected, for the turn after it.
  const std::optional<QString>& dissatisfactionNote() const;

  // Tests: the preferences are read again.
  void reloadSettings();

  // The parts the turn machinery works on: what the views read, the open chat, what
  // outlasts a turn and the current (or last) turn.
  PanelState& panel() { return *panel_; }
  const PanelState& panel() const { return *panel_; }
  OpenChat& chat() { return *chat_; }
  const OpenChat& chat() const { return *chat_; }
  TurnMemory& memory() { return *mem_; }
  const TurnMemory& memory() const { return *mem_; }
  Turn& turn() { return *turn_; }
  const Turn& turn() const { return *turn_; }

  // The chat kept beyond the panel (sessions, summary, ratings, task results) and the
  // controls around a turn (queue, cut, resend, modes, the engine, the pending turn).
  ChatHistory& history() { return *history_; }
  ChatControls& controls() { return *controls_; }

 private:
  void applySettings();
  void setLoading(bool on);
  void finishTurn();
  // A turn redone in a chosen mode: its answer shows that mode.
  void labelTurnAnswers(qsizetype fromIndex);
  QCoro::Task<void> runTurn(QString text, QList<AttachedFile> fileAttachments);
  std::unique_ptr<PanelState> panel_;
  std::unique_ptr<OpenChat> chat_;
  std::unique_ptr<TurnMemory> mem_;
  // Shared with the coroutines of the turn, which may outlive its place here.
  std::shared_ptr<Turn> turn_;
  std::unique_ptr<ChatControls> controls_;
  std::unique_ptr<ChatHistory> history_;
};
