#include "core/utils/json.h"
#include "features/admin/users/admin_user_summary.h"
#include "features/admin/users/user_filters.h"
#include "features/admin/users/user_text.h"

#include <gtest/gtest.h>

#include <QTimeZone>

namespace {

AdminUserSummary user(const char* text) { return AdminUserSummary(*json::parse(text)); }

QStringList emailsOf(const std::vector<AdminUserSummary>& users) {
  QStringList out;
  for (const auto& u : users) out << u.email();
  return out;
}

QDateTime utc(int y, int m, int d, int h = 0, int mi = 0, int s = 0) {
  return QDateTime(QDate(y, m, d), QTime(h, mi, s), QTimeZone::utc());
}

TEST(DirectoryRecords, FieldsReadAsTheDirectorySendsThem) {
  const AdminUserSummary empty = user("{}");
  EXPECT_EQ(empty.uid(), "");
  EXPECT_EQ(empty.email(), "");
  EXPECT_FALSE(empty.displayName());
  EXPECT_FALSE(empty.lastSeen());
  EXPECT_TRUE(empty.providers().isEmpty());
  EXPECT_TRUE(empty.matches(""));
  EXPECT_TRUE(empty.matches("   "));  // spaces only are the empty query

  // A flag is true only as the literal true; dates that are not text are absent.
  const AdminUserSummary odd = user(R"({"isAdmin": "true", "disabled": 1, "suspended": null, "emailConfirmed": true,
                                        "createdAt": 1717423500, "providers": ["google.com", 5, "saml.x"]})");
  EXPECT_FALSE(odd.isAdmin());
  EXPECT_FALSE(odd.disabled());
  EXPECT_FALSE(odd.suspended());
  EXPECT_TRUE(odd.emailConfirmed());
  EXPECT_FALSE(odd.createdAt());
  EXPECT_EQ(odd.providers(), QStringList({"google.com", "saml.x"}));
  EXPECT_EQ(odd.raw().value("disabled", 0), 1);  // the object is kept as it arrived
}

