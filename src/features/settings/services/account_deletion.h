#pragma once

#include "core/runtime/clock.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>
#include <chrono>
#include <optional>

class AppLocalizations;

// Why a deletion did not happen; the account is still there.
struct DeletionFailure {
  enum class Kind {
    noUser,          // nobody is signed in
    recentLogin,     // the sign-in is too old for this; sign in again
    authError,       // another sign-in failure (`detail`: its message)
    sessionExpired,  // no ID token could be had
    refused,         // the service answered with a status other than 200 (`detail`: its "error", may be empty)
    unreadable,      // the service's answer could not be read (`status`)
    timeout,         // no answer within 120 seconds
    unreachable,     // no connection to the service
  };
  Kind kind = Kind::refused;
  QString detail;
  int status = 0;
  bool operator==(const DeletionFailure&) const = default;
};

// What the device could not clear after the account itself was erased.
enum class DeletionLeftover { signIn, drafts, settings, documents, keychain };

struct DeletionResult {
  std::optional<DeletionFailure> failure;  // none: the account is deleted
  QList<DeletionLeftover> left;            // with a deleted account: what stayed on the device
  bool deleted() const { return !failure; }
  // The line shown for a failure, or the snack bar's text for a deletion.
  QString text(const AppLocalizations& l) const;
};

// Erases the signed-in account: the cloud function "rightToBeForgotten" erases its
// records, files and sign-in on the server; then the device forgets it: the trip view,
// the last owner, the sign-in, its drafts, its avatar, its place among the confirmed
// accounts and its confirmation e-mail marks, the cloud client's cached documents and
// queued writes of it (held from before the call, so none re-creates a record after
// the erasure), and the app's own keychain entries. Each step runs even when another
// failed. Other accounts' data stays. Never throws.
class AccountDeletion {
 public:
  static constexpr std::chrono::seconds kTimeout{120};
  static constexpr int kMaxServerText = 300;

  static QCoro::Task<DeletionResult> run(Timers& timers = Timers::instance());
  // The device's part for an account already erased on the server.
  static QCoro::Task<QList<DeletionLeftover>> clearDevice(QString uid, QString email);
};
