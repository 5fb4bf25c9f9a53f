// The staff console's user directory over a generated directory of 50,000 accounts: the
// search, filter and sort pass a keystroke runs, decoding the server's answer (about 20 MB of
// JSON) into records beside `jq -c` reading the same file, and the text of 10,000 accounts.
// Release build: ./admin_users_bench (the jq row says so when jq is missing).

#include "core/utils/json.h"
#include "features/admin/users/admin_user_summary.h"
#include "features/admin/users/user_filters.h"
#include "features/admin/users/user_text.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QTimeZone>
#include <random>

namespace {

const QDateTime kNow(QDate(2025, 6, 30), QTime(12, 0), QTimeZone::utc());

// Accounts shaped as "adminListUsers" sends them: HTTP dates for sign-ins, ISO for activity.
const QByteArray& directoryBody() {
  static const QByteArray body = [] {
    std::mt19937 rng(45);
    const char* providers[] = {"google.com", "apple.com", "password"};
    const char* days[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    Json users = Json::array();
    for (int i = 0; i < 50000; ++i) {
      Json u = Json::object();
      u["uid"] = "uid" + std::to_string(rng()) + std::to_string(i);
      u["email"] = "crew" + std::to_string(i) + "@rig" + std::to_string(i % 97) + ".example";
      if (i % 3)
        u["displayName"] = "Driller " + std::to_string(i) + " of the night tour on rig " + std::to_string(i % 41);
      const QDateTime created = kNow.addSecs(-qint64(rng() % (3 * 365 * 86400)));
      u["createdAt"] = created.toString(Qt::ISODateWithMs).toStdString();
      const QDateTime signIn = kNow.addSecs(-qint64(rng() % (200 * 86400)));
      char http[64];
      std::snprintf(http, sizeof http, "%s, %02d %s %04d %02d:%02d:%02d GMT", days[rng() % 7], signIn.date().day(),
                    months[signIn.date().month() - 1], signIn.date().year(), signIn.time().hour(),
                    signIn.time().minute(), signIn.time().second());
      if (i % 11) u["lastSignIn"] = http;
      if (i % 2)
        u["lastActive"] = kNow.addSecs(-qint64(rng() % (90 * 86400))).toString(Qt::ISODateWithMs).toStdString();
      Json p = Json::array();
      p.push_back(providers[i % 3]);
      if (i % 5 == 0) p.push_back(providers[(i + 1) % 3]);
      u["providers"] = p;
      u["emailConfirmed"] = i % 4 != 0;
      u["isAdmin"] = i % 1000 == 0;
      u["disabled"] = i % 50 == 0;
      u["suspended"] = i % 70 == 0;
      u["aiRequests30d"] = int(rng() % 5000);
      u["appVersion"] = "1.0." + std::to_string(i % 13) + "+" + std::to_string(i % 20);
      u["platform"] = (i % 2) ? "windows" : "android";
      u["country"] = (i % 3) ? "SA" : "NO";
      u["notes"] = "Joined from the rig's shared tablet during the crew change at the yard";
      users.push_back(std::move(u));
    }
    Json answer = Json::object();
    answer["users"] = std::move(users);
    return QByteArray::fromStdString(answer.dump());
  }();
  return body;
}

const std::vector<AdminUserSummary>& directory() {
  static const std::vector<AdminUserSummary> users = decodeUserDirectory(directoryBody()).users;
  return users;
}

void BM_DecodeDirectory(benchmark::State& state) {
  const QByteArray& body = directoryBody();
  for (auto _ : state) {
    UserDirectory d = decodeUserDirectory(body);
    benchmark::DoNotOptimize(d.users.data());
  }
  state.counters["MB"] = double(body.size()) / 1e6;
  state.counters["accounts"] = double(directory().size());
}
BENCHMARK(BM_DecodeDirectory)->Unit(benchmark::kMillisecond)->Iterations(5);

// The peer: jq reading the same answer and writing it compactly (to /dev/null), a process each
// round, timed from start to exit.
void BM_DecodeDirectory_JqPeer(benchmark::State& state) {
  const QString jq = QStandardPaths::findExecutable(QStringLiteral("jq"));
  if (jq.isEmpty()) {
    state.SkipWithError("jq is not installed (apt-get install jq)");
    return;
  }
  QTemporaryFile file;
  file.open();
  file.write(directoryBody());
  file.flush();
  for (auto _ : state) {
    QElapsedTimer t;
    t.start();
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(jq, {QStringLiteral("-c"), QStringLiteral("."), file.fileName()});
    p.waitForFinished(-1);
    state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
  }
}
BENCHMARK(BM_DecodeDirectory_JqPeer)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

// A keystroke in the Users tab: the query, three filter kinds and the last-seen order.
void BM_FilterUsers(benchmark::State& state) {
  const auto& users = directory();
  const UserFilters filters = UserFilters().copyWith({.states = std::vector{UserStateFilter::active},
                                                      .signIns = std::vector{SignInFilter::google, SignInFilter::email},
                                                      .lastSeen = LastSeenFilter::quarter});
  size_t kept = 0;
  for (auto _ : state) {
    const auto out = filterUsers(users, filters, kNow, QStringLiteral("rig1"), UserSort::lastSeen);
    kept = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["kept"] = double(kept);
}
BENCHMARK(BM_FilterUsers)->Unit(benchmark::kMillisecond);

void BM_UsersAsText(benchmark::State& state) {
  const std::vector<AdminUserSummary> some(directory().begin(), directory().begin() + 10000);
  for (auto _ : state) {
    const QString text = usersAsText(some);
    benchmark::DoNotOptimize(text.constData());
  }
}
BENCHMARK(BM_UsersAsText)->Unit(benchmark::kMillisecond);

}  // namespace
