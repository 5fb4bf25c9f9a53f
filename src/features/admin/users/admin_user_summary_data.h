#pragma once

#include "features/admin/users/admin_user_summary.h"

#include "core/utils/json.h"

#include <mutex>

// What a record takes out of its object when it arrives.
struct AdminUserSummary::Data {
  QString uid;
  QString email;
  QString emailLower;
  std::optional<QString> displayName;
  QString displayNameLower;
  std::optional<qint64> createdAt;  // ms since the epoch
  std::optional<qint64> lastSignIn;
  std::optional<qint64> lastActive;
  std::optional<qint64> lastSeen;
  QStringList providers;
  bool emailConfirmed = false;
  bool isAdmin = false;
  bool disabled = false;
  bool suspended = false;

  // The object as it arrived: its text from the directory's answer, read into a document
  // the first time someone asks (a directory of fifty thousand accounts would otherwise
  // hold fifty thousand trees nobody reads).
  std::string rawText;
  mutable std::mutex rawLock;
  mutable std::optional<Json> raw;
};
