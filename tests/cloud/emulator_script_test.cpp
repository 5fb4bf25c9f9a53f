// The start and stop of the emulators (scripts/cloud_emulators.sh) with a stand-in of the
// emulator program: a run whose emulators did not start fails; only a machine without
// node or Java skips, saying which; two runs on one state folder never wipe or stop each
// other's emulators; and no port the state names was ever another user's.
#include "cloud_env.h"
#include "core/cloud/cloud_start.h"
#include "core/config/app_http.h"
#include "core/utils/json.h"

#include <QCryptographicHash>
#include <QDir>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kScript = QStringLiteral(KESTROVE_SOURCE_DIR "/scripts/cloud_emulators.sh");

// Stands in for the emulators' command-line tool: "fail" exits at once; "serve" answers
// HTTP on the four ports the script's firebase.json names and says it is ready.
const char kStandIn[] = R"PY(
import http.server, json, os, sys, threading
here = os.path.dirname(os.path.abspath(__file__))
if open(os.path.join(here, "mode")).read().strip() == "fail":
    print("Error: An unexpected error has occurred.", flush=True)
    sys.exit(1)
ports = json.load(open(sys.argv[sys.argv.index("--config") + 1]))["emulators"]
class Answer(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        self.send_response(200)
        self.end_headers()
        self.wfile.write(b"ok")
    def log_message(self, *args):
        pass
for name in ("auth", "firestore", "storage", "functions"):
    server = http.server.ThreadingHTTPServer(("127.0.0.1", ports[name]["port"]), Answer)
    threading.Thread(target=server.serve_forever, daemon=True).start()
print("All emulators ready! It is now safe to connect.", flush=True)
threading.Event().wait()
)PY";

struct ScriptRun {
  int exitCode = -1;
  QString output;
};

class EmulatorScript : public ::testing::Test {
 protected:
  void SetUp() override {
    if (QStandardPaths::findExecutable("node").isEmpty()) GTEST_SKIP() << "node is not installed";
    if (QStandardPaths::findExecutable("java").isEmpty()) GTEST_SKIP() << "java is not installed";
    // The tool and the functions' dependencies as the script's cache keeps them.
    const QString tools = cache.filePath("firebase-tools-14.18.0/node_modules/.bin");
    QDir().mkpath(tools);
    writeFile(tools + "/stand_in.py", kStandIn);
    writeFile(tools + "/firebase", "#!/usr/bin/env bash\nexec python3 \"$(dirname \"$0\")/stand_in.py\" \"$@\"\n");
    QFile::setPermissions(tools + "/firebase", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    setMode("serve");
    QFile package(QStringLiteral(KESTROVE_SOURCE_DIR "/tests/cloud/emulator/functions/package.json"));
    ASSERT_TRUE(package.open(QIODevice::ReadOnly));
    const QString hash =
        QString::fromLatin1(QCryptographicHash::hash(package.readAll(), QCryptographicHash::Sha256).toHex().left(16));
    QDir().mkpath(cache.filePath("functions-" + hash + "/node_modules"));
  }
  void TearDown() override {
    if (owner.state() != QProcess::NotRunning) {
      owner.kill();
      owner.waitForFinished(5000);
    }
    script({"stop", state.path()});
  }

  static void writeFile(const QString& path, const QByteArray& text) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
  }
  void setMode(const char* mode) { writeFile(cache.filePath("firebase-tools-14.18.0/node_modules/.bin/mode"), mode); }

  QProcessEnvironment environment(const QString& path = {}) const {
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert("KESTROVE_CACHE_DIR", cache.path());
    e.insert("KESTROVE_EMULATORS_WAIT", "2");
    e.remove("CI");
    if (!path.isEmpty()) e.insert("PATH", path);
    return e;
  }
  ScriptRun script(const QStringList& args, const QString& path = {}) {
    QProcess p;
    p.setProcessEnvironment(environment(path));
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start("/bin/bash", QStringList{kScript} + args);
    ScriptRun r;
    if (!p.waitForFinished(180000)) {
      p.kill();
      p.waitForFinished(5000);
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.output = QString::fromUtf8(p.readAll());
    return r;
  }
  Json stateFile() const {
    QFile f(state.filePath("state.json"));
    if (!f.open(QIODevice::ReadOnly)) return Json();
    return Json::parse(f.readAll().toStdString(), nullptr, false);
  }
  static bool answers(int port) {
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port));
    return s.waitForConnected(2000);
  }
  // A folder of the commands the script needs, without `missing`.
  QString pathWithout(const QString& missing) {
    const QString bin = tools.filePath("bin");
    QDir().mkpath(bin);
    for (const char* name :
         {"dirname", "mkdir", "date",   "cat",     "flock", "rm",    "ps",   "seq", "sleep",     "node",
          "java",    "jar",   "javac",  "python3", "curl",  "cp",    "ln",   "mv",  "sha256sum", "cut",
          "grep",    "tail",  "setsid", "npm",     "env",   "chmod", "head", "id",  "nsenter",   "timeout"}) {
      const QString found = QStandardPaths::findExecutable(name);
      if (name != missing && !found.isEmpty()) QFile::link(found, bin + "/" + name);
    }
    return bin;
  }

  QTemporaryDir cache, state, tools;
  QProcess owner;  // the other run: the shell that started its emulators, alive while it lasts
};

}  // namespace

