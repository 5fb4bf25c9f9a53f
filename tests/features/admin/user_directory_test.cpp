#include "core/utils/json.h"
#include "features/admin/users/admin_user_summary.h"
#include "features/admin/users/user_filters.h"
#include "features/admin/users/user_text.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTimeZone>
#include <random>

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
      {"2025-06-03T14:05:00.5Z", utc(2025, 6, 3, 14, 5).addMSecs(500)},
      {"2025-06-03T14:05:00-03:30", utc(2025, 6, 3, 17, 35)},
      {"1969-12-31T23:59:59.999Z", utc(1969, 12, 31, 23, 59, 59).addMSecs(999)},
      {"2024-02-29T00:00:00Z", utc(2024, 2, 29)},
      {"2025-02-29T00:00:00Z", std::nullopt},
      {"2025-06-03T24:05:00Z", std::nullopt},
      {"Di, 03 Juni 2025 14:05:00 GMT", std::nullopt},  // a month in another language
      {"Tue, 03 jun 2025 14:05:00 GMT", std::nullopt},  // the month's case matters
      {"Tue, 31 Feb 2025 14:05:00 GMT", std::nullopt},
      {"yesterday", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto got = readDirectoryDate(QString::fromUtf8(c.text));
    ASSERT_EQ(got.has_value(), c.at.has_value()) << c.text;
    if (got) {
      EXPECT_EQ(got->toMSecsSinceEpoch(), c.at->toMSecsSinceEpoch()) << c.text;
    }
  }
  // The HTTP-date sign-in and the ISO activity: the later one is the last seen.
  const AdminUserSummary u =
      user(R"({"lastSignIn": "Tue, 03 Jun 2025 14:05:00 GMT", "lastActive": "2025-06-03T14:06:00Z"})");
  EXPECT_EQ(u.lastSeen()->toMSecsSinceEpoch(), utc(2025, 6, 3, 14, 6).toMSecsSinceEpoch());
  const AdminUserSummary none = user(R"({"lastSignIn": "Di, 03 Juni 2025 14:05:00 GMT", "lastActive": "soon"})");
  EXPECT_FALSE(none.lastSeen());
  EXPECT_TRUE(UserFilters().copyWith({.lastSeen = LastSeenFilter::never}).matches(none, QDateTime::currentDateTime()));
}

