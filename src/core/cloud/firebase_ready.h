#pragma once

#include "core/platform/cloud_session.h"
#include "core/runtime/clock.h"

#include <qcoro/qcorotask.h>

#include <QString>
#include <chrono>
#include <optional>

// The one-shot readiness gate of the cloud client: completes once, never fails.
class FirebaseReady {
 public:
  static bool isReady();
  static void markReady();  // does nothing when already ready
  static QCoro::Task<void> future();
  // Waits for readiness at most `limit`: true when ready by then. No wait on the cloud
  // is unbounded: a caller that cannot go on without it says why once this is false.
  static QCoro::Task<bool> within(std::chrono::milliseconds limit, Timers& timers = Timers::instance());
  // How long a page or action waits before it explains why the cloud is not there.
  static constexpr std::chrono::milliseconds kExplainAfter{10000};
  // Completes at once when ready or while the data owner is the guest; otherwise at readiness.
  static QCoro::Task<void> unlessGuest();
  // None before readiness, even when the client already knows a user.
  static std::optional<CloudUser> currentUser();
  // The registered session, or nullptr (also before readiness).
  static CloudSession* session();

  // Tests only: back to "not ready".
  static void resetForTesting();
};
