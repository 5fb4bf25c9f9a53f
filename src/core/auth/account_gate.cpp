#include "core/auth/account_gate.h"

#include "core/auth/app_owner.h"
#include "core/database/auto_save_mixin.h"
#include "core/cloud/cloud_wait_view.h"
#include "core/cloud/firebase_ready.h"
#include "core/widgets/guest_wall.h"

#include <QDebug>
#include <memory>

namespace {
AccountGate::RoutePusher& _pusher() {
  static AccountGate::RoutePusher p;
  return p;
}
AccountGate::RoutePusher& _reset() {
  static AccountGate::RoutePusher p;
  return p;
}
AccountGate::SheetPresenter& _presenter() {
  static AccountGate::SheetPresenter p;
  return p;
}
}  // namespace

void AccountGate::setNavigatorHook(RoutePusher pusher) { _pusher() = std::move(pusher); }

void AccountGate::pushRoute(QWidget* context, const QString& route) {
  if (_pusher()) {
    _pusher()(context, route);
    return;
  }
  qDebug().noquote() << "No navigator for " + route;
}

void AccountGate::setResetHook(RoutePusher reset) { _reset() = std::move(reset); }

void AccountGate::resetToRoute(QWidget* context, const QString& route) {
  if (_reset()) {
    _reset()(context, route);
    return;
  }
  qDebug().noquote() << "No navigator for " + route;
}

void AccountGate::setSheetPresenter(SheetPresenter presenter) { _presenter() = std::move(presenter); }

QCoro::Task<std::optional<GuestChoice>> AccountGate::showSheet(QWidget* context, GuestReason reason) {
  return showDialog<GuestSignUpSheet>(context, reason);
}

QCoro::Task<bool> AccountGate::cloudReady(QPointer<QWidget> context) {
  if (FirebaseReady::isReady()) co_return true;
  // A client that is about to be ready is waited for without a word.
  auto quiet = FirebaseReady::within(kQuietWait);
  if (co_await quiet) co_return true;
  if (!context) co_return false;
  // Then the wait shows itself, says why after a while, and the user may go back; what
  // the user typed stays in the sheet and its draft meanwhile.
  auto shown = showDialog<CloudWaitDialog>(context.data());
  const std::optional<bool> ready = co_await shown;
  co_return ready.value_or(false) && FirebaseReady::isReady();
}

QCoro::Task<bool> AccountGate::require(QPointer<QWidget> context, GuestReason reason,
                                       std::optional<PendingTask> resume) {
  auto ready = cloudReady(context);
  if (!co_await ready) co_return false;
  if (!context) co_return false;
  if (!AppOwner::isGuest()) co_return true;
  const auto presenter = _presenter() ? _presenter() : SheetPresenter(&AccountGate::showSheet);
  const auto choice = co_await presenter(context.data(), reason);
  if (!choice || !context) co_return false;
  // The guest's work is on the device before the account screens open.
  co_await AutoSaveMixin::flushAll();
  if (resume) resume->remember();
  if (context) pushRoute(context.data(), *choice == GuestChoice::SignUp ? "/signup" : "/login");
  co_return false;
}

QCoro::Task<bool> AccountGate::requireFrom(QPointer<QWidget> context, PendingTask task) {
  if (!context) {
    // Nothing to show a wait on: a guest is answered at once, an account after a bounded wait.
    if (AppOwner::isGuest()) co_return false;
    auto bounded = FirebaseReady::within(FirebaseReady::kExplainAfter);
    const bool ready = co_await bounded;
    co_return ready && !AppOwner::isGuest();
  }
  auto ready = cloudReady(context);
  if (!co_await ready) co_return false;
  if (!AppOwner::isGuest()) co_return true;
  if (!context) co_return false;
  // Built outside the co_await expression: GCC 12 mishandles temporaries inside one.
  std::optional<PendingTask> resume(std::move(task));
  auto asked = require(context, GuestReason::Vessio, resume);
  co_return co_await asked;
}