TEST_F(EmulatorScript, EmulatorsThatDoNotStartFailTheRunOutsideCiToo) {
  setMode("fail");
  const ScriptRun r = script({"start", state.path()});
  EXPECT_EQ(r.exitCode, 1) << r.output.toStdString();
  const Json s = stateFile();
  ASSERT_TRUE(s.is_object()) << r.output.toStdString();
  EXPECT_TRUE(s.contains("unavailable"));
  EXPECT_FALSE(s.value("skip", false));
  const EmulatorPorts ports = EmulatorPorts::read(state.filePath("state.json"));
  EXPECT_FALSE(ports.skip);
  EXPECT_FALSE(ports.unavailable.isEmpty());
  // No state at all (the start never ran) is no reason to skip either.
  EXPECT_FALSE(EmulatorPorts::read(state.filePath("none.json")).skip);
}

TEST_F(EmulatorScript, OnlyAMachineWithoutNodeOrJavaSkipsSayingWhich) {
  for (const char* missing : {"node", "java"}) {
    SCOPED_TRACE(missing);
    const ScriptRun r = script({"start", state.path()}, pathWithout(missing));
    EXPECT_EQ(r.exitCode, 0) << r.output.toStdString();
    const EmulatorPorts ports = EmulatorPorts::read(state.filePath("state.json"));
    EXPECT_TRUE(ports.skip) << r.output.toStdString();
    EXPECT_TRUE(ports.unavailable.startsWith(missing)) << ports.unavailable.toStdString();
    QDir(tools.filePath("bin")).removeRecursively();
  }
}

TEST_F(EmulatorScript, ASecondRunWaitsAndNeverWipesOrStopsTheFirst) {
  // The first run: started from a shell that lives on, as ctest does during its run.
  owner.setProcessEnvironment(environment());
  owner.setProcessChannelMode(QProcess::MergedChannels);
  owner.start("/bin/bash", {"-c", "bash \"$0\" start \"$1\" && echo STARTED; exec sleep 600", kScript, state.path()});
  QByteArray said;
  ASSERT_TRUE(spinUntil(
      [&] {
        said += owner.readAll();
        return said.contains("STARTED") || owner.state() == QProcess::NotRunning;
      },
      180));
  ASSERT_TRUE(said.contains("STARTED")) << said.toStdString();
  const Json first = stateFile();
  ASSERT_TRUE(first.contains("auth")) << first.dump();
  EXPECT_TRUE(first.value("sealed", false)) << said.toStdString();
  const int port = first["auth"].get<int>();
  EXPECT_TRUE(answers(port));

  // A second run on the same folder waits for the first, then gives up: it fails and
  // leaves the first run's state and emulators as they were.
  const ScriptRun second = script({"start", state.path()});
  EXPECT_EQ(second.exitCode, 1) << second.output.toStdString();
  EXPECT_EQ(stateFile(), first);
  EXPECT_TRUE(answers(port));
  // Its stop leaves them running too.
  const ScriptRun stopped = script({"stop", state.path()});
  EXPECT_EQ(stopped.exitCode, 0);
  EXPECT_TRUE(stopped.output.contains("left running")) << stopped.output.toStdString();
  EXPECT_TRUE(answers(port));

  // Once the first run is gone, a stop ends its emulators and its state.
  owner.kill();
  owner.waitForFinished(5000);
  EXPECT_EQ(script({"stop", state.path()}).exitCode, 0);
  EXPECT_FALSE(answers(port));
  EXPECT_FALSE(QFile::exists(state.filePath("state.json")));
}

