#pragma once

#include "core/auth/guest_texts.h"
#include "core/auth/pending_task.h"
#include "core/widgets/guest_wall.h"

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QWidget>
#include <chrono>
#include <functional>
#include <optional>

// The gate before an account-only action. A guest is offered the sign-up
// sheet; the action does not go on now and is resumed after sign-in through
// the pending task.
class AccountGate {
 public:
  // Pushes a named route on the app's root navigator (set by the start-up).
  using RoutePusher = std::function<void(QWidget* context, const QString& route)>;
  // Shows the sign-up sheet for a reason and answers the choice (none: not now).
  using SheetPresenter = std::function<QCoro::Task<std::optional<GuestChoice>>(QWidget* context, GuestReason reason)>;

  static void setNavigatorHook(RoutePusher pusher);
  static void pushRoute(QWidget* context, const QString& route);
  // Opens a route on the root navigator and removes every route beneath it.
  static void setResetHook(RoutePusher reset);
  static void resetToRoute(QWidget* context, const QString& route);
  // Replaces the sheet (tests); nullptr restores the modal sheet dialog.
  static void setSheetPresenter(SheetPresenter presenter);

  // True when signed in; for a guest false, after offering sign-up.
  static QCoro::Task<bool> require(QPointer<QWidget> context, GuestReason reason,
                                   std::optional<PendingTask> resume = std::nullopt);
  // The assistant's form: a guest without a context gets false at once.
  static QCoro::Task<bool> requireFrom(QPointer<QWidget> context, PendingTask task);

  // Waits for the cloud client: silently for kQuietWait, then in a dialog over the
  // context that says why it is not there (after FirebaseReady::kExplainAfter at most)
  // with Retry and Back. True once the client is ready; false on Back.
  static QCoro::Task<bool> cloudReady(QPointer<QWidget> context);
  static constexpr std::chrono::milliseconds kQuietWait{400};

  // The default presenter: the sheet in a modal dialog over the context's window.
  static QCoro::Task<std::optional<GuestChoice>> showSheet(QWidget* context, GuestReason reason);
};
