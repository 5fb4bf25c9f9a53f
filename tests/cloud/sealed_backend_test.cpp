// The emulators the test run started are out of other users' reach: from a second OS user,
// every port they use refuses or cannot be reached, with the administrator's credential or
// with none, while the same requests from the user who started them, with the start's key,
// are answered; and every process of theirs lives in a network of its own, so no port they
// open later (the hub that saves their data among them) is on the machine's loopback
// either. The run here is root's, as in CI and containers: a closed connection, whose
// orphaned socket the kernel reports as root's, is no way in either; nor is a request
// without the key, a web page in the owner's browser, a name rebound to the loopback, or
// [::1]. The owner's key goes to curl on its standard input, never on a command line.
#include "cloud_env.h"
#include "core/utils/json.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUuid>
#include <functional>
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

// curl's configuration that sends the backend's key, for its standard input ("-K -").
QByteArray keyConfig() { return "header = \"X-Kestrove-Backend-Key: " + EmulatorPorts::get().key + "\"\n"; }

// What curl got for the request: the HTTP status, or 0 when no answer came (refused, reset,
// unreachable). `as` runs it as another user ("runuser -u nobody --"), who has no key; the
// owner's requests carry it, but to a port that is not the backend's (`keyed` false).
int statusOf(const Probe& p, bool admin, const QStringList& as = {}, bool keyed = true) {
  keyed = keyed && as.isEmpty();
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
  if (keyed)
    args << "-K"
         << "-";
  args << QStringLiteral("http://127.0.0.1:%1%2").arg(p.port).arg(p.path);
  QProcess curl;
  curl.start(args.first(), args.mid(1));
  curl.write(keyed ? keyConfig() : QByteArray());
  curl.closeWriteChannel();
  if (!curl.waitForFinished(20000)) {
    curl.kill();
    curl.waitForFinished(2000);
    return -1;
  }
  return curl.readAllStandardOutput().trimmed().toInt();
}

struct Ran {
  int exitCode = -1;
  QByteArray out;
};

// Runs a command to its end (at most a minute), its output and errors together, with `input`
// on its standard input.
Ran run(const QStringList& command, const QByteArray& input = {}) {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(command.first(), command.mid(1));
  p.write(input);
  p.closeWriteChannel();
  Ran r;
  if (!p.waitForFinished(60000)) {
    p.kill();
    p.waitForFinished(2000);
    return r;
  }
  r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.out = p.readAll();
  return r;
}

// The guard's lines about refusals in the emulators' log so far.
int refusalLines() {
  QFile f(stateDir() + "/emulators.log");
  if (!f.open(QIODevice::ReadOnly)) return -1;
  int n = 0;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith("[loopback guard] refused")) ++n;
  return n;
}

// What a second user on the machine runs: each request of a burst sent whole on a
// connection of its own, which is closed at once, all at the same time and amid a flood of
// empty connections to the same port (which keeps a guard busy, so that it asks about a
// connection only once the kernel holds no more than its orphan); or such a flood alone;
// or an attempt to listen at [::1] on a port.
const char kIntruder[] = R"PY(
import socket, sys, threading
mode = sys.argv[1]
if mode == "listen6":
    s = socket.socket(socket.AF_INET6)
    s.setsockopt(socket.IPPROTO_IPV6, socket.IPV6_V6ONLY, 1)
    try:
        s.bind(("::1", int(sys.argv[2])))
        s.listen(1)
        print("listening")
    except OSError as e:
        print("refused", e.errno)
    sys.exit(0)
port = int(sys.argv[2])
over = threading.Event()
def flood():
    while not over.is_set():
        try:
            socket.create_connection(("127.0.0.1", port)).close()
        except OSError:
            pass
flooding = [threading.Thread(target=flood) for _ in range(8)]
for t in flooding:
    t.start()
if mode == "flood":
    over.wait(float(sys.argv[3]))
