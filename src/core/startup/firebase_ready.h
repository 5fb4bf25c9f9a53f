#pragma once

#include "core/platform/cloud_session.h"

#include <qcoro/qcorotask.h>

#include <QString>
#include <optional>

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
