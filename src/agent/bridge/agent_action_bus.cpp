/*
 * Holds one pending action and lets its sender wait while listeners look at it. A post runs the
 * listeners inside the call; agentaction::take checks name and age, then consumes the action and
 * marks it taken. Taking and responding fire callbacks that the request coroutines registered on
 * the action; these or a timer complete the wait. Both requests set up timer and callbacks before
 * posting, since a listener may take and answer before post returns.
 */
#include "agent/bridge/agent_action_bus.h"

#include "core/runtime/clock.h"
#include "core/utils/error_text.h"
#include "core/utils/json.h"

#include <QDebug>
#include <QPointer>
#include <algorithm>

AgentAction::AgentAction(Json data, QString action, Json context)
    : action_(std::move(action)),
      data_(std::move(data)),
      context_(context.is_object() ? std::move(context) : Json::object()),
      createdAt_(Clock::instance().now().toLocalTime()),
      createdMonotonic_(Clock::instance().monotonic()) {
  // Data and context are both objects from here on, so readers can look up keys without testing
  // the type; an array or null becomes {}.
  if (!data_.is_object()) data_ = Json::object();
}

std::chrono::milliseconds AgentAction::age() const { return Clock::instance().monotonic() - createdMonotonic_; }

void AgentAction::respond(Json result) {
  if (responded_.isCompleted()) return;
  // Stored before complete(), whose callbacks read result().
  result_ = std::move(result);
  responded_.complete();
}

AgentActionBus& AgentActionBus::instance() {
  static AgentActionBus* bus = new AgentActionBus();  // lives for the process
  return *bus;
}

QString AgentActionBus::noResponseText(const QString& action) {
  QString name = action;
  name.replace(QLatin1Char('_'), QLatin1Char(' '));
  return QStringLiteral("The ") + name + QStringLiteral(" screen did not respond.");
}

void AgentActionBus::post(AgentActionPtr action) {
  pending_ = std::move(action);
  notify();
}

void AgentActionBus::notify() {
  // A copy: listeners may subscribe, leave or post while they are called.
  const auto listeners = listeners_;
  // A listener that an earlier one removed is still in this copy, hence the flag; one added
  // meanwhile waits for the next post.
  for (const auto& l : listeners) {
    if (l->removed) continue;
    try {
      l->call();
    } catch (...) {
      qWarning().noquote() << "An action listener failed:" << errorText(std::current_exception());
    }
  }
}

QCoro::Task<Json> AgentActionBus::request(AgentActionPtr action, std::chrono::milliseconds timeout) {
  struct Wait {
    OneShot done;
    Json result;
    TimerId timer = 0;
  };
  auto wait = std::make_shared<Wait>();
  const QString name = action->action();
  Timers& timers = Timers::instance();
  wait->timer = timers.singleShot(timeout, [wait, name] {
    if (wait->done.isCompleted()) return;
    wait->result = Json{{"error", json::toStd(noResponseText(name))}};
    wait->done.complete();
  });
  // Weak, because the action stores this callback: a strong pointer would make it own itself.
  std::weak_ptr<AgentAction> weak = action;
  action->onResponded([wait, weak, &timers] {
    auto a = weak.lock();
    if (!a || wait->done.isCompleted()) return;
    timers.cancel(wait->timer);
    wait->result = a->result();
    wait->done.complete();
  });
  post(action);
  co_await wait->done;
  co_return wait->result;
}

QCoro::Task<AgentActionBus::Reply> AgentActionBus::request(AgentActionPtr action, Bounds bounds) {
  struct Wait {
    OneShot done;
    Reply reply;
    TimerId timer = 0;
    bool answering = false;  // the answer's bound runs
  };
  auto wait = std::make_shared<Wait>();
  Timers& timers = Timers::instance();
  auto finish = [wait, &timers](Reply::Status status, Json result) {
    if (wait->done.isCompleted()) return;
    timers.cancel(wait->timer);
    wait->reply = Reply{status, std::move(result)};
    wait->done.complete();
  };
  // Reached from onTaken and from the take timer; the flag keeps the second from restarting the
  // bound. With take 2 s and answer 60 s, an action taken at 1.5 s has until 61.5 s.
  auto awaitAnswer = [wait, &timers, finish, bounds] {
    if (wait->done.isCompleted() || wait->answering) return;
    wait->answering = true;
    timers.cancel(wait->timer);
    wait->timer = timers.singleShot(bounds.answer, [finish] { finish(Reply::Status::running, Json::object()); });
  };
  std::weak_ptr<AgentAction> weak = action;
  action->onTaken(awaitAnswer);
  action->onResponded([weak, finish] {
    if (auto a = weak.lock()) finish(Reply::Status::answered, a->result());
  });
  wait->timer = timers.singleShot(bounds.take, [this, weak, finish, awaitAnswer] {
    auto a = weak.lock();
    // Still on the bus, so nobody has it. It is withdrawn before the sender is told, so that this
    // consume cannot clear an action the sender posts next.
    if (a && pending_ == a) {
      consume();
      finish(Reply::Status::notTaken, Json::object());
    } else {
      awaitAnswer();
    }
  });
  post(action);
  co_await wait->done;
  co_return wait->reply;
}

int AgentActionBus::addListener(QObject* owner, std::function<void()> listener) {
  auto l = std::make_shared<Listener>(Listener{++nextId_, owner, std::move(listener)});
  listeners_.push_back(l);
  if (owner) {
    const int id = l->id;
    QObject::connect(owner, &QObject::destroyed, [this, id] { removeListener(id); });
  }
  return l->id;
}

void AgentActionBus::removeListener(int id) {
  // The flag reaches a notify() that is under way with its own copy; erasing alone would not.
  for (auto& l : listeners_)
    if (l->id == id) l->removed = true;
  listeners_.erase(std::remove_if(listeners_.begin(), listeners_.end(), [id](const auto& l) { return l->id == id; }),
                   listeners_.end());
}

namespace agentaction {

QString tooLateText() {
  return QStringLiteral("The request reached the screen too late and was not applied. Nothing changed: call again.");
}

AgentActionPtr take(const QStringList& names, AgeRule rule, const std::function<bool(const AgentAction&)>& matches) {
  AgentActionBus& bus = AgentActionBus::instance();
  // A copy of the pointer: consume() resets the bus's own, and the action is still needed after
  // it.
  AgentActionPtr action = bus.pending();
  if (!action || !names.contains(action->action())) return nullptr;
  if (matches && !matches(*action)) return nullptr;
  const auto age = action->age();
  // Truncated to whole seconds: 30.9 s counts as 30 and passes here, while the screen rule
  // compares the exact age and refuses it.
  if (rule == AgeRule::controller && std::chrono::duration_cast<std::chrono::seconds>(age) > kMaxAge) {
    bus.consume();
    return nullptr;
  }
  if (rule == AgeRule::screen && age > kMaxAge) {
    bus.consume();
    action->respond(Json{{"error", json::toStd(tooLateText())}, {"retryable", true}});
    return nullptr;
  }
  bus.consume();
  action->markTaken();
  return action;
}

}  // namespace agentaction
