#pragma once

#include "core/runtime/one_shot.h"
#include "core/utils/json.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>
#include <vector>

// One request from the assistant to a screen or controller: fill yourself, create something,
// report what you show. The sender makes it and posts it on the AgentActionBus; the screen
// whose name it carries takes it and, when the sender waits, responds with a result map.
class AgentAction {
 public:
  AgentAction(Json data, QString action, Json context = Json::object());

  const QString& action() const { return action_; }
  const Json& data() const { return data_; }
  const Json& context() const { return context_; }
  // Wall time of construction, as the action's record has it.
  const QDateTime& createdAt() const { return createdAt_; }
  // Age on the monotonic clock: a change of the wall clock (or of daylight saving) never
  // makes a fresh action stale or a stale one fresh.
  std::chrono::milliseconds age() const;

  // Completes the sender's wait with `result`; a second or late call does nothing.
  void respond(Json result);
  bool hasResponded() const { return responded_.isCompleted(); }
  const Json& result() const { return result_; }
  // Runs `callback` when the action is responded (at once when it already was).
  void onResponded(std::function<void()> callback) { responded_.onComplete(std::move(callback)); }

  // A listener took the action off the bus to work on it (agentaction::take marks it).
  void markTaken() { taken_.complete(); }
  bool wasTaken() const { return taken_.isCompleted(); }
  // Runs `callback` when the action is taken (at once when it already was).
  void onTaken(std::function<void()> callback) { taken_.onComplete(std::move(callback)); }

 private:
  QString action_;
  Json data_;
  Json context_;
  QDateTime createdAt_;
  std::chrono::milliseconds createdMonotonic_;
  OneShot responded_;
  OneShot taken_;
  Json result_ = Json::object();
};

using AgentActionPtr = std::shared_ptr<AgentAction>;

// The one pending action of the app: screens and controllers listen, the first that serves
// the action's name takes it. Posting replaces a pending action without telling its sender.
// Everything runs on the UI thread; listeners are called one after another inside the post,
// in the order they subscribed.
class AgentActionBus {
 public:
  static AgentActionBus& instance();

  const AgentActionPtr& pending() const { return pending_; }
  // Stores the action as pending and calls every listener, even when it is the same action.
  void post(AgentActionPtr action);
  // Posts, then waits for the response; after `timeout` the answer is {"error": "The <action
  // with underscores as blanks> screen did not respond."}. Never fails. A timed-out action
  // stays pending; a late response is ignored.
  QCoro::Task<Json> request(AgentActionPtr action, std::chrono::milliseconds timeout = std::chrono::seconds(20));

  // A request in two steps, for work a screen runs on after taking it: a listener must take
  // the action within `take`, then answer within `answer` from the moment it took it.
  struct Bounds {
    std::chrono::milliseconds take;
    std::chrono::milliseconds answer;
  };
  struct Reply {
    enum class Status {
      answered,  // `result` holds the screen's answer
      notTaken,  // nobody took it in time: withdrawn, so that no screen starts it later
      running,   // taken but not answered in time: the work goes on, a late answer reaches the action
    };
    Status status = Status::notTaken;
    Json result = Json::object();
  };
  // Posts, then answers as soon as the action is answered or a bound has passed. An action
  // that left the bus without being marked taken (replaced by a later post, or consumed by a
  // listener of its own kind) counts as taken when the first bound has passed. Never fails.
  QCoro::Task<Reply> request(AgentActionPtr action, Bounds bounds);
  // Clears the pending action without calling anybody.
  void consume() { pending_.reset(); }

  // Subscribes `listener` while `owner` lives (or until removeListener); returns its id.
  // A listener that throws is logged and the next one runs: the action it was working on
  // stays consumed, and its sender's wait ends with the time limit.
  int addListener(QObject* owner, std::function<void()> listener);
  void removeListener(int id);

  // "The fill tally screen did not respond."
  static QString noResponseText(const QString& action);

 private:
  AgentActionBus() = default;
  struct Listener {
    int id;
    QObject* owner;
    std::function<void()> call;
    bool removed = false;
  };
  void notify();
  AgentActionPtr pending_;
  std::vector<std::shared_ptr<Listener>> listeners_;
  int nextId_ = 0;
};

// The contract every listener follows on a notification, in one place. It looks at the
// pending action and gives it to the caller only when its name is one of `names`, `matches`
// (when given) agrees, and it is fresh by the caller's rule; the action is then consumed. A
// stale action is consumed and dropped (or answered, by the screen rule); an action that
// does not match stays pending for the next listener.
namespace agentaction {

enum class AgeRule {
  controller,  // older than 30 whole seconds: consumed and dropped without an answer
  screen,      // older than 30 s: consumed and answered with a retryable error
  immediate,   // reached only through a waiting request: no age test
};

inline constexpr std::chrono::seconds kMaxAge{30};
// "The request reached the screen too late and was not applied. Nothing changed: call again."
QString tooLateText();

AgentActionPtr take(const QStringList& names, AgeRule rule,
                    const std::function<bool(const AgentAction&)>& matches = nullptr);

}  // namespace agentaction
