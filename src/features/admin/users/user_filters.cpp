/*
 * Decides which accounts the user list shows, in what order, and how the chosen filters are
 * worded. A UserFilters value holds five groups: state, e-mail, sign-in method, last seen and
 * joined. Choices inside one of the first three widen the result, while the groups narrow each
 * other. Changes go through copyWith, which returns a new value, and chips() uses it to offer the
 * same filters with one group removed. filterUsers joins the filters with the text search and
 * sorts what is left, working on the numbers and lower-cased texts prepared in each record.
 */
#include "features/admin/users/user_filters.h"

#include "features/admin/users/admin_user_summary_data.h"

#include <QLocale>
#include <QStringList>
#include <algorithm>

namespace {

// 86400000, in 64 bits: the 30 days used below come to 2592000000 ms, more than a 32-bit int can
// hold.
constexpr qint64 kDayMs = 24LL * 60 * 60 * 1000;

// Drops repeats and keeps the order of first choice, so {admin, active, admin} gives {admin,
// active}. It searches linearly, which suits the few values of a filter.
template <typename E>
std::vector<E> distinct(const std::vector<E>& in) {
  std::vector<E> out;
  for (E e : in)
    if (std::find(out.begin(), out.end(), e) == out.end()) out.push_back(e);
  return out;
}

// A time filter of "the last N days": a time later than now (a negative age) passes.
bool within(const std::optional<qint64>& t, qint64 now, int days) { return t && now - *t <= days * kDayMs; }

// The strict opposite of within for a known time: an age of exactly 30 days is still inside "last
// 30 days" and not yet away. An absent time passes neither, so accounts never seen are found by
// their own filter and not by the away ones.
bool awayMoreThan(const std::optional<qint64>& t, qint64 now, int days) { return t && now - *t > days * kDayMs; }

// Compares calendar days in local time, both ends included, so a range from 3 to 3 June covers
// that whole day. Without a range each account passes, dated or not; with one, an undated account
// fails.
bool inDates(const std::optional<qint64>& t, const std::optional<UserDateRange>& range) {
  if (!range) return true;
  if (!t) return false;
  const QDate day = QDateTime::fromMSecsSinceEpoch(*t).date();
  return day >= range->start && day <= range->end;
}

bool passes(LastSeenFilter f, const std::optional<qint64>& t, qint64 now, const std::optional<UserDateRange>& range) {
  switch (f) {
    case LastSeenFilter::any: return true;
    case LastSeenFilter::day: return within(t, now, 1);
    case LastSeenFilter::week: return within(t, now, 7);
    case LastSeenFilter::month: return within(t, now, 30);
    case LastSeenFilter::quarter: return within(t, now, 90);
    case LastSeenFilter::away30: return awayMoreThan(t, now, 30);
    case LastSeenFilter::away90: return awayMoreThan(t, now, 90);
    case LastSeenFilter::never: return !t;
    case LastSeenFilter::dates: return inDates(t, range);
  }
  // Reached only by a value outside the enum, which then filters nothing out.
  return true;
}

// The same windows as for last seen, applied to the creation time; there is no choice here for
// accounts without one, so they pass under "any" or under dates with no range set.
bool passes(JoinedFilter f, const std::optional<qint64>& t, qint64 now, const std::optional<UserDateRange>& range) {
  switch (f) {
    case JoinedFilter::any: return true;
    case JoinedFilter::day: return within(t, now, 1);
    case JoinedFilter::week: return within(t, now, 7);
    case JoinedFilter::month: return within(t, now, 30);
    case JoinedFilter::quarter: return within(t, now, 90);
    case JoinedFilter::dates: return inDates(t, range);
  }
  return true;
}

// Works for the filter enums through their labelOf overloads. `lower` is for labels that follow a
// prefix, as in "Email: confirmed, unconfirmed".
template <typename E>
QString joinedLabels(const std::vector<E>& set, bool lower) {
  QStringList parts;
  for (E e : set) parts << (lower ? labelOf(e).toLower() : labelOf(e));
  return parts.join(QStringLiteral(", "));
}

}  // namespace

QString labelOf(UserStateFilter f) {
  switch (f) {
    case UserStateFilter::active: return QStringLiteral("Active");
    case UserStateFilter::disabled: return QStringLiteral("Sign-in disabled");
    case UserStateFilter::suspended: return QStringLiteral("AI suspended");
    case UserStateFilter::admin: return QStringLiteral("Admin");
  }
  return {};
}

QString labelOf(EmailFilter f) {
  return f == EmailFilter::confirmed ? QStringLiteral("Confirmed") : QStringLiteral("Unconfirmed");
}

QString labelOf(SignInFilter f) {
  switch (f) {
    case SignInFilter::google: return QStringLiteral("Google");
    case SignInFilter::apple: return QStringLiteral("Apple");
    case SignInFilter::email: return QStringLiteral("Email");
  }
  return {};
}

