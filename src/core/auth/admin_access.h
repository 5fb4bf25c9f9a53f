#pragma once

#include "core/platform/cloud_session.h"
#include "core/runtime/change_notifier.h"

#include <qcoro/qcorotask.h>

#include <optional>

// Whether the signed-in account carries the staff claim "admin" (exactly true) in its
// ID token and has a verified address. The flag only decides what the app offers; the
// server checks the claim itself on every admin read and call. It follows every
// ID-token event; when events overlap, the latest one decides.
class AdminAccess {
 public:
  static ValueNotifier<bool>& isAdmin();
  // Once: follows the cloud client's ID-token changes. Later calls do nothing.
  static void start();
  // Recomputes the flag for `user` (none: signed out).
  static QCoro::Task<void> refresh(std::optional<CloudUser> user);

  static void resetForTesting();
};
