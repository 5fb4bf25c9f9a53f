/*
 * Attaches listeners to the signals of one shared emitter: at once when the readiness gate is
 * open, otherwise from a detached coroutine that waits for the gate and connects only if the
 * context still exists.
 */
#include "core/cloud/cloud_user_streams.h"
#include "core/diagnostics/detached_task.h"

CloudUserEvents& CloudUserEvents::events() {
  static CloudUserEvents e;
  return e;
}

namespace {
void forward(CloudUserStreams::Kind kind, QObject* context, CloudUserStreams::Listener listener) {
  CloudUserEvents& e = CloudUserEvents::events();
  auto cb = [listener](std::optional<CloudUser> u) { listener(u); };
  switch (kind) {
    case CloudUserStreams::Kind::authState:
      QObject::connect(&e, &CloudUserEvents::authStateChanged, context, cb);
      break;
    case CloudUserStreams::Kind::user: QObject::connect(&e, &CloudUserEvents::userChanged, context, cb); break;
    case CloudUserStreams::Kind::idToken: QObject::connect(&e, &CloudUserEvents::idTokenChanged, context, cb); break;
  }
}
}  // namespace

void CloudUserStreams::listen(Kind kind, QObject* context, Listener listener, bool nullFirst) {
  if (!context || !listener) return;
  if (FirebaseReady::isReady()) {
    forward(kind, context, std::move(listener));
    return;
  }
  if (nullFirst) listener(std::nullopt);
  QPointer<QObject> alive(context);
  // The coroutine takes its values as parameters, which are kept in its frame; captures would die
  // with the temporary lambda while the gate is still closed.
  startDetached(
      [](Kind kind, QPointer<QObject> alive, Listener listener) -> QCoro::Task<void> {
        co_await FirebaseReady::future();
        if (alive) forward(kind, alive.data(), std::move(listener));
      }(kind, alive, std::move(listener)),
      QStringLiteral("Sign-in"));
}