// The identifiers looked for in an account's providers, not texts for display: a change here
// changes which accounts match. Signing in by e-mail is listed as "password".
QString providerOf(SignInFilter f) {
  switch (f) {
    case SignInFilter::google: return QStringLiteral("google.com");
    case SignInFilter::apple: return QStringLiteral("apple.com");
    case SignInFilter::email: return QStringLiteral("password");
  }
  return {};
}

QString labelOf(LastSeenFilter f) {
  switch (f) {
    case LastSeenFilter::any: return QStringLiteral("Any time");
    case LastSeenFilter::day: return QStringLiteral("Last 24 hours");
    case LastSeenFilter::week: return QStringLiteral("Last 7 days");
    case LastSeenFilter::month: return QStringLiteral("Last 30 days");
    case LastSeenFilter::quarter: return QStringLiteral("Last 90 days");
    case LastSeenFilter::away30: return QStringLiteral("Away 30+ days");
    case LastSeenFilter::away90: return QStringLiteral("Away 90+ days");
    case LastSeenFilter::never: return QStringLiteral("Never signed in");
    case LastSeenFilter::dates: return QString::fromUtf8("Pick dates…");
  }
  return {};
}

// Borrows the last-seen wording, so a label changed there changes in both menus.
QString labelOf(JoinedFilter f) {
  switch (f) {
    case JoinedFilter::any: return labelOf(LastSeenFilter::any);
    case JoinedFilter::day: return labelOf(LastSeenFilter::day);
    case JoinedFilter::week: return labelOf(LastSeenFilter::week);
    case JoinedFilter::month: return labelOf(LastSeenFilter::month);
    case JoinedFilter::quarter: return labelOf(LastSeenFilter::quarter);
    case JoinedFilter::dates: return labelOf(LastSeenFilter::dates);
  }
  return {};
}

QString labelOf(UserSort s) {
  switch (s) {
    case UserSort::lastSeen: return QStringLiteral("Last seen");
    case UserSort::newest: return QStringLiteral("Newest joined");
    case UserSort::oldest: return QStringLiteral("Oldest joined");
    case UserSort::email: return QString::fromUtf8("Email A–Z");
  }
  return {};
}

// The states are not exclusive: an admin who is neither disabled nor suspended matches both admin
// and active, and an account both disabled and suspended matches each of those two.
bool matches(UserStateFilter f, const AdminUserSummary& user) {
  const auto& d = user.data();
  switch (f) {
    case UserStateFilter::active: return !d.disabled && !d.suspended;
    case UserStateFilter::disabled: return d.disabled;
    case UserStateFilter::suspended: return d.suspended;
    case UserStateFilter::admin: return d.isAdmin;
  }
  return false;
}

bool matches(EmailFilter f, const AdminUserSummary& user) {
  return f == EmailFilter::confirmed ? user.data().emailConfirmed : !user.data().emailConfirmed;
}

// An account may list several providers and then matches each of them; the comparison is exact,
// case included.
bool matches(SignInFilter f, const AdminUserSummary& user) { return user.data().providers.contains(providerOf(f)); }

UserFilters UserFilters::copyWith(const Change& c) const {
  UserFilters out = *this;
  // An unset member of the change leaves the group as it is, while an empty list clears it;
  // chips() relies on that difference.
  if (c.states) out.states_ = distinct(*c.states);
  if (c.emails) out.emails_ = distinct(*c.emails);
  if (c.signIns) out.signIns_ = distinct(*c.signIns);
  if (c.lastSeen) {
    out.lastSeen_ = *c.lastSeen;
    // The dates go with the choice: a change of lastSeen that brings no dates erases the old
    // range, and dates given without lastSeen are ignored. The joined filter below works the same
    // way.
    out.lastSeenDates_ = c.lastSeenDates;
  }
  if (c.joined) {
    out.joined_ = *c.joined;
    out.joinedDates_ = c.joinedDates;
  }
  return out;
}

// Counts groups, not choices, from 0 to 5: states {active, admin} together with joined in the last
// week make 2.
int UserFilters::activeCount() const {
  return int(!states_.empty()) + int(!emails_.empty()) + int(!signIns_.empty()) +
         int(lastSeen_ != LastSeenFilter::any) + int(joined_ != JoinedFilter::any);
}

bool UserFilters::matches(const AdminUserSummary& user, const QDateTime& now) const {
  return matchesAt(user, now.toMSecsSinceEpoch());
}

// Each group that is set must pass, and inside a group one matching choice is enough: {disabled,
// suspended} with {confirmed} keeps confirmed accounts that are either. An empty group is skipped,
// since none_of on an empty list is true and would reject each account. The calls say ::matches
// because the member of the same name hides the free functions.
bool UserFilters::matchesAt(const AdminUserSummary& user, qint64 at) const {
  if (!states_.empty() &&
      std::none_of(states_.begin(), states_.end(), [&](UserStateFilter f) { return ::matches(f, user); }))
    return false;
  if (!emails_.empty() &&
      std::none_of(emails_.begin(), emails_.end(), [&](EmailFilter f) { return ::matches(f, user); }))
    return false;
  if (!signIns_.empty() &&
      std::none_of(signIns_.begin(), signIns_.end(), [&](SignInFilter f) { return ::matches(f, user); }))
    return false;
  const auto& d = user.data();
  if (!passes(lastSeen_, d.lastSeen, at, lastSeenDates_)) return false;
  return passes(joined_, d.createdAt, at, joinedDates_);
}

