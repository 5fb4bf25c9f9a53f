#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <optional>

// The signed-in user of the cloud client, as far as the app core needs it.
struct CloudUser {
  QString uid;
  QString email;
  bool operator==(const CloudUser&) const = default;
};

// What the core needs of the cloud client's sign-in: who is signed in and a
// forced refresh of that user's ID token. The runner's cloud client implements
// it and registers it in PluginRegistry; tests use FakeCloudSession.
class CloudSession {
 public:
  virtual ~CloudSession() = default;
  virtual std::optional<CloudUser> currentUser() const = 0;
  // Fails when the token cannot be refreshed.
  virtual QCoro::Task<void> refreshIdToken() = 0;
};

// The one-shot readiness gate of the cloud client: completes once, never fails.
class FirebaseReady {
 public:
  static bool isReady();
  static void markReady();  // does nothing when already ready
  static QCoro::Task<void> future();
  // Completes at once when ready or while the data owner is the guest; otherwise at readiness.
  static QCoro::Task<void> unlessGuest();
  // None before readiness, even when the client already knows a user.
  static std::optional<CloudUser> currentUser();
  // The registered session, or nullptr (also before readiness).
  static CloudSession* session();

  // Tests only: back to "not ready".
  static void resetForTesting();
};
