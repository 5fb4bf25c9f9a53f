#include "core/auth/admin_access.h"

#include "core/auth/token_claims.h"
#include "core/diagnostics/detached_task.h"
#include "core/cloud/cloud_user_streams.h"
#include "core/cloud/firebase_ready.h"
#include "core/utils/json.h"

#include <QDebug>
#include <memory>

namespace {
struct State {
  std::unique_ptr<QObject> subscription;  // the stream's context; none before start
  quint64 generation = 0;                 // one per refresh: an older read that ends later is dropped
};
State& _state() {
  static State s;
  return s;
}
}  // namespace

ValueNotifier<bool>& AdminAccess::isAdmin() {
  static ValueNotifier<bool> flag(false);
  return flag;
}

void AdminAccess::start() {
  State& s = _state();
  if (s.subscription) return;
  s.subscription = std::make_unique<QObject>();
  CloudUserStreams::idTokenChanges(s.subscription.get(), [](const std::optional<CloudUser>& user) {
    startDetached(refresh(user), QStringLiteral("Admin access"));
  });
}

QCoro::Task<void> AdminAccess::refresh(std::optional<CloudUser> user) {
  const quint64 mine = ++_state().generation;
  if (!user || !user->emailVerified) {
    isAdmin().setValue(false);
    co_return;
  }
  CloudSession* session = FirebaseReady::session();
  if (!session) {
    isAdmin().setValue(false);
    co_return;
  }
  bool admin = false;
  try {
    auto read = session->idToken(false);
    const IdTokenResult token = co_await read;
    admin = claimIsTrue(tokenClaims(token), "admin");
  } catch (const CloudAuthError& e) {
    qWarning().noquote() << "Could not read admin claim:" << e.what();
    admin = false;
  }
  // A sign-out or another token that came while this read was running has the last word.
  if (mine != _state().generation) co_return;
  // The token read answers for whoever is signed in now: it must still be this user.
  const auto now = session->currentUser();
  if (!now || now->uid != user->uid) co_return;
  isAdmin().setValue(admin);
}

void AdminAccess::resetForTesting() {
  _state().subscription.reset();
  ++_state().generation;
  isAdmin().setValue(false);
}
