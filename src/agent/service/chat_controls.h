#pragma once

// What the user does around a turn, and what the engine keeps from one turn to the next:
// messages queued behind a running turn, the chat cut back, a message sent again or an
// answer asked for again, the mode of each message, the choices offered on the engine's
// questions and on a turn that ran into trouble, the turn that failed for lack of a
// connection and is sent again by itself, and the signal that the user undid the
// assistant's work by hand. The service owns it and hands it the records it works on; what
// it asks of the turn itself goes through the hooks the service gives it. All of it runs on
// the UI thread.

#include "agent/model/agent_message.h"
#include "core/ai/agent_settings.h"
#include "core/files/file_progress.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class ChangeNotifier;
class Connectivity;
struct EngineState;
struct OpenChat;
struct PanelState;
struct TurnMemory;

class ChatControls {
 public:
  // What the controls ask of the service that owns them.
  struct Hooks {
    // A message as the user would send it.
    std::function<QCoro::Task<void>(QString text, QList<AttachedFile> files)> sendText;
    // Ends the running turn at once.
    std::function<void()> stopTurn;
    // The mode the user chose, kept.
    std::function<QCoro::Task<void>(ThinkingMode mode)> chooseMode;
    // The open chat saved in the account's history.
    std::function<QCoro::Task<void>()> saveChat;
    // The pending turn tried once more (its connection is back), without waiting.
    std::function<void()> resumeTurn;
  };

  // `owner` is told of every change the views show; the records are the service's.
  ChatControls(ChangeNotifier& owner, PanelState& panel, OpenChat& chat, TurnMemory& memory, Hooks hooks);
  ~ChatControls();
  ChatControls(const ChatControls&) = delete;
  ChatControls& operator=(const ChatControls&) = delete;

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
  // A screen's signal that the user undid what the assistant built.
  void onUndoneByHand(const QString& reason);

  // The turn's mode, before anything of the turn is set up.
  void pickTurnMode(const QString& text, const QList<AttachedFile>& files);
  // The mode of the latest answer that recorded one.
  std::optional<ThinkingMode> lastAnsweredMode() const;

  // The message being typed. While it would be answered on the engine its files upload
  // there after the early-upload delay, so that sending finds them ready; while it would
  // not, uploads still waiting for the delay are held off. A file taken off the draft, or
  // the draft thrown away, stops its upload, or deletes the engine's copy of a finished one.
  void draftChanged(const QString& text, const QList<AttachedFile>& files);
  void draftFileRemoved(const AttachedFile& file);
  void draftDiscarded();
  // How far a draft file's upload has got; none when nothing is uploading it.
  std::optional<FileProgress> fileProgressOf(const AttachedFile& file);
  // Fires whenever a draft file's upload progress changes.
  ChangeNotifier& fileProgress();
  // The user's choice on a better mode the assistant suggested.
  void applyModeSuggestion(const QString& messageId, const QString& choice);
  // A choice on an engine question or on a "Retry" offer: false when the message is neither.
  bool handleEngineChoice(const QString& messageId, const QString& choice);
  // A choice no turn waits for (the "Continue" of a turn that ran long, a stop's choices).
  void handleRecoveryChoice(const QString& choice);

  // The engine's state, made on first use; shared with the coroutines that wait on it.
  EngineState& engine();
  std::shared_ptr<EngineState> sharedEngine();
  // The engine is asked to wake (the panel opened, files were added).
  void wakeEngine();

  // A turn that failed for lack of a connection waits to be sent again by itself.
  bool turnPending() const;
  int resendAttempts() const;
  // The device's connection state the automatic resend listens to (none: no listening).
  void setConnectivity(Connectivity* connectivity);
  // The failed turn becomes the pending one: false when the attempts ran out (the
  // no-connection text is shown) or nothing follows the connection.
  bool queueAutoResend();
  void clearPendingTurn();

 private:
  // The mode as shown: automatic when the user chose none.
  ThinkingMode thinkingMode() const;

  ChangeNotifier& owner_;
  PanelState& panel_;
  OpenChat& chat_;
  TurnMemory& mem_;
  Hooks hooks_;
  std::shared_ptr<EngineState> e_;
};
