// The emulators the test run started are out of other users' reach: from a second OS user,
// every port they use refuses or cannot be reached, with the administrator's credential or
// with none, while the same requests from the user who started them are answered; and
// every process of theirs lives in a network of its own, so no port they open later is on
// the machine's loopback either.
#include "cloud_env.h"
#include "core/utils/json.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <unistd.h>

namespace {

QString stateDir() { return QFileInfo(QStringLiteral(KESTROVE_EMULATOR_STATE)).absolutePath(); }

Json readJson(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return Json();
  return Json::parse(f.readAll().toStdString(), nullptr, false);
}

struct Probe {
  const char* what;
  int port;
  QByteArray method;
  QString path;
  QByteArray body;  // JSON, or none
};

// What curl got for the request: the HTTP status, or 0 when no answer came (refused, reset,
// unreachable). `as` runs it as another user ("runuser -u nobody --").
int statusOf(const Probe& p, bool admin, const QStringList& as = {}) {
  QStringList args = as;
  args << "curl"
       << "-s"
       << "-o"
       << "/dev/null"
       << "-w"
       << "%{http_code}"
       << "-m"
       << "5"
       << "-X" << p.method;
  if (admin)
    args << "-H"
         << "Authorization: Bearer owner";
  if (!p.body.isEmpty())
    args << "-H"
         << "Content-Type: application/json"
         << "--data" << QString::fromUtf8(p.body);
  args << QStringLiteral("http://127.0.0.1:%1%2").arg(p.port).arg(p.path);
  QProcess curl;
  curl.start(args.first(), args.mid(1));
  if (!curl.waitForFinished(20000)) {
    curl.kill();
    curl.waitForFinished(2000);
    return -1;
  }
  return curl.readAllStandardOutput().trimmed().toInt();
}

}  // namespace

TEST(SealedBackend, ASecondUserReachesNoPortOfTheEmulators) {
  REQUIRE_EMULATORS();
  const Json state = readJson(QStringLiteral(KESTROVE_EMULATOR_STATE));
  if (!state.value("sealed", false)) GTEST_SKIP() << "this machine runs the emulators open (the start said why)";
  if (geteuid() != 0) GTEST_SKIP() << "acting as a second user needs root (runuser)";
  for (const char* tool : {"runuser", "curl"})
    if (QStandardPaths::findExecutable(tool).isEmpty() &&
        QStandardPaths::findExecutable(tool, {"/usr/sbin", "/sbin"}).isEmpty())
      GTEST_SKIP() << tool << " is not installed";
  const QStringList nobody{"runuser", "-u", "nobody", "--"};

  const EmulatorPorts& p = EmulatorPorts::get();
  const int hub = [] {
    QFile f(stateDir() + "/hub_port");
    return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed().toInt() : 0;
  }();
  ASSERT_GT(hub, 0);
  const QString project = "/projects/" + p.projectId;
  // What an intruder would ask of each: every account with its password hash, every user's
  // documents, every file, a function run, the hub that saves the data anywhere.
  const std::vector<Probe> answered{
      {"auth accounts", p.auth, "POST", "/identitytoolkit.googleapis.com/v1" + project + "/accounts:query", "{}"},
      {"auth sign-up", p.auth, "POST", "/identitytoolkit.googleapis.com/v1/accounts:signUp?key=k",
       R"({"email":"intruder@example.com","password":"secret-intruder"})"},
      {"firestore documents", p.firestore, "POST", "/v1" + project + "/databases/(default)/documents:runQuery",
       R"({"structuredQuery":{"from":[{"collectionId":"users","allDescendants":true}]}})"},
      {"storage objects", p.storage, "GET", "/v0/b/" + p.bucket + "/o", {}},
      {"function", p.functions, "POST", "/" + p.projectId + "/us-central1/echo", R"({"data":1})"},
      {"hub", hub, "GET", "/emulators", {}},
  };
  for (const Probe& probe : answered) {
    SCOPED_TRACE(probe.what);
    const int own = statusOf(probe, true);
    EXPECT_GE(own, 200);
    EXPECT_LT(own, 300);
    EXPECT_EQ(statusOf(probe, true, nobody), 0);
    EXPECT_EQ(statusOf(probe, false, nobody), 0);
  }

  // The ports the emulators keep for themselves are not on the machine's loopback at all.
  const Json config = readJson(stateDir() + "/work/firebase.json");
  ASSERT_TRUE(config.is_object());
  const Json& e = config["emulators"];
  for (const auto& [name, port] :
       {std::pair{"logging", e["logging"].value("port", 0)}, std::pair{"eventarc", e["eventarc"].value("port", 0)},
        std::pair{"tasks", e["tasks"].value("port", 0)},
        std::pair{"firestore websocket", e["firestore"].value("websocketPort", 0)}}) {
    SCOPED_TRACE(name);
    ASSERT_GT(port, 0);
    EXPECT_EQ(statusOf({name, port, "GET", "/", {}}, true), 0);
  }

  // Nor any other: every process of the run is in a network of its own.
  QFile pids(stateDir() + "/pids");
  ASSERT_TRUE(pids.open(QIODevice::ReadOnly));
  const QString ours = QFile::symLinkTarget("/proc/self/ns/net");
  int seen = 0;
  for (const QByteArray& line : pids.readAll().split('\n')) {
    if (line.trimmed().isEmpty()) continue;
    const QString theirs = QFile::symLinkTarget("/proc/" + QString::fromLatin1(line.trimmed()) + "/ns/net");
    if (theirs.isEmpty()) continue;  // ended since
    ++seen;
    EXPECT_NE(theirs, ours) << "process " << line.toStdString();
  }
  EXPECT_GT(seen, 2);
}
