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
class ChatControls;
class ChatFileVault;
class ChatHistory;
class TurnToken;
class Turn;
struct OpenChat;
struct TurnMemory;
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

  // The account's identifier changed (none: signed out).
  void onAccountChanged(const std::optional<QString>& userId);

  // --- Files kept beyond the chat --------------------------------------------------
  // The device copy of each chat's work files; every file the chat's store keeps (and
  // each read-out note) goes there for the signed-in owner. None: memory only.
  void setChatFileVault(std::shared_ptr<ChatFileVault> vault);
  // The reply file's download tile, and every delivered file when the user's "keep
  // Vessio's files" setting is on: false when it could not be kept.
  QCoro::Task<bool> keepInZephyl(ExportableFile file);

  // The parts the turn machinery works on and the views read: the panel's state, the open
  // chat, what outlasts a turn (among it what fell short in an answer the user rejected) and
  // the current (or last) turn.
  PanelState& panel() { return *panel_; }
  const PanelState& panel() const { return *panel_; }
  // The panel's switches, over the same state; they notify through the service.
  AgentPanel& panelControls() { return *panelControls_; }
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
  void setLoading(bool on);
  void finishTurn();
  QCoro::Task<void> runTurn(QString text, QList<AttachedFile> fileAttachments);
  std::unique_ptr<PanelState> panel_;
  std::unique_ptr<AgentPanel> panelControls_;
  std::unique_ptr<OpenChat> chat_;
  std::unique_ptr<TurnMemory> mem_;
  // Shared with the coroutines of the turn, which may outlive its place here.
  std::shared_ptr<Turn> turn_;
  std::unique_ptr<ChatControls> controls_;
  std::unique_ptr<ChatHistory> history_;
};
