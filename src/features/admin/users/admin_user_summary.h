#pragma once

#include "core/utils/json_fwd.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QStringMatcher>
#include <memory>
#include <optional>
#include <vector>

// One account of the user directory as the console holds it: the object the server sent,
// kept whole, with the fields the console reads taken out once when it arrives (so a search
// or a sort over fifty thousand accounts never parses a date twice). Copies share the data.
class AdminUserSummary {
 public:
  AdminUserSummary();
  // Reads `object` (any JSON value; a non-object reads as an account with no fields).
  explicit AdminUserSummary(Json object);

  QString uid() const;
  QString email() const;
  std::optional<QString> displayName() const;
  std::optional<QDateTime> createdAt() const;
  std::optional<QDateTime> lastSignIn() const;
  std::optional<QDateTime> lastActive() const;
  // The later of the last sign-in and the last activity.
  std::optional<QDateTime> lastSeen() const;
  QStringList providers() const;
  bool emailConfirmed() const;
  bool isAdmin() const;
  bool disabled() const;
  bool suspended() const;
  // The object as it arrived.
  const Json& raw() const;

  // The text search: the query, trimmed and lower-cased, inside the e-mail or the display
  // name, or the trimmed query equal to the whole identifier.
  bool matches(const QString& query) const;
  // The same with the query already trimmed, and a matcher of it lower-cased, for a pass
  // over many accounts.
  bool matchesPrepared(const QString& trimmed, const QStringMatcher& lowered) const;

  // For the directory's passes: instants in milliseconds since the epoch, the e-mail and
  // name lower-cased once.
  struct Data;
  const Data& data() const { return *d_; }
  explicit AdminUserSummary(std::shared_ptr<const Data> data);

 private:
  std::shared_ptr<const Data> d_;
};

// A date as the directory sends it: ISO 8601 (a date alone, or with a time, a fraction and
// a zone; without a zone local time), else the HTTP form "Tue, 3 Jun 2025 14:05:00 GMT"
// read as UTC. Anything else is absent.
std::optional<QDateTime> readDirectoryDate(const QString& text);

// The answer of "adminListUsers": one record per element of "users", in the server's order.
// A missing or null "users" is an empty directory; a body that is not a JSON object, a
// "users" that is not a list or an element that is not an object fails with `error`.
struct UserDirectory {
  std::vector<AdminUserSummary> users;
  QString error;  // empty on success
};
UserDirectory decodeUserDirectory(const QByteArray& body);
UserDirectory decodeUserDirectory(Json answer);