TEST(DirectoryRecords, DatesInBothFormsCompareAsInstants) {
  const struct {
    const char* text;
    std::optional<QDateTime> at;
  } cases[] = {
      {"Tue, 03 Jun 2025 14:05:00 GMT", utc(2025, 6, 3, 14, 5)},
      {"3 Jun 2025 14:05:00", utc(2025, 6, 3, 14, 5)},
      {"2025-06-03T14:05:00Z", utc(2025, 6, 3, 14, 5)},
      {"2025-06-03T16:05:00.123+02:00", utc(2025, 6, 3, 14, 5).addMSecs(123)},
      {"2025-06-03T14:05:00", QDateTime(QDate(2025, 6, 3), QTime(14, 5))},  // no zone: local
      {"2025-06-03", QDateTime(QDate(2025, 6, 3), QTime(0, 0))},
      {"Di, 03 Juni 2025 14:05:00 GMT", std::nullopt},  // a month in another language
      {"Tue, 03 jun 2025 14:05:00 GMT", std::nullopt},  // the month's case matters
      {"Tue, 31 Feb 2025 14:05:00 GMT", std::nullopt},
      {"yesterday", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto got = readDirectoryDate(QString::fromUtf8(c.text));
    ASSERT_EQ(got.has_value(), c.at.has_value()) << c.text;
    if (got) EXPECT_EQ(got->toMSecsSinceEpoch(), c.at->toMSecsSinceEpoch()) << c.text;
  }
  // The HTTP-date sign-in and the ISO activity: the later one is the last seen.
  const AdminUserSummary u = user(R"({"lastSignIn": "Tue, 03 Jun 2025 14:05:00 GMT", "lastActive": "2025-06-03T14:06:00Z"})");
  EXPECT_EQ(u.lastSeen()->toMSecsSinceEpoch(), utc(2025, 6, 3, 14, 6).toMSecsSinceEpoch());
  const AdminUserSummary none = user(R"({"lastSignIn": "Di, 03 Juni 2025 14:05:00 GMT", "lastActive": "soon"})");
  EXPECT_FALSE(none.lastSeen());
  EXPECT_TRUE(UserFilters().copyWith({.lastSeen = LastSeenFilter::never}).matches(none, QDateTime::currentDateTime()));
}

TEST(DirectoryRecords, TextSearch) {
  const AdminUserSummary u = user(R"({"uid": "AbC123", "email": "Driller@Rig.example", "displayName": "Café Crew"})");
  const struct {
    const char* query;
    bool found;
  } cases[] = {{"driller", true}, {"  RIG.EX ", true}, {"café", true}, {"cafe", false},
               {"AbC123", true},  {"abc123", false},   {"AbC", false},  {"crew", true}};
  for (const auto& c : cases) EXPECT_EQ(u.matches(QString::fromUtf8(c.query)), c.found) << c.query;
}

TEST(DirectoryFilters, TimeFiltersAtTheirEdges) {
  const QDateTime now(QDate(2025, 6, 30), QTime(12, 0));
  auto seenAt = [](const QDateTime& t) {
    Json j = Json::object();
    j["email"] = "a@x";
    j["lastActive"] = t.toUTC().toString(Qt::ISODateWithMs).toStdString();
    return AdminUserSummary(j);
  };
  auto f = [](LastSeenFilter l) { return UserFilters().copyWith({.lastSeen = l}); };
  const AdminUserSummary thirty = seenAt(now.addDays(-30));
  EXPECT_TRUE(f(LastSeenFilter::month).matches(thirty, now));
  EXPECT_FALSE(f(LastSeenFilter::away30).matches(thirty, now));
  EXPECT_TRUE(f(LastSeenFilter::away30).matches(seenAt(now.addDays(-30).addSecs(-1)), now));
  EXPECT_TRUE(f(LastSeenFilter::day).matches(seenAt(now.addDays(-1)), now));
  EXPECT_TRUE(f(LastSeenFilter::day).matches(seenAt(now.addDays(2)), now));  // a later time passes
  EXPECT_FALSE(f(LastSeenFilter::week).matches(seenAt(now.addDays(-8)), now));
  EXPECT_FALSE(f(LastSeenFilter::never).matches(thirty, now));

  // A one-day range: 23:59 of that day passes, the next midnight does not.
  const QDate day(2025, 6, 10);
  const UserFilters oneDay = UserFilters().copyWith({.lastSeen = LastSeenFilter::dates, .lastSeenDates = UserDateRange{day, day}});
  EXPECT_TRUE(oneDay.matches(seenAt(QDateTime(day, QTime(23, 59))), now));
  EXPECT_TRUE(oneDay.matches(seenAt(QDateTime(day, QTime(0, 0))), now));
  EXPECT_FALSE(oneDay.matches(seenAt(QDateTime(day.addDays(1), QTime(0, 0))), now));
  EXPECT_FALSE(oneDay.matches(user("{}"), now));
  EXPECT_TRUE(f(LastSeenFilter::dates).matches(user("{}"), now));  // no range stored: passes
}

TEST(DirectoryFilters, ValuesChangeOnlyByCopies) {
  const UserDateRange range{QDate(2025, 6, 1), QDate(2025, 6, 9)};
  const UserFilters picked = UserFilters().copyWith({.lastSeen = LastSeenFilter::dates, .lastSeenDates = range});
  EXPECT_EQ(picked.copyWith({.states = std::vector{UserStateFilter::admin}}).lastSeenDates(), range);
  EXPECT_FALSE(picked.copyWith({.lastSeen = LastSeenFilter::week}).lastSeenDates());
  EXPECT_EQ(picked.lastSeenDates(), range);  // the original is untouched

  const UserFilters all = UserFilters().copyWith(
      {.states = std::vector{UserStateFilter::active, UserStateFilter::admin, UserStateFilter::active},
       .emails = std::vector{EmailFilter::unconfirmed},
       .signIns = std::vector{SignInFilter::google, SignInFilter::email},
       .lastSeen = LastSeenFilter::week,
       .joined = JoinedFilter::dates,
       .joinedDates = UserDateRange{QDate(2025, 6, 3), QDate(2025, 6, 3)}});
  EXPECT_EQ(all.activeCount(), 5);
  EXPECT_EQ(all.states().size(), 2u);  // a member chosen twice counts once
  QStringList labels;
  for (const auto& chip : all.chips()) labels << chip.label;
  EXPECT_EQ(labels, QStringList({"Active, Admin", "Email: unconfirmed", "Signs in with Google, Email",
                                 "Seen: last 7 days", "Joined 3 Jun 2025"}));
  const auto chips = all.chips();
  EXPECT_TRUE(chips[0].cleared.states().empty());
  EXPECT_EQ(chips[0].cleared.activeCount(), 4);
  EXPECT_EQ(chips[4].cleared.joined(), JoinedFilter::any);
  EXPECT_FALSE(chips[4].cleared.joinedDates());
  EXPECT_TRUE(UserFilters().isNone());
  EXPECT_TRUE(chips[0].cleared.copyWith({.emails = std::vector<EmailFilter>{}, .signIns = std::vector<SignInFilter>{},
                                         .lastSeen = LastSeenFilter::any, .joined = JoinedFilter::any}) == UserFilters());

  EXPECT_EQ(UserFilters().copyWith({.lastSeen = LastSeenFilter::away90}).chips().front().label, "Away 90+ days");
  EXPECT_EQ(UserFilters::datesLabel(range), QString::fromUtf8("1 Jun 2025 – 9 Jun 2025"));
  EXPECT_EQ(UserFilters::datesLabel(std::nullopt), "");
}

TEST(DirectoryFilters, FilterUsersSearchesFiltersAndSorts) {
  const QDateTime now(QDate(2025, 6, 30), QTime(12, 0));
  const std::vector<AdminUserSummary> users = {
      user(R"({"email": "b@x", "createdAt": "2025-01-01T00:00:00Z", "lastActive": "2025-06-20T00:00:00Z", "providers": ["password"]})"),
      user(R"({"email": "Z@x", "createdAt": "2025-03-01T00:00:00Z"})"),
      user(R"({"email": "a@x", "createdAt": "2025-02-01T00:00:00Z"})"),
      user(R"({"email": "c@x", "lastSignIn": "Sun, 29 Jun 2025 10:00:00 GMT", "disabled": true, "providers": ["google.com"]})"),
      user(R"({"createdAt": "2024-01-01T00:00:00Z", "lastActive": "2025-06-20T00:00:00Z"})"),
  };
  const UserFilters none;
  // Never-seen accounts last, by e-mail among themselves; equal dates by e-mail (empty first).
  EXPECT_EQ(emailsOf(filterUsers(users, none, now, "")), QStringList({"c@x", "", "b@x", "a@x", "Z@x"}));
  EXPECT_EQ(emailsOf(filterUsers(users, none, now, "", UserSort::newest)), QStringList({"Z@x", "a@x", "b@x", "", "c@x"}));
  EXPECT_EQ(emailsOf(filterUsers(users, none, now, "", UserSort::oldest)), QStringList({"", "b@x", "a@x", "Z@x", "c@x"}));
  EXPECT_EQ(emailsOf(filterUsers(users, none, now, "", UserSort::email)), QStringList({"", "a@x", "b@x", "c@x", "Z@x"}));
  const UserFilters activeByEmail = none.copyWith({.states = std::vector{UserStateFilter::active},
                                                   .signIns = std::vector{SignInFilter::email, SignInFilter::google}});
  EXPECT_EQ(emailsOf(filterUsers(users, activeByEmail, now, "")), QStringList({"b@x"}));
  EXPECT_EQ(emailsOf(filterUsers(users, none, now, "z@")), QStringList({"Z@x"}));
  EXPECT_EQ(users.size(), 5u);
}

TEST(DirectoryText, BlocksOfLabelledLines) {
  const AdminUserSummary bare = user(R"({"uid": "u1", "displayName": ""})");
  EXPECT_EQ(userAsText(bare), "Email: (none)\nUser ID: u1\nSign-in: none\nEmail confirmed: no\nJoined: never\nLast seen: never");
  const QDateTime joined(QDate(2025, 6, 3), QTime(14, 5));
  Json j = Json::object();
  j["uid"] = "u2";
  j["email"] = "boss@rig.example";
  j["displayName"] = "Toolpusher";
  j["providers"] = {"google.com", "apple.com", "password", "oidc.rig"};
  j["emailConfirmed"] = true;
  j["createdAt"] = joined.toUTC().toString(Qt::ISODate).toStdString();
  j["isAdmin"] = true;
  j["disabled"] = true;
  j["suspended"] = true;
  const AdminUserSummary boss(j);
  EXPECT_EQ(userAsText(boss),
            "Email: boss@rig.example\nName: Toolpusher\nUser ID: u2\nSign-in: Google, Apple, Email, oidc.rig\n"
            "Email confirmed: yes\nJoined: 3 Jun 2025, 14:05\nLast seen: never\nAdmin: yes\nAccount: disabled\n"
            "AI access: suspended");
  EXPECT_EQ(usersAsText({bare, boss}), userAsText(bare) + "\n\n" + userAsText(boss));
  EXPECT_EQ(usersAsText({}), "");
}

TEST(DirectoryAnswer, UsersComeInTheServersOrderOrTheAnswerFails) {
  EXPECT_TRUE(decodeUserDirectory(QByteArray(R"({"users": []})")).users.empty());
  const UserDirectory none = decodeUserDirectory(QByteArray("{}"));
  EXPECT_TRUE(none.users.empty());
  EXPECT_TRUE(none.error.isEmpty());
  const UserDirectory two = decodeUserDirectory(QByteArray(R"({"users": [{"uid": "b"}, {"uid": "a"}], "next": null})"));
  ASSERT_EQ(two.users.size(), 2u);
  EXPECT_EQ(two.users[0].uid(), "b");
  for (const char* bad : {"[]", "not json", R"({"users": {"a": 1}})", R"({"users": [{"uid": "a"}, 5]})"}) {
    const UserDirectory d = decodeUserDirectory(QByteArray(bad));
    EXPECT_FALSE(d.error.isEmpty()) << bad;
    EXPECT_TRUE(d.users.empty()) << bad;
  }
}

}  // namespace
