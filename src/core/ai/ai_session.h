#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <optional>

// The signed-in cloud user as the AI clients need it.
namespace ai_session {
// Whether a cloud user is signed in (and the cloud client is ready).
bool signedIn();
// Whether this run can reach a model at all: false where the backend serves no AI functions
// (the run script's local backend, or none), which is known from its options at start.
bool modelHere();
// The signed-in user's id, or none.
std::optional<QString> userId();
// A current ID token of the signed-in user; none when nobody is signed in, when the
// client has none to give (a refresh it could not make) or when it is empty.
QCoro::Task<std::optional<QString>> idToken();
}  // namespace ai_session