// A machine that allows the emulators no network of their own (here a user namespace whose
// limits allow none) runs them open to every local user, and the start says so.
TEST_F(EmulatorScript, WithoutAPrivateNetworkTheyRunOpenAndTheStartSaysSo) {
  QProcess probe;
  probe.start("unshare", {"-r", "true"});
  if (!probe.waitForFinished(10000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
    GTEST_SKIP() << "this machine cannot make a user namespace to stand for one without them";
  QProcess p;
  p.setProcessEnvironment(environment());
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start("unshare", {"-r", "/bin/bash", "-c",
                      "echo 0 > /proc/sys/user/max_net_namespaces && echo 0 > /proc/sys/user/max_user_namespaces && "
                      "exec bash \"$0\" start \"$1\"",
                      kScript, state.path()});
  ASSERT_TRUE(p.waitForFinished(180000));
  const QString said = QString::fromUtf8(p.readAll());
  EXPECT_EQ(p.exitCode(), 0) << said.toStdString();
  EXPECT_TRUE(said.contains("not sealed")) << said.toStdString();
  EXPECT_TRUE(said.contains("every user of this machine can reach these emulators")) << said.toStdString();
  EXPECT_TRUE(said.contains("open to every local user")) << said.toStdString();
  const Json s = stateFile();
  ASSERT_TRUE(s.contains("auth")) << s.dump();
  EXPECT_FALSE(s.value("sealed", true));
  EXPECT_TRUE(answers(s["auth"].get<int>()));
}

// Another OS user who, while a start runs, listens on 127.0.0.1 and [::1] on every port the
// guard's command line names, and on [::1] of every port the guard listens on, holds none of
// the ports the state names: the guard held them before any file named them. The app, on the
// options it reads from that state, reaches the emulators (with the start's key) and never
// sends a byte to that user.
TEST_F(EmulatorScript, AnotherUserListeningDuringTheStartGetsNothingOfTheApps) {
  if (geteuid() != 0) GTEST_SKIP() << "acting as another user needs root (runuser)";
  if (!QFile::exists("/usr/bin/python3")) GTEST_SKIP() << "/usr/bin/python3 is missing";
  QProcess probe;
  probe.start("/usr/bin/python3", {QStringLiteral(KESTROVE_SOURCE_DIR "/scripts/loopback_guard.py"), "--probe"});
  if (!probe.waitForFinished(30000) || probe.exitCode() != 0) GTEST_SKIP() << "this machine allows no private network";
  QTemporaryDir logs;
  ::chmod(QFile::encodeName(logs.path()).constData(), 0711);
  const QString log = logs.filePath("squatter.log");
  writeFile(log, "");
  ::chmod(QFile::encodeName(log).constData(), 0666);
  QProcess squatter;
  squatter.start("runuser",
                 {"-u", "nobody", "--", "/usr/bin/python3",
                  QStringLiteral(KESTROVE_SOURCE_DIR "/tests/cloud/emulator/guard_attack.py"), "squatter", log, "120"});
  ASSERT_TRUE(squatter.waitForStarted(10000));

  const ScriptRun r = script({"start", state.path()});
  ASSERT_EQ(r.exitCode, 0) << r.output.toStdString();
  const Json s = stateFile();
  ASSERT_TRUE(s.value("sealed", false)) << s.dump();
  EXPECT_EQ(s.value("status", ""), "ready");

  qputenv("KESTROVE_LOCAL_BACKEND", state.filePath("state.json").toLocal8Bit());
  const std::optional<CloudOptions> options = CloudOptions::fromLocalBackend();
  qunsetenv("KESTROVE_LOCAL_BACKEND");
  ASSERT_TRUE(options && options->isSet() && options->emulators);
  EXPECT_EQ(options->emulators->key.size(), 64);
  CloudStart::setOptions(*options);
  for (const QUrl& origin : {options->emulators->auth, options->emulators->firestore, options->emulators->storage,
                             options->emulators->functions}) {
    SCOPED_TRACE(origin.toString().toStdString());
    AppHttpRequest get;
    get.url = origin;
    get.url.setPath("/");
    const AppHttpAnswer answer = await(AppHttp::send(get));
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body, "ok");
  }
  CloudStart::resetForTesting();
  // Its end is asked for: runuser's child would outlive a kill of runuser.
  writeFile(log + ".stop", "");
  EXPECT_TRUE(squatter.waitForFinished(30000));
  EXPECT_TRUE(squatter.readAll().contains("done"));

  QFile f(log);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QList<QByteArray> lines = f.readAll().split('\n');
  QSet<int> held;
  for (const QByteArray& line : lines) {
    EXPECT_FALSE(line.startsWith("connection")) << line.toStdString();
    if (line.startsWith("held")) held.insert(line.split(' ').value(2).toInt());
  }
  for (const char* name : {"auth", "firestore", "storage", "functions"}) EXPECT_FALSE(held.contains(s.value(name, 0)));
}
