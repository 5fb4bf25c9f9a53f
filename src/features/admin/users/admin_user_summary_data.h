#pragma once

#include "features/admin/users/admin_user_summary.h"

#include "core/utils/json.h"

// What a record takes out of its object when it arrives.
struct AdminUserSummary::Data {
  Json raw;
  QString uid;
  QString email;
  QString emailLower;
  std::optional<QString> displayName;
  QString displayNameLower;
  std::optional<qint64> createdAt;   // ms since the epoch
  std::optional<qint64> lastSignIn;
  std::optional<qint64> lastActive;
  std::optional<qint64> lastSeen;
  QStringList providers;
  bool emailConfirmed = false;
  bool isAdmin = false;
  bool disabled = false;
  bool suspended = false;
};
