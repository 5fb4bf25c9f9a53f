/*
 * Turns one question into one answer object whose signals arrive later. The router checks the
 * connection, then sign-in, and either lets the answer fail or starts it; GatewayAnswer runs the
 * service call in a detached coroutine and emits `piece`, then `finished` or `failed`. Both paths
 * begin on a queued call, so the caller can connect first. A shared cancel flag and a QPointer let
 * the coroutine outlast the answer.
 */
#include "core/ai/gateway_ai_router.h"

#include "core/ai/ai_errors.h"
#include "core/ai/gemini_service.h"
#include "core/platform/plugin_registry.h"

#include <QMetaObject>
#include <QPointer>
#include <exception>
#include <memory>

namespace {

const QString kOffline =
    QStringLiteral("Kestrove AI needs an internet connection. Check your connection and try again.");
const QString kNotConfigured = QStringLiteral("Kestrove AI is not configured. Please contact the app administrator.");

// The text a failure of the gateway client shows.
QString messageOf(const std::exception_ptr& e) {
  // An exception_ptr shows its type only when rethrown. Known errors give their own message;
  // what() of the rest is read as UTF-8.
  try {
    std::rethrow_exception(e);
  } catch (const AiUsageError& u) {
    return u.message();
  } catch (const AiFormatError& f) {
    return f.message();
  } catch (const AssistantGatewayException& g) {
    return g.message();
  } catch (const std::exception& x) {
    return QString::fromUtf8(x.what());
  } catch (...) {
    return QStringLiteral("The AI service failed.");
  }
}

// One answer: the gateway client's one item, then the end; cancel() silences it.
class GatewayAnswer final : public AiAnswer {
 public:
  using AiAnswer::AiAnswer;
  // Silences the signals only; the service call runs to its end and its result is dropped.
  void cancel() override { *cancelled_ = true; }

  // Fails on the next turn of the event loop, once the caller has connected.
  void failSoon(const QString& message) {
    QMetaObject::invokeMethod(
        this,
        [this, message] {
          if (!*cancelled_) emit failed(message);
        },
        Qt::QueuedConnection);
  }

  void start(const QString& question) {
    QPointer<GatewayAnswer> self(this);
    auto cancelled = cancelled_;
    // The lambda captures nothing: parameters are copied into the coroutine's frame, while
    // captures would die with the closure.
    auto run = [](QPointer<GatewayAnswer> self, std::shared_ptr<bool> cancelled, QString q) -> QCoro::Task<void> {
      std::exception_ptr failure;
      try {
        auto asking = GeminiService::instance().ask(q, [self, cancelled](const QString& item) {
          if (self && !*cancelled) emit self->piece(item);
        });
        co_await asking;
      } catch (...) {
        failure = std::current_exception();
      }
      // Tested again after the wait, because a slot on `piece` may have cancelled or deleted the
      // answer.
      if (!self || *cancelled) co_return;
      if (failure) emit self->failed(messageOf(failure));
      else emit self->finished();
    };
    QMetaObject::invokeMethod(
        this,
        [self, cancelled, question, run] {
          if (self && !*cancelled) run(self, cancelled, question);  // runs on by itself; the answer may go first
        },
        Qt::QueuedConnection);
  }

 private:
  std::shared_ptr<bool> cancelled_ = std::make_shared<bool>(false);
};

}  // namespace

GatewayAiRouter::GatewayAiRouter(QObject* parent) : AiRouter(parent) {
  // With no service the pointer stays null and online_ keeps its initial true.
  connectivity_ = PluginRegistry::instance().get<Connectivity>();
  if (connectivity_) {
    setOnline(connectivity_->isOnline());
    QPointer<GatewayAiRouter> self(this);
    listener_ = connectivity_->addListener([self](bool online) {
      if (self) self->setOnline(online);
    });
  }
}

GatewayAiRouter::~GatewayAiRouter() {
  // The service may have been replaced meanwhile (tests): only remove from the one joined.
  if (connectivity_ && PluginRegistry::instance().get<Connectivity>() == connectivity_)
    connectivity_->removeListener(listener_);
}

void GatewayAiRouter::setOnline(bool online) {
  if (online == online_) return;
  online_ = online;
  notifyChanged();
}

AiAnswer* GatewayAiRouter::ask(const QString& text, QObject* parent) {
  // A service that has since been replaced is not asked; the last known state then decides.
  if (connectivity_ && PluginRegistry::instance().get<Connectivity>() == connectivity_)
    setOnline(connectivity_->isOnline());
  auto* answer = new GatewayAnswer(parent);
  // Being offline is reported ahead of a missing sign-in.
  if (!online_) answer->failSoon(kOffline);
  else if (!GeminiService::instance().isAvailable()) answer->failSoon(kNotConfigured);
  else answer->start(text);
  return answer;
}