else:
    # burst: PORT REQUEST... ("{i}" in a request is the number of its copy)
    def send(data):
        try:
            s = socket.create_connection(("127.0.0.1", port))
            s.sendall(data)
            s.close()
        except OSError:
            pass
    requests = [r.encode() for r in sys.argv[3:]]
    threads = [threading.Thread(target=send, args=(r.replace(b"{i}", str(i).encode()),))
               for i in range(100) for r in requests]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
over.set()
for t in flooding:
    t.join()
print("done")
)PY";

// A whole HTTP/1.1 request for the port: its line, the Host of the port, the extra
// headers, a JSON body.
std::string request(int port, const std::string& line, const std::string& body, const std::string& extra = {}) {
  return line + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n" + extra +
         "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// The test needs a sealed backend, root to act as a second user, and these tools.
bool sealedAndRoot(std::string& why) {
  const Json state = readJson(QStringLiteral(KESTROVE_EMULATOR_STATE));
  if (!state.value("sealed", false)) return why = "this machine runs the emulators open (the start said why)", false;
  if (geteuid() != 0) return why = "acting as a second user needs root (runuser)", false;
  for (const char* tool : {"runuser", "curl", "python3", "nsenter"})
    if (QStandardPaths::findExecutable(tool).isEmpty() &&
        QStandardPaths::findExecutable(tool, {"/usr/sbin", "/sbin"}).isEmpty())
      return why = std::string(tool) + " is not installed", false;
  return true;
}

const QStringList kNobody{"runuser", "-u", "nobody", "--"};

// Everything the owner can do through curl, with the administrator's credential.
struct Owner {
  const EmulatorPorts& p = EmulatorPorts::get();
  QString project = "/projects/" + EmulatorPorts::get().projectId;

  Json call(int port, const QByteArray& method, const QString& path, const QByteArray& body = {},
            const QStringList& extra = {}) const {
    QStringList args{"curl", "-s", "-m", "20", "-X", method, "-H", "Authorization: Bearer owner", "-K", "-"};
    if (!body.isEmpty())
      args << "-H"
           << "Content-Type: application/json"
           << "--data-binary" << QString::fromUtf8(body);
    for (const QString& h : extra) args << "-H" << h;
    args << QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path);
    return Json::parse(run(args, keyConfig()).out.toStdString(), nullptr, false);
  }
  // The accounts whose address holds `tag`.
  int accountsWith(const std::string& tag) const {
    const Json all = call(p.auth, "POST", "/identitytoolkit.googleapis.com/v1" + project + "/accounts:query",
                          R"({"returnUserInfo": true})");
    int n = 0;
    if (all.contains("userInfo"))
      for (const Json& u : all["userInfo"])
        if (u.value("email", "").find(tag) != std::string::npos) ++n;
    return n;
  }
  // The documents of a collection.
  int documentsIn(const std::string& collection) const {
    const Json all = call(p.firestore, "GET",
                          "/v1" + project + "/databases/(default)/documents/" + QString::fromStdString(collection));
    return all.contains("documents") ? static_cast<int>(all["documents"].size()) : 0;
  }
};

}  // namespace

