#pragma once

#include "core/utils/json.h"

#include <QDateTime>
#include <QString>
#include <exception>
#include <map>
#include <optional>

enum class TaskModel { minimax, gemini };
enum class RecoveryStep { tryAgain, tellUser };

// The failover state of one tool turn: after each failed attempt, whether another
// attempt makes sense. It also keeps what the turn's changing tool calls answered, keyed
// by their signature, so that an attempt that repeats a call which already saved,
// created or sent something is answered from here instead of doing it twice.
class TurnRecovery {
 public:
  explicit TurnRecovery(TaskModel start) : start_(start) {}
  TaskModel startModel() const { return start_; }
  int refusals() const { return refusals_; }

  RecoveryStep after(const std::exception_ptr& error);
  // A failure worth a plain "try again" note: time-outs, lost connections, busy servers.
  static bool mayPassByItself(const std::exception_ptr& error);
  // A failure that says this build has no model to reach: the gateway is not there (404) on
  // a backend that never serves the AI functions (the local backend's emulators, or none).
  // With a project of its own the same 404 is a fault of that deployment.
  static bool noModelHere(const std::exception_ptr& error);

  // The signature of a call: its name and its input in one canonical text.
  static QString signature(const QString& tool, const Json& input);
  // What an earlier attempt's call of the same signature answered, if any.
  std::optional<Json> answered(const QString& signature) const;
  void remember(const QString& signature, Json result);
  int remembered() const { return int(done_.size()); }

 private:
  TaskModel start_;
  int refusals_ = 0;
  std::map<QString, Json> done_;
};

// Whether a finished answer is a refusal (English or Arabic, at its start, at most 400
// characters).
bool looksLikeRefusal(const QString& text);
// The held token while it has more than 60 s to live, else none.
std::optional<QString> stillValidToken(const std::optional<QString>& token, const std::optional<QDateTime>& expiry,
                                       const QDateTime& now);
