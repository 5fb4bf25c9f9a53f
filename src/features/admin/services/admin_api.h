#pragma once

#include "core/config/firebase_endpoints.h"
#include "core/utils/json_fwd.h"
#include "features/admin/services/account_action.h"

#include <qcoro/qcorotask.h>

#include <QString>
#include <QStringList>
#include <chrono>
#include <stdexcept>
#include <vector>

class AdminUserSummary;

// A refused or unreadable admin call: one line for the screen ("Not signed in.", the
// server's message, "The server answered 403."). A time-out or a lost connection arrives
// as the HTTP layer's own AppHttpError.
class AdminApiError : public std::runtime_error {
 public:
  explicit AdminApiError(const QString& message) : std::runtime_error(message.toStdString()) {}
  QString message() const { return QString::fromStdString(what()); }
};

// The headers of a staff call: the signed-in user's ID token. Fails with "Not signed in."
// when nobody is signed in or no token comes.
QCoro::Task<FirebaseEndpoints::Headers> adminSignedInHeaders();

// The console's client of the admin cloud functions. It keeps nothing between calls; the
// server checks the caller's admin claim on every one.
class AdminApi {
 public:
  static constexpr std::chrono::seconds kDefaultTimeout{120};
  static constexpr std::chrono::seconds kDeleteTimeout{540};
  // The directory of every account comes in one answer.
  static constexpr qint64 kDirectoryBytes = 64LL * 1024 * 1024;

  static const AdminApi& instance();

  // One POST of `body` to the function `name`; the answer's JSON object on status 200.
  QCoro::Task<Json> post(QString name, Json body, std::chrono::milliseconds timeout = kDefaultTimeout,
                         qint64 maxBytes = 256 * 1024) const;
  // "adminListUsers": every account in the server's order, read off the UI thread.
  QCoro::Task<std::vector<AdminUserSummary>> listUsers() const;
  // "adminAccountAction": the failure lines ("<uid>: <error>"), none when all went well.
  QCoro::Task<QStringList> accountAction(AccountAction action, QStringList uids, QString language) const;
};

// The failure lines of an "adminAccountAction" answer.
QStringList accountActionFailures(const Json& answer);