TEST(SealedBackend, ASecondUserReachesNoPortOfTheEmulators) {
  REQUIRE_EMULATORS();
  if (std::string why; !sealedAndRoot(why)) GTEST_SKIP() << why;
  const QStringList nobody = kNobody;

  const EmulatorPorts& p = EmulatorPorts::get();
  ASSERT_EQ(p.key.size(), 64);
  const QString project = "/projects/" + p.projectId;
  // What an intruder would ask of each: every account with its password hash, every user's
  // documents, every file, a function run.
  const std::vector<Probe> answered{
      {"auth accounts", p.auth, "POST", "/identitytoolkit.googleapis.com/v1" + project + "/accounts:query", "{}"},
      {"auth sign-up", p.auth, "POST", "/identitytoolkit.googleapis.com/v1/accounts:signUp?key=k",
       QByteArray::fromStdString(R"({"email":")" + CloudTestEnv::uniqueEmail().toStdString() +
                                 R"(","password":"secret-intruder"})")},
      {"firestore documents", p.firestore, "POST", "/v1" + project + "/databases/(default)/documents:runQuery",
       R"({"structuredQuery":{"from":[{"collectionId":"users","allDescendants":true}]}})"},
      {"storage objects", p.storage, "GET", "/v0/b/" + p.bucket + "/o", {}},
      {"function", p.functions, "POST", "/" + p.projectId + "/us-central1/echo", R"({"data":1})"},
  };
  for (const Probe& probe : answered) {
    SCOPED_TRACE(probe.what);
    const int own = statusOf(probe, true);
    EXPECT_GE(own, 200);
    EXPECT_LT(own, 300);
    EXPECT_EQ(statusOf(probe, true, nobody), 0);
    EXPECT_EQ(statusOf(probe, false, nobody), 0);
  }

  // The ports the emulators keep for themselves are not on the machine's loopback at all: the
  // hub, which would save their data into any folder, among them.
  const Json config = readJson(stateDir() + "/work/firebase.json");
  ASSERT_TRUE(config.is_object());
  const Json& e = config["emulators"];
  for (const auto& [name, port] :
       {std::pair{"hub", e["hub"].value("port", 0)}, std::pair{"logging", e["logging"].value("port", 0)},
        std::pair{"eventarc", e["eventarc"].value("port", 0)}, std::pair{"tasks", e["tasks"].value("port", 0)},
        std::pair{"firestore websocket", e["firestore"].value("websocketPort", 0)}}) {
    SCOPED_TRACE(name);
    ASSERT_GT(port, 0);
    EXPECT_EQ(statusOf({name, port, "GET", "/", {}}, true, {}, false), 0);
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

// A connection that sends a whole request and closes at once leaves an orphaned socket
// that the kernel reports as root's, as the owner is here: still nothing of a burst of
// them reaches an emulator. No account is made, no document written, and the refusals take
// a line or two of the log, not one each.
TEST(SealedBackend, ABurstOfRequestsThatCloseAtOnceReachesNothing) {
  REQUIRE_EMULATORS();
  if (std::string why; !sealedAndRoot(why)) GTEST_SKIP() << why;
  const Owner owner;
  const EmulatorPorts& p = owner.p;
  const std::string tag = "burst" + QUuid::createUuid().toString(QUuid::Id128).left(10).toStdString();
  const int linesBefore = refusalLines();
  struct Burst {
    int port;
    std::vector<std::string> requests;
  };
  const std::string documents = "/v1" + owner.project.toStdString() + "/databases/(default)/documents/" + tag;
  for (const Burst& b : {
           Burst{p.auth,
                 {request(p.auth, "POST /identitytoolkit.googleapis.com/v1/accounts:signUp?key=k",
                          R"({"email":")" + tag + R"(-{i}@example.com","password":"secret-intruder"})"),
                  request(p.auth, "POST /identitytoolkit.googleapis.com/v1" + owner.project.toStdString() + "/accounts",
                          R"({"email":")" + tag + R"(-admin{i}@example.com","password":"secret-intruder"})",
                          "Authorization: Bearer owner\r\n")}},
           Burst{p.firestore,
                 {request(p.firestore, "POST " + documents + "?documentId=d{i}",
                          R"({"fields":{"planted":{"booleanValue":true}}})", "Authorization: Bearer owner\r\n")}},
       }) {
    QStringList command = kNobody;
    command << "python3"
            << "-c" << kIntruder << "burst" << QString::number(b.port);
    for (const std::string& r : b.requests) command << QString::fromStdString(r);
    const Ran burst = run(command);
    ASSERT_TRUE(burst.out.contains("done")) << burst.out.toStdString();
  }
  // The owner's own requests after the burst are answered: whatever of it had got in would
  // be done by then.
  ASSERT_TRUE(
      owner
          .call(p.auth, "POST", "/identitytoolkit.googleapis.com/v1/accounts:signUp?key=k",
                QByteArray::fromStdString(R"({"email":")" + tag + R"(-owner@example.com","password":"pw-owner-1"})"))
          .contains("localId"));
  EXPECT_EQ(owner.accountsWith(tag), 1);
  EXPECT_EQ(owner.documentsIn(tag), 0);
  EXPECT_LE(refusalLines() - linesBefore, 3);
}

// A page in the owner's own browser that finds a port, or a name of its site rebound to
// 127.0.0.1, is the owner as far as the kernel can tell: it has no key, and even a request
// that had one is refused before an emulator sees it when it carries an Origin, or a Host
// that is not the port's. The functions' own origin may post to them (the reset page's
// form); to no other port. The reset page alone opens without the header, with the page key
// its mailed link carries, and that key opens nothing else.
TEST(SealedBackend, AWebPageOrAForeignHostIsRefusedBeforeAnEmulator) {
  REQUIRE_EMULATORS();
  if (std::string why; !sealedAndRoot(why)) GTEST_SKIP() << why;
  const Owner owner;
  const EmulatorPorts& p = owner.p;
  const std::string tag = "page" + QUuid::createUuid().toString(QUuid::Id128).left(10).toStdString();
  const QString signUp = "/identitytoolkit.googleapis.com/v1/accounts:signUp?key=k";
  const QString own = QStringLiteral("http://127.0.0.1:%1").arg(p.functions);
  struct Case {
    const char* what;
    int port;
    QString path;
    QStringList headers;
    int status;
    bool keyed = true;  // sends the backend's key
  };
  const QString echo = "/" + p.projectId + "/us-central1/echo";
  QFile pageKeyFile(stateDir() + "/page_key");
  ASSERT_TRUE(pageKeyFile.open(QIODevice::ReadOnly));
  const QString pageKey = QString::fromLatin1(pageKeyFile.readAll().trimmed());
  const QString page = "/" + p.projectId + "/us-central1/resetPasswordPage?oobCode=none&k=";
  const Case cases[] = {
      {"no key", p.auth, signUp, {}, 403, false},
      {"a wrong key", p.auth, signUp, {"X-Kestrove-Backend-Key: " + QString(64, 'a')}, 403, false},
      {"two keys", p.auth, signUp, {"X-Kestrove-Backend-Key: " + QString(64, 'a')}, 403},
      {"the page key as the key", p.auth, signUp, {"X-Kestrove-Backend-Key: " + pageKey}, 403, false},
      {"the page key on another path", p.functions, echo + "?k=" + pageKey, {}, 403, false},
      {"the page key on another port", p.auth, signUp + "&k=" + pageKey, {}, 403, false},
      {"the reset page without its key", p.functions, page, {}, 403, false},
      {"the reset page with a wrong key", p.functions, page + QString(64, 'a'), {}, 403, false},
      // The page itself answers (the code is no reset code): the guard let it through.
      {"the reset page from its link", p.functions, page + pageKey, {"Sec-Fetch-Site: none"}, 400, false},
      {"a page of another site", p.auth, signUp, {"Origin: https://evil.example"}, 403},
      {"a page of a file", p.auth, signUp, {"Origin: null"}, 403},
      {"a page of another port", p.auth, signUp, {"Origin: http://127.0.0.1:" + QString::number(p.storage)}, 403},
      {"the functions' origin on another port", p.auth, signUp, {"Origin: " + own}, 403},
      {"a rebound name", p.auth, signUp, {QStringLiteral("Host: evil.example:%1").arg(p.auth)}, 403},
      {"localhost", p.auth, signUp, {QStringLiteral("Host: localhost:%1").arg(p.auth)}, 403},
      {"another port", p.auth, signUp, {QStringLiteral("Host: 127.0.0.1:%1").arg(p.functions)}, 403},
      {"a fetch of another site", p.auth, signUp, {"Sec-Fetch-Site: cross-site"}, 403},
      {"the owner's app", p.auth, signUp, {}, 200},
      {"the functions' own page", p.functions, echo, {"Origin: " + own, "Sec-Fetch-Site: same-origin"}, 200},
      {"another page on the functions", p.functions, echo, {"Origin: https://evil.example"}, 403},
  };
  int made = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QStringList args{"curl",         "-s", "-o", "/dev/null", "-w", "%{http_code}",
                     "-m",           "20", "-X", "POST",      "-H", "Content-Type: application/json",
                     "--data-binary"};
    args << (c.port == p.auth ? QString::fromStdString(R"({"email":")" + tag + "-" + std::to_string(made) +
                                                       R"(@example.com","password":"pw-page-1"})")
                              : QStringLiteral(R"({"data":1})"));
    for (const QString& h : c.headers) args << "-H" << h;
    if (c.keyed)
      args << "-K"
           << "-";
    args << QStringLiteral("http://127.0.0.1:%1%2").arg(c.port).arg(c.path);
    EXPECT_EQ(run(args, c.keyed ? keyConfig() : QByteArray()).out.trimmed().toInt(), c.status);
    if (c.status == 200 && c.port == p.auth) ++made;
  }
  // Only the owner's own sign-up made an account.
  EXPECT_EQ(owner.accountsWith(tag), made);
}

