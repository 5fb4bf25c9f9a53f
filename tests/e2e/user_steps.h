#pragma once

// Steps a new user takes on the way to the work itself, shared by the lives.

#include <qcoro/qcorotask.h>

#include <QString>

namespace e2e {

// The first start's units question, answered with API units.
QCoro::Task<bool> keepApiUnits();
// On the sign-up page: the address and the password typed twice, the account made on the
// local backend, its address confirmed from the emulator's message, and the guest's work
// kept when the app asks. Ends once the app has let the new account in.
QCoro::Task<bool> signUpHere(QString email, QString password);
// From the dashboard: its Sign in button, "Create an account", then as above.
QCoro::Task<bool> signUpFromDashboard(QString email, QString password);
// From the dashboard after a restart (this system keeps no sign-in): its Sign in button and
// the log-in page; ends on the signed-in dashboard.
QCoro::Task<bool> signInFromDashboard(QString email, QString password);

}  // namespace e2e
