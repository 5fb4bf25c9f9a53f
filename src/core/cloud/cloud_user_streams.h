#pragma once

#include "core/cloud/firebase_ready.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>

// The cloud client's three user streams: sign-in state, user changes and ID-token
// changes. The client emits them on `events()`; listeners subscribe through the
// readiness gate and may do so long before the client is ready: each stream begins
// by itself once the gate completes.
class CloudUserEvents : public QObject {
  Q_OBJECT
 public:
  static CloudUserEvents& events();

 signals:
  void authStateChanged(std::optional<CloudUser> user);
  void userChanged(std::optional<CloudUser> user);
  void idTokenChanged(std::optional<CloudUser> user);
};

class CloudUserStreams {
 public:
  using Listener = std::function<void(const std::optional<CloudUser>&)>;
  enum class Kind { authState, user, idToken };

  // Calls `listener` for each event while `context` lives. Subscribed before readiness
  // with `nullFirst`, the listener first hears one event without a user, then the
  // client's events once ready; subscribed after readiness, only the client's events.
  static void listen(Kind kind, QObject* context, Listener listener, bool nullFirst = false);

  static void authStateChanges(QObject* context, Listener listener, bool nullFirst = false) {
    listen(Kind::authState, context, std::move(listener), nullFirst);
  }
  static void userChanges(QObject* context, Listener listener) { listen(Kind::user, context, std::move(listener)); }
  static void idTokenChanges(QObject* context, Listener listener) {
    listen(Kind::idToken, context, std::move(listener));
  }
};