// The HTTP form is found by hand; it must find what a search for its pattern finds.
TEST(DirectoryRecords, TheHttpFormIsFoundWhereThePatternIs) {
  const QRegularExpression pattern(QStringLiteral("(\\d{1,2}) (\\w{3}) (\\d{4}) (\\d{2}):(\\d{2}):(\\d{2})"));
  const QStringList months = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  auto oracle = [&](const QString& text) -> std::optional<qint64> {
    const auto m = pattern.match(text);
    if (!m.hasMatch() || !months.contains(m.captured(2))) return std::nullopt;
    const QDate d(m.captured(3).toInt(), int(months.indexOf(m.captured(2))) + 1, m.captured(1).toInt());
    const QTime t(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    if (!d.isValid() || !t.isValid()) return std::nullopt;
    return QDateTime(d, t, QTimeZone::utc()).toMSecsSinceEpoch();
  };
  const QStringList pieces = {"1",        "03",       "123", " ",     "  ",  "Jun", "Foo", "jun", "2025",
                              "14:05:00", "99:05:00", ":",   "Tue, ", "GMT", "Jan", "31",  "x",   "_a1"};
  std::mt19937 rng(7231);
  for (int round = 0; round < 20000; ++round) {
    QString text;
    for (int i = 0, n = 1 + int(rng() % 10); i < n; ++i) text += pieces[int(rng() % pieces.size())];
    if (round % 3 == 0)
      text = "Tue, " + pieces[int(rng() % 3)] + " " + pieces[int(rng() % 3) + 5] + " 2025 14:05:00 GMT";
    const auto got = readDirectoryDate(text);
    const auto want = oracle(text);
    ASSERT_EQ(got.has_value(), want.has_value()) << text.toStdString();
    if (got) {
      EXPECT_EQ(got->toMSecsSinceEpoch(), *want) << text.toStdString();
    }
  }
}

TEST(DirectoryRecords, TextSearch) {
  const AdminUserSummary u = user(R"({"uid": "AbC123", "email": "Driller@Rig.example", "displayName": "Café Crew"})");
  const struct {
    const char* query;
    bool found;
  } cases[] = {{"driller", true}, {"  RIG.EX ", true}, {"café", true}, {"cafe", false},
               {"AbC123", true},  {"abc123", false},   {"AbC", false}, {"crew", true}};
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
  const UserFilters oneDay =
      UserFilters().copyWith({.lastSeen = LastSeenFilter::dates, .lastSeenDates = UserDateRange{day, day}});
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
  EXPECT_TRUE(chips[0].cleared.copyWith({.emails = std::vector<EmailFilter>{},
                                         .signIns = std::vector<SignInFilter>{},
                                         .lastSeen = LastSeenFilter::any,
                                         .joined = JoinedFilter::any}) == UserFilters());

  EXPECT_EQ(UserFilters().copyWith({.lastSeen = LastSeenFilter::away90}).chips().front().label, "Away 90+ days");
  EXPECT_EQ(UserFilters::datesLabel(range), QString::fromUtf8("1 Jun 2025 – 9 Jun 2025"));
  EXPECT_EQ(UserFilters::datesLabel(std::nullopt), "");
}

TEST(DirectoryFilters, FilterUsersSearchesFiltersAndSorts) {
  const QDateTime now(QDate(2025, 6, 30), QTime(12, 0));
  const std::vector<AdminUserSummary> users = {
      user(
          R"({"email": "b@x", "createdAt": "2025-01-01T00:00:00Z", "lastActive": "2025-06-20T00:00:00Z", "providers": ["password"]})"),
      user(R"({"email": "Z@x", "createdAt": "2025-03-01T00:00:00Z"})"),
      user(R"({"email": "a@x", "createdAt": "2025-02-01T00:00:00Z"})"),
      user(
          R"({"email": "c@x", "lastSignIn": "Sun, 29 Jun 2025 10:00:00 GMT", "disabled": true, "providers": ["google.com"]})"),
      user(R"({"createdAt": "2024-01-01T00:00:00Z", "lastActive": "2025-06-20T00:00:00Z"})"),
  };
  const UserFilters none;
  // Never-seen accounts last, by e-mail among themselves; equal dates by e-mail (empty first).
  EXPECT_EQ(emailsOf(filterUsers(users, none, now, "")), QStringList({"c@x", "", "b@x", "a@x", "Z@x"}));
  EXPECT_EQ(emailsOf(filterUsers(users, none, now, "", UserSort::newest)),
            QStringList({"Z@x", "a@x", "b@x", "", "c@x"}));
  EXPECT_EQ(emailsOf(filterUsers(users, none, now, "", UserSort::oldest)),
            QStringList({"", "b@x", "a@x", "Z@x", "c@x"}));
  EXPECT_EQ(emailsOf(filterUsers(users, none, now, "", UserSort::email)),
            QStringList({"", "a@x", "b@x", "c@x", "Z@x"}));
  const UserFilters activeByEmail = none.copyWith({.states = std::vector{UserStateFilter::active},
                                                   .signIns = std::vector{SignInFilter::email, SignInFilter::google}});
  EXPECT_EQ(emailsOf(filterUsers(users, activeByEmail, now, "")), QStringList({"b@x"}));
  EXPECT_EQ(emailsOf(filterUsers(users, none, now, "z@")), QStringList({"Z@x"}));
  EXPECT_EQ(users.size(), 5u);
}

TEST(DirectoryText, BlocksOfLabelledLines) {
  const AdminUserSummary bare = user(R"({"uid": "u1", "displayName": ""})");
  EXPECT_EQ(userAsText(bare),
            "Email: (none)\nUser ID: u1\nSign-in: none\nEmail confirmed: no\nJoined: never\nLast seen: never");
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

// The answer's text is read in one pass without a document; it must read every account as
// the document would, whatever shape the server's answer takes.
TEST(DirectoryAnswer, TheOnePassReadsAsTheDocumentDoes) {
  std::mt19937 rng(110);
  const char* keys[] = {"uid",       "email",          "displayName", "createdAt", "lastSignIn", "lastActive",
                        "providers", "emailConfirmed", "isAdmin",     "disabled",  "suspended",  "other"};
  auto value = [&](int depth, auto&& self) -> Json {
    switch (rng() % 9) {
      case 0: return nullptr;
      case 1: return bool(rng() % 2);
      case 2: return int(rng() % 100) - 50;
      case 3: return 2.5;
      case 4: return "Tue, 03 Jun 2025 14:05:00 GMT";
      case 5: return "2025-06-0" + std::to_string(1 + rng() % 9) + "T10:00:00Z";
      case 6: return std::string("x\"y\\z ") + char('a' + rng() % 26) + "\u00e9";
      case 7: {
        Json a = Json::array();
        for (int i = 0, n = int(rng() % 4); i < n; ++i)
          a.push_back(depth < 3 ? self(depth + 1, self) : Json("google.com"));
        return a;
      }
      default: {
        Json o = Json::object();
        if (depth < 3) o["uid"] = self(depth + 1, self);
        return o;
      }
    }
  };
  const char* shapes[] = {
      R"({"users": [{"providers": ["google.com"], "providers": "x"}]})",
      R"({"users": [{"providers": "x", "providers": ["apple.com", 3, {"a": "password"}]}]})",
      R"({"users": [{"uid": "a", "uid": 5, "email": {"email": "e"}, "displayName": ["n"]}]})",
      R"({"users": [{"isAdmin": true, "isAdmin": "true", "disabled": true, "disabled": [true]}]})",
      R"({"meta": {"users": [{"uid": "inner"}]}, "users": [{"uid": "outer", "n": {"users": []}}]})",
      R"({"users": [{"uid": "first"}], "users": null})",
      R"({"users": null, "users": [{"uid": "second"}]})",
  };
  std::vector<std::string> texts(std::begin(shapes), std::end(shapes));
  for (int round = 0; round < 300; ++round) {
    // Written by hand so that a member can come twice (a document keeps the last one).
    std::string text = "{\"before\": " + value(0, value).dump() + ", \"users\": [";
    const int n = int(rng() % 6);
    for (int i = 0; i < n; ++i) {
      text += i ? ",\n {" : "{";
      for (int k = 0, m = int(rng() % 9); k < m; ++k) {
        if (k) text += ", ";
        text += std::string("\"") + keys[rng() % 12] + "\": " + value(0, value).dump();
      }
      text += "}";
    }
    text += "]";
    if (rng() % 4 == 0) text += R"(, "users": [{"uid": "last"}])";
    text += "}";
    texts.push_back(text);
  }
  for (const std::string& text : texts) {
    const UserDirectory fromText = decodeUserDirectory(QByteArray::fromStdString(text));
    const UserDirectory fromDocument = decodeUserDirectory(*json::parse(text));
    ASSERT_EQ(fromText.error.isEmpty(), fromDocument.error.isEmpty()) << text;
    ASSERT_EQ(fromText.users.size(), fromDocument.users.size()) << text;
    for (size_t i = 0; i < fromText.users.size(); ++i) {
      const auto& a = fromText.users[i];
      const auto& b = fromDocument.users[i];
      EXPECT_EQ(a.uid(), b.uid()) << text;
      EXPECT_EQ(a.email(), b.email()) << text;
      EXPECT_EQ(a.displayName(), b.displayName()) << text;
      EXPECT_EQ(a.createdAt(), b.createdAt()) << text;
      EXPECT_EQ(a.lastSeen(), b.lastSeen()) << text;
      EXPECT_EQ(a.providers(), b.providers()) << text;
      EXPECT_EQ(a.emailConfirmed(), b.emailConfirmed()) << text;
      EXPECT_EQ(a.isAdmin(), b.isAdmin()) << text;
      EXPECT_EQ(a.disabled(), b.disabled()) << text;
      EXPECT_EQ(a.suspended(), b.suspended()) << text;
      EXPECT_EQ(a.raw(), b.raw()) << text;  // each account's own object, read when asked
    }
  }
}

// Answers the server should not send: wrong kinds, missing members, dates in other languages,
// very long names, cut texts. Each reads as accounts with defaults or fails, never crashes;
// odd search texts find what they find.
TEST(DirectoryAnswer, OddAnswersAndSearchesNeverBreakThePass) {
  std::mt19937 rng(45111);
  const std::string base =
      R"({"users": [{"uid": "u1", "email": "a@x", "displayName": "Omar", "createdAt": "2026-01-05T08:00:00Z",
      "lastSignIn": "Sun, 01 Mar 2026 13:01:00 GMT", "providers": ["password"], "emailConfirmed": true}]})";
  const std::vector<std::string> odd = {"null",
                                        "5",
                                        "\"x\"",
                                        "[]",
                                        "{}",
                                        "true",
                                        "\"Di, 03 Juni 2025 14:05:00 GMT\"",
                                        "\"" + std::string(10000, 'n') + "\"",
                                        "[1, {\"a\": []}]",
                                        "-1e308"};
  const QDateTime now(QDate(2026, 3, 1), QTime(14, 0));
  const UserFilters all = UserFilters().copyWith({.states = std::vector{UserStateFilter::active},
                                                  .lastSeen = LastSeenFilter::month,
                                                  .joined = JoinedFilter::week});
  for (int round = 0; round < 2000; ++round) {
    std::string text = base;
    const int op = int(rng() % 3);
    if (op == 0) {
      // A member's value swapped for an odd one.
      const char* keys[] = {"\"uid\": ",        "\"email\": ",     "\"displayName\": ",   "\"createdAt\": ",
                            "\"lastSignIn\": ", "\"providers\": ", "\"emailConfirmed\": "};
      const std::string key = keys[rng() % 7];
      const size_t at = text.find(key) + key.size();
      size_t end = at;
      int depth = 0;
      bool quoted = false;
      for (; end < text.size(); ++end) {
        const char c = text[end];
        if (quoted) {
          if (c == '"') quoted = false;
          continue;
        }
        if (c == '"') quoted = true;
        else if (c == '[' || c == '{') ++depth;
        else if ((c == ']' || c == '}') && depth-- == 0) break;
        else if (c == ',' && depth == 0) break;
      }
      text = text.substr(0, at) + odd[rng() % odd.size()] + text.substr(end);
    } else if (op == 1) {
      text.resize(rng() % text.size());  // cut anywhere
    } else {
      text[rng() % text.size()] = char(rng() % 256);  // one byte changed
    }
    const UserDirectory d = decodeUserDirectory(QByteArray::fromStdString(text));
    if (!d.error.isEmpty()) continue;
    for (const auto& u : d.users) (void)userAsText(u);
    (void)filterUsers(d.users, all, now, QString(1, QChar(0xD800)) + "x");
    (void)filterUsers(d.users, UserFilters(), now, QString(10000, QLatin1Char('a')), UserSort::newest);
  }
}

}  // namespace