// Nothing listens at [::1] on the ports the app uses but the guard, which answers nothing,
// and no other user can listen there: a link that names [::1] leads nowhere else.
TEST(SealedBackend, IPv6LoopbackOnTheRelayedPortsIsHeld) {
  REQUIRE_EMULATORS();
  if (std::string why; !sealedAndRoot(why)) GTEST_SKIP() << why;
  const EmulatorPorts& p = EmulatorPorts::get();
  if (run({"python3", "-c", "import socket; socket.socket(socket.AF_INET6).bind(('::1', 0))"}).exitCode != 0)
    GTEST_SKIP() << "this machine has no IPv6 loopback: nothing can listen there";
  for (const int port : {p.auth, p.firestore, p.storage, p.functions}) {
    SCOPED_TRACE(port);
    QStringList listen = kNobody;
    listen << "python3"
           << "-c" << kIntruder << "listen6" << QString::number(port);
    EXPECT_TRUE(run(listen).out.startsWith("refused")) << port;
    EXPECT_EQ(run({"curl", "-s", "-o", "/dev/null", "-w", "%{http_code}", "-m", "5", "-g",
                   QStringLiteral("http://[::1]:%1/").arg(port)})
                  .out.trimmed()
                  .toInt(),
              0);
  }
}

// A reset mail's link is made on the functions' own address whatever Host its request
// named: asked from inside the emulators' network, where no guard checks the Host, with
// [::1] and another port, the mail still points at 127.0.0.1 and the functions' port. It
// opens from a browser, which sends no key of the app's: the link carries the page's key.
TEST(SealedBackend, TheResetMailLinksToTheFunctionsOwnOrigin) {
  REQUIRE_EMULATORS();
  if (std::string why; !sealedAndRoot(why)) GTEST_SKIP() << why;
  const Owner owner;
  const EmulatorPorts& p = owner.p;
  const std::string email =
      "reset" + QUuid::createUuid().toString(QUuid::Id128).left(10).toLower().toStdString() + "@example.com";
  ASSERT_TRUE(owner
                  .call(p.auth, "POST", "/identitytoolkit.googleapis.com/v1/accounts:signUp?key=k",
                        QByteArray::fromStdString(R"({"email":")" + email + R"(","password":"pw-reset-1"})"))
                  .contains("localId"));
  // A process of the emulators', in their network.
  QFile pids(stateDir() + "/pids");
  ASSERT_TRUE(pids.open(QIODevice::ReadOnly));
  const QString ours = QFile::symLinkTarget("/proc/self/ns/net");
  QString inside;
  for (const QByteArray& line : pids.readAll().split('\n')) {
    const QString pid = QString::fromLatin1(line.trimmed());
    if (!pid.isEmpty() && !QFile::symLinkTarget("/proc/" + pid + "/ns/net").isEmpty() &&
        QFile::symLinkTarget("/proc/" + pid + "/ns/net") != ours) {
      inside = pid;
      break;
    }
  }
  ASSERT_FALSE(inside.isEmpty());
  for (const QString& host : {QStringLiteral("[::1]:%1").arg(p.functions), QStringLiteral("127.0.0.1:%1").arg(p.auth),
                              QStringLiteral("localhost:%1").arg(p.functions + 1)}) {
    SCOPED_TRACE(host.toStdString());
    const Ran asked =
        run({"nsenter", "--net=/proc/" + inside + "/ns/net", "curl", "-s", "-m", "20", "-X", "POST", "-H",
             "Content-Type: application/json", "-H", "Host: " + host, "--data-binary",
             QString::fromStdString(R"({"kind":"reset","lang":"en","email":")" + email + R"("})"),
             QStringLiteral("http://127.0.0.1:%1/%2/us-central1/sendAccountEmail").arg(p.functions).arg(p.projectId)});
    EXPECT_TRUE(asked.out.contains("sent")) << asked.out.toStdString();
  }
  // A reset is answered at a set time after it was asked, which on a loaded machine can come
  // before its mail is written.
  QStringList texts;
  spinUntil(
      [&] {
        texts.clear();
        for (const QFileInfo& f : QDir(stateDir() + "/mail").entryInfoList({"*.txt"}, QDir::Files)) {
          QFile mail(f.filePath());
          if (!mail.open(QIODevice::ReadOnly)) continue;
          const QString text = QString::fromUtf8(mail.readAll());
          if (text.startsWith(QString::fromStdString("To: " + email))) texts << text;
        }
        return texts.size() >= 3;
      },
      20);
  int mails = 0;
  for (const QString& text : texts) {
    ++mails;
    const QString link = text.section("Open this link: ", 1).trimmed();
    EXPECT_TRUE(link.startsWith(QStringLiteral("http://127.0.0.1:%1/").arg(p.functions))) << link.toStdString();
    const Ran opened = run({"curl", "-s", "-m", "20", "-H", "Sec-Fetch-Site: none", link});
    EXPECT_TRUE(opened.out.contains("Choose a new password")) << opened.out.toStdString();
  }
  EXPECT_EQ(mails, 3);
}

