#pragma once

// The rules of what the user does to a running or finished turn, and of an engine turn's
// failures, kept apart from the service that applies them: queued messages sent as one,
// the model history closed after a stop, the cut of the history, the automatic resend of
// a turn that failed for lack of a connection, and which engine failures try again.

#include "agent/sessions/session_message.h"
#include "core/ai/agent_settings.h"
#include "core/utils/json_fwd.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

class Connectivity;
class Timers;

namespace turn_controls {

// The texts of several queued messages as one: the non-empty ones joined by a blank line.
QString joinQueued(const QStringList& texts);
// Leaves the model history well-formed after a stop: every tool use answered, the last
// entry the assistant's. Answers whether it added anything.
bool closeStoppedHistory(Json& history);
// The length the history is cut to for a message of that history index: the whole
// history goes when the message has none or its index lies beyond the history.
int cutLength(int historyLength, std::optional<int> historyIndex);
// Whether the user undoing by hand what an answer built still counts against it.
bool undoneByHandCounts(const QDateTime& answerAt, const QDateTime& now);
constexpr std::chrono::seconds kUndoneWindow{180};
// The engine message to regenerate: only an engine mode's answer has one.
std::optional<QString> regenerateId(ThinkingMode answerMode, const std::optional<QString>& engineMessageId);

}  // namespace turn_controls

// The automatic resend of a turn that failed for lack of a connection: after 10, 20, 40
// and then 60 seconds, at most 5 times, and at once when the connection comes back. One
// more listener of the device's connectivity, made with the first failure and kept until
// the object goes.
class AutoResend {
 public:
  static constexpr int kMaxResends = 5;
  static std::chrono::seconds delayFor(int attempts);

  AutoResend(Connectivity* connectivity, Timers* timers = nullptr);
  ~AutoResend();
  AutoResend(const AutoResend&) = delete;
  AutoResend& operator=(const AutoResend&) = delete;

  std::function<void()> onResume;  // try the pending turn again
  std::function<void()> onGiveUp;  // the attempts ran out: the pending turn is dropped

  // After a failed try: schedules the next one and answers true, or gives up (false).
  bool failed();
  // The turn succeeded, the user stopped or sent a new message, or the account changed.
  void clear();
  bool pending() const { return pending_; }
  int attempts() const { return attempts_; }

 private:
  void resume();
  Connectivity* connectivity_;
  Timers* timers_;
  std::uint64_t listener_ = 0;
  bool listening_ = false;
  std::optional<bool> lastOnline_;
  std::uint64_t timer_ = 0;
  bool pending_ = false;
  int attempts_ = 0;
};

namespace engine_turn {

// The chat messages the engine chat does not hold yet: those after the one it was last
// synced to (all of them when that one is unknown).
QList<SessionMessage> unsynced(const QList<SessionMessage>& before, const std::optional<QString>& syncedTo);

// What a failed send does on its attempt (0 or 1).
enum class Retry { fail, dropSentFiles, newChat };
Retry afterFailure(const QString& code, int attempt, bool runStarted, bool hasParent);

// The message a failed engine turn shows.
struct Failure {
  bool noConnection = false;  // vessioNoConnection, else vessioFailed
  bool offersRetry = false;
  QString counter;  // "vz_engine_error_<code>"
};
// `code` is none for a failure that is not the engine's.
Failure failureOf(const std::optional<QString>& code, bool retryable);

// The message a chosen answer to an engine question sends.
QString choiceMessage(const QString& choice, const QString& decideLabel, const QString& justDecideMessage);

// The choices offered after a stop or a failure, by their start in lower case.
enum class Recovery { cancel, retry, simpler, continueTask, tellAssistant, other };
Recovery recoveryOf(const QString& choice);
QString recoveryMessage(Recovery r);  // the text sent (or shown) for it; empty for cancel, retry and other

}  // namespace engine_turn
