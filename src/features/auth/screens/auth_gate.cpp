#include "features/auth/screens/auth_gate.h"

#include "core/auth/app_owner.h"
#include "core/auth/guest_data.h"
#include "core/startup/cloud_user_streams.h"
#include "core/startup/firebase_ready.h"
#include "core/startup/startup_trace.h"
#include "features/home/screens/dashboard_screen.h"

#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

AuthGate::AuthGate(QWidget* parent) : QWidget(parent) {
  setObjectName("authGate");
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  if (!FirebaseReady::isReady()) {
    StartupTrace::mark(AppOwner::isGuest() ? "app screen (guest)" : "app screen");
    StartupTrace::mark("app screen before firebase");
  } else if (!FirebaseReady::currentUser()) {
    // Signed out: the owner follows after the frame.
    if (!AppOwner::isGuest()) {
      QTimer::singleShot(0, [] { AppOwner::set(AppOwner::kGuest); });
    }
    StartupTrace::mark("app screen (guest)");
  } else {
    StartupTrace::mark("app screen");
  }
  showDashboard();
  // A sign-out seen on the ID-token stream makes the guest the owner, after the frame.
  CloudUserStreams::idTokenChanges(this, [](const std::optional<CloudUser>& user) {
    if (user || AppOwner::isGuest()) return;
    QTimer::singleShot(0, [] { AppOwner::set(AppOwner::kGuest); });
    StartupTrace::mark("app screen (guest)");
  });
}

void AuthGate::showDashboard() {
  content_ = new DashboardScreen;
  layout()->addWidget(content_);
}

void AuthScreenObserver::didPush(Route* route, Route*) { look(route); }
void AuthScreenObserver::didPop(Route*, Route* previous) { look(previous); }

void AuthScreenObserver::look(Route* top) {
  // Written after the navigator's update, with the top as it is by then.
  state_->target = top && (top->name() == "/login" || top->name() == "/signup");
  if (state_->pending) return;
  state_->pending = true;
  QTimer::singleShot(0, [weak = std::weak_ptr<State>(state_)] {
    const auto state = weak.lock();
    if (!state) return;
    state->pending = false;
    if (GuestMode::authScreenOpen != state->target) GuestMode::authScreenOpen = state->target;
  });
}