// A flood of connections from another user is refused in the accepting thread and logged
// in summary: the owner's requests meanwhile are all answered, and the log gains a line or
// two, not one a connection.
TEST(SealedBackend, AFloodOfRefusalsIsLoggedInSummaryAndTheOwnerIsAnswered) {
  REQUIRE_EMULATORS();
  if (std::string why; !sealedAndRoot(why)) GTEST_SKIP() << why;
  const EmulatorPorts& p = EmulatorPorts::get();
  const int linesBefore = refusalLines();
  QProcess flood;
  QStringList command = kNobody;
  command << "python3"
          << "-c" << kIntruder << "flood" << QString::number(p.firestore) << "3";
  flood.start(command.first(), command.mid(1));
  ASSERT_TRUE(flood.waitForStarted(10000));
  int answered = 0;
  for (int i = 0; i < 20; ++i) {
    const Ran r =
        run({"curl", "-s", "-o", "/dev/null", "-w", "%{http_code}", "-m", "20", "-H", "Authorization: Bearer owner",
             "-K", "-", QStringLiteral("http://127.0.0.1:%1/").arg(p.firestore)},
            keyConfig());
    if (r.out.trimmed().toInt() == 200) ++answered;
  }
  ASSERT_TRUE(flood.waitForFinished(60000));
  EXPECT_EQ(answered, 20);
  EXPECT_TRUE(flood.readAll().contains("done"));
  EXPECT_LE(refusalLines() - linesBefore, 3);
}
