#include "core/ai/ai_session.h"

#include "core/platform/cloud_session.h"
#include "core/cloud/cloud_start.h"
#include "core/cloud/firebase_ready.h"

namespace ai_session {

bool signedIn() { return FirebaseReady::currentUser().has_value(); }

bool modelHere() { return CloudStart::backend().servesAi; }

std::optional<QString> userId() {
  const auto user = FirebaseReady::currentUser();
  if (!user) return std::nullopt;
  return user->uid;
}

QCoro::Task<std::optional<QString>> idToken() {
  CloudSession* session = FirebaseReady::session();
  if (!session || !FirebaseReady::currentUser()) co_return std::nullopt;
  try {
    auto read = session->idToken(false);
    const IdTokenResult result = co_await read;
    if (result.token.trimmed().isEmpty()) co_return std::nullopt;
    co_return result.token;
  } catch (const CloudAuthError&) {
    co_return std::nullopt;
  }
}

}  // namespace ai_session