// Gives one chip for each group that activeCount counts, in the same order. A chip carries the
// filters that remain once it is removed, so applying it needs no knowledge of the group.
std::vector<UserFilterChip> UserFilters::chips() const {
  std::vector<UserFilterChip> out;
  if (!states_.empty())
    out.push_back({copyWith({.states = std::vector<UserStateFilter>{}}), joinedLabels(states_, false)});
  if (!emails_.empty())
    out.push_back(
        {copyWith({.emails = std::vector<EmailFilter>{}}), QStringLiteral("Email: ") + joinedLabels(emails_, true)});
  if (!signIns_.empty())
    out.push_back({copyWith({.signIns = std::vector<SignInFilter>{}}),
                   QStringLiteral("Signs in with ") + joinedLabels(signIns_, false)});
  if (lastSeen_ != LastSeenFilter::any) {
    QString label;
    // The away and never labels read well alone; a recent window gets a prefix and lower case,
    // "Seen: last 7 days".
    if (lastSeen_ == LastSeenFilter::dates) label = QStringLiteral("Seen ") + datesLabel(lastSeenDates_);
    else if (lastSeen_ == LastSeenFilter::away30 || lastSeen_ == LastSeenFilter::away90 ||
             lastSeen_ == LastSeenFilter::never)
      label = labelOf(lastSeen_);
    else label = QStringLiteral("Seen: ") + labelOf(lastSeen_).toLower();
    // Setting lastSeen back to any without dates also drops the picked range, through copyWith.
    out.push_back({copyWith({.lastSeen = LastSeenFilter::any}), label});
  }
  if (joined_ != JoinedFilter::any) {
    const QString label = joined_ == JoinedFilter::dates ? QStringLiteral("Joined ") + datesLabel(joinedDates_)
                                                         : QStringLiteral("Joined: ") + labelOf(joined_).toLower();
    out.push_back({copyWith({.joined = JoinedFilter::any}), label});
  }
  return out;
}

QString UserFilters::datesLabel(const std::optional<UserDateRange>& range) {
  if (!range) return {};
  // The console's texts are English whatever the app's language.
  static const QLocale english(QLocale::English, QLocale::UnitedStates);
  const QString start = english.toString(range->start, QStringLiteral("d MMM yyyy"));
  const QString end = english.toString(range->end, QStringLiteral("d MMM yyyy"));
  // A range within one day is written as one date, "3 Jun 2025"; otherwise as "3 Jun 2025 – 5 Jun
  // 2025".
  if (start == end) return start;
  return start + QString::fromUtf8(" – ") + end;
}

// Returns a new list and leaves `users` as it was; the copied records share their data, so keeping
// one costs little.
std::vector<AdminUserSummary> filterUsers(const std::vector<AdminUserSummary>& users, const UserFilters& filters,
                                          const QDateTime& now, const QString& query, UserSort sort) {
  std::vector<AdminUserSummary> kept;
  const bool anyFilter = filters.activeCount() > 0;
  // The query is trimmed and lower-cased once for the whole pass, as matchesPrepared expects, and
  // `now` is turned into one number so that all accounts are measured against the same moment.
  const QString trimmed = query.trimmed();
  const QStringMatcher lowered(trimmed.toLower());
  const qint64 at = now.toMSecsSinceEpoch();
  for (const AdminUserSummary& u : users) {
    // Both must pass; the flags and dates are cheaper than the text search, so they go first.
    if (anyFilter && !filters.matchesAt(u, at)) continue;
    if (!trimmed.isEmpty() && !u.matchesPrepared(trimmed, lowered)) continue;
    kept.push_back(u);
  }
  // Dates were read when the records arrived: the comparison only compares numbers.
  auto dateOf = [sort](const AdminUserSummary::Data& d) -> const std::optional<qint64>& {
    return sort == UserSort::lastSeen ? d.lastSeen : d.createdAt;
  };
  std::sort(kept.begin(), kept.end(), [&](const AdminUserSummary& a, const AdminUserSummary& b) {
    const auto& da = a.data();
    const auto& db = b.data();
    if (sort != UserSort::email) {
      const auto& ta = dateOf(da);
      const auto& tb = dateOf(db);
      // Two different dates decide the order by themselves: ascending for oldest, descending for
      // last seen and newest. Equal dates, or two missing ones, fall through to the e-mail.
      if (ta && tb && *ta != *tb) return sort == UserSort::oldest ? *ta < *tb : *ta > *tb;
      // Holds in both directions: with dates 200, none and 100, newest gives 200, 100, none and
      // oldest gives 100, 200, none.
      if (ta.has_value() != tb.has_value()) return ta.has_value();  // undated ones last
    }
    // The order for the e-mail sort and the tie-break for the others. It compares code units of
    // the lower-cased text, not by a language's rules, and std::sort promises no order between
    // records equal here too.
    return da.emailLower < db.emailLower;
  });
  return kept;
}
