#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

class AdminUserSummary;

// The directory's filter kinds. Each enumeration's members are in the order the filter
// sheet shows them.
enum class UserStateFilter { active, disabled, suspended, admin };
enum class EmailFilter { confirmed, unconfirmed };
enum class SignInFilter { google, apple, email };
enum class LastSeenFilter { any, day, week, month, quarter, away30, away90, never, dates };
enum class JoinedFilter { any, day, week, month, quarter, dates };
enum class UserSort { lastSeen, newest, oldest, email };

QString labelOf(UserStateFilter f);
QString labelOf(EmailFilter f);
QString labelOf(SignInFilter f);
QString labelOf(LastSeenFilter f);
QString labelOf(JoinedFilter f);
QString labelOf(UserSort s);
// The provider identifier a sign-in filter looks for ("google.com", "apple.com", "password").
QString providerOf(SignInFilter f);

bool matches(UserStateFilter f, const AdminUserSummary& user);
bool matches(EmailFilter f, const AdminUserSummary& user);
bool matches(SignInFilter f, const AdminUserSummary& user);

// Whole local days, both ends included.
struct UserDateRange {
  QDate start;
  QDate end;
  bool operator==(const UserDateRange&) const = default;
};

struct UserFilterChip;

// The directory's filter set, a value: every change gives a new one. The sets keep the
// order their members were chosen in; an empty set restricts nothing.
class UserFilters {
 public:
  UserFilters() = default;

  const std::vector<UserStateFilter>& states() const { return states_; }
  const std::vector<EmailFilter>& emails() const { return emails_; }
  const std::vector<SignInFilter>& signIns() const { return signIns_; }
  LastSeenFilter lastSeen() const { return lastSeen_; }
  const std::optional<UserDateRange>& lastSeenDates() const { return lastSeenDates_; }
  JoinedFilter joined() const { return joined_; }
  const std::optional<UserDateRange>& joinedDates() const { return joinedDates_; }

  // A change: the fields given replace the value's, the others stay. Giving `lastSeen`
  // also sets `lastSeenDates` to the range given with it, or none, so that a time filter
  // other than "Pick dates…" drops its range; `joined` works the same.
  struct Change {
    std::optional<std::vector<UserStateFilter>> states = std::nullopt;
    std::optional<std::vector<EmailFilter>> emails = std::nullopt;
    std::optional<std::vector<SignInFilter>> signIns = std::nullopt;
    std::optional<LastSeenFilter> lastSeen = std::nullopt;
    std::optional<UserDateRange> lastSeenDates = std::nullopt;
    std::optional<JoinedFilter> joined = std::nullopt;
    std::optional<UserDateRange> joinedDates = std::nullopt;
  };
  UserFilters copyWith(const Change& change) const;

  // The filter kinds in use, 0 to 5.
  int activeCount() const;
  bool isNone() const { return activeCount() == 0 && !lastSeenDates_ && !joinedDates_; }
  // Whether `user` passes every kind in use, at the local time `now`.
  bool matches(const AdminUserSummary& user, const QDateTime& now) const;
  // The same with the time as milliseconds since the epoch, read once for a whole pass.
  bool matchesAt(const AdminUserSummary& user, qint64 nowMs) const;
  std::vector<UserFilterChip> chips() const;
  // "3 Jun 2025", or "3 Jun 2025 – 9 Jun 2025"; no range gives the empty text.
  static QString datesLabel(const std::optional<UserDateRange>& range);

  bool operator==(const UserFilters&) const = default;

 private:
  std::vector<UserStateFilter> states_;
  std::vector<EmailFilter> emails_;
  std::vector<SignInFilter> signIns_;
  LastSeenFilter lastSeen_ = LastSeenFilter::any;
  std::optional<UserDateRange> lastSeenDates_;
  JoinedFilter joined_ = JoinedFilter::any;
  std::optional<UserDateRange> joinedDates_;
};

// One filter kind in use: its text and the filters with that kind alone cleared.
struct UserFilterChip {
  UserFilters cleared;
  QString label;
};

// The accounts that pass the text search and the filters, in the chosen order (ties by the
// lower-cased e-mail). The input is not changed.
std::vector<AdminUserSummary> filterUsers(const std::vector<AdminUserSummary>& users, const UserFilters& filters,
                                          const QDateTime& now, const QString& query,
                                          UserSort sort = UserSort::lastSeen);
