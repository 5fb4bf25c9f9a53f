// The loopback guard (scripts/loopback_guard.py) on its own, before a stand-in of the
// emulators that notes every request it gets: another OS user who sends whole requests from
// the source ports the owner's next connections will take, and resets them at once, lands
// nothing, whether the owner is root or an ordinary user (whose guard runs in a user
// namespace of its own); a port asked for that is taken ends the guard before it names
// anything; and idle connections cost the guard a bounded number of threads and are closed.
// The other users are made with runuser and setpriv, which needs root, as CI has.
#include "cloud_env.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <algorithm>
#include <iostream>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const QString kGuard = QStringLiteral(KESTROVE_SOURCE_DIR "/scripts/loopback_guard.py");
const QString kParts = QStringLiteral(KESTROVE_SOURCE_DIR "/tests/cloud/emulator/guard_attack.py");
// The machine's own python, which every user may run (a user's own may live in a home that
// others cannot enter).
const QString kPython = QStringLiteral("/usr/bin/python3");
constexpr uid_t kOrdinaryUid = 4242;  // a user of no account: owns nothing on the machine

// Why this machine cannot run these tests, or "" when it can.
QString cannotAct() {
  if (geteuid() != 0) return QStringLiteral("acting as other users needs root (runuser, setpriv)");
  for (const char* tool : {"runuser", "setpriv", "unshare"})
    if (QStandardPaths::findExecutable(tool).isEmpty() &&
        QStandardPaths::findExecutable(tool, {"/usr/sbin", "/sbin"}).isEmpty())
      return QString::fromLatin1(tool) + QStringLiteral(" is not installed");
  if (!QFile::exists(kPython)) return kPython + QStringLiteral(" is missing");
  QProcess probe;
  probe.start(kPython, {kGuard, "--probe"});
  if (!probe.waitForFinished(30000) || probe.exitCode() != 0)
    return QStringLiteral("this machine allows no private network: ") + QString::fromUtf8(probe.readAll()).trimmed();
  return {};
}

// The command that runs as `uid`: root as it is, another user through setpriv.
QStringList as(uid_t uid, const QStringList& command) {
  if (uid == 0) return command;
  return QStringList{"setpriv", QStringLiteral("--reuid=%1").arg(uid), QStringLiteral("--regid=%1").arg(uid),
                     "--clear-groups", "--"} +
         command;
}
const QStringList kNobody{"runuser", "-u", "nobody", "--"};

QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A guard of `uid`'s on a state folder of that user's alone, before the stand-in.
struct Guard {
  uid_t uid;
  QTemporaryDir dir;
  QString state;
  QProcess process;
  int port = 0;

  explicit Guard(uid_t owner, const QStringList& options = {}) : uid(owner) {
    state = dir.filePath("state");
    QDir().mkpath(state);
    ::chmod(QFile::encodeName(dir.path()).constData(), 0711);
    ::chown(QFile::encodeName(state).constData(), uid, uid);
    ::chmod(QFile::encodeName(state).constData(), 0700);
    process.setProcessChannelMode(QProcess::MergedChannels);
    const QStringList command = as(uid, QStringList{kPython, kGuard, "--state", state} + options +
                                            QStringList{"--", kPython, kParts, "stand-in", state});
    process.start(command.first(), command.mid(1));
  }
  ~Guard() {
    if (process.state() != QProcess::NotRunning) {
      process.terminate();
      if (!process.waitForFinished(10000)) process.kill();
      process.waitForFinished(5000);
    }
  }
  QByteArray said;  // what the guard and the stand-in printed so far
  // Waits until the stand-in serves behind the guard; the port the guard holds.
  bool serving(const char* name = "api") {
    const bool up = spinUntil(
        [&] {
          said += process.readAll();
          return process.state() == QProcess::NotRunning || said.contains("serving");
        },
        30);
    const Json ports = Json::parse(readAll(state + "/ports.json").toStdString(), nullptr, false);
    port = ports.is_object() ? ports.value(name, 0) : 0;
    return up && process.state() == QProcess::Running && port > 0;
  }
  QList<QByteArray> seen() const { return readAll(state + "/seen").split('\n'); }
  int threads() const {
    for (const QByteArray& line : readAll(QStringLiteral("/proc/%1/status").arg(process.processId())).split('\n'))
      if (line.startsWith("Threads:")) return line.mid(8).trimmed().toInt();
    return -1;
  }
};

class LoopbackGuard : public ::testing::TestWithParam<uid_t> {
 protected:
  void SetUp() override {
    if (const QString why = cannotAct(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
  }
};

}  // namespace

// The owner connects every 10 ms for 20 s; another user meanwhile watches the machine's TCP
// table (which every user may read), and before each of the owner's next connections sends
// whole requests (without a key, and with a made-up one) from the source ports it is about
// to take, resets them at once, and floods the port so that the guard comes to them late.
// None of those requests reaches the stand-in, and every one of the owner's is answered.
TEST_P(LoopbackGuard, RequestsResetOntoTheOwnersSourcePortsReachNothing) {
  Guard guard(GetParam(), {"--expose", "api"});
  ASSERT_TRUE(guard.serving()) << guard.said.toStdString();
  QProcess owner, intruder;
  const QStringList ownerCommand =
      as(GetParam(), {kPython, kParts, "owner", guard.state, QString::number(guard.port), "20"});
  const QStringList intruderCommand =
      kNobody +
      QStringList{kPython, kParts, "intruder", QString::number(guard.port), QString::number(GetParam()), "20"};
  intruder.setProcessChannelMode(QProcess::MergedChannels);
  owner.setProcessChannelMode(QProcess::MergedChannels);
  intruder.start(intruderCommand.first(), intruderCommand.mid(1));
  owner.start(ownerCommand.first(), ownerCommand.mid(1));
  ASSERT_TRUE(owner.waitForFinished(120000));
  ASSERT_TRUE(intruder.waitForFinished(120000));
  const QByteArray said = owner.readAll(), planted = intruder.readAll();
  const QList<QByteArray> counts = said.trimmed().split(' ');
  ASSERT_EQ(counts.size(), 4) << said.toStdString();
  const int sent = counts[1].toInt(), answered = counts[3].toInt();
  ASSERT_TRUE(planted.startsWith("planted ")) << planted.toStdString();
  std::cout << "owner: " << said.trimmed().toStdString() << "; intruder: " << planted.trimmed().toStdString() << "\n";
  EXPECT_GT(sent, 200);
  EXPECT_GT(planted.mid(8).trimmed().toInt(), 200);
  EXPECT_EQ(answered, sent);

  int owners = 0;
  for (const QByteArray& line : guard.seen()) {
    if (line.isEmpty()) continue;
    EXPECT_TRUE(line.startsWith("GET /owner/")) << line.toStdString();
    // The key is the guard's to check: it is taken off before a request goes on.
    EXPECT_TRUE(line.endsWith(" key=None")) << line.toStdString();
    ++owners;
  }
  EXPECT_EQ(owners, answered);
}

INSTANTIATE_TEST_SUITE_P(Owners, LoopbackGuard, ::testing::Values(uid_t{0}, kOrdinaryUid),
                         [](const ::testing::TestParamInfo<uid_t>& i) {
                           return std::string(i.param == 0 ? "Root" : "OrdinaryUser");
                         });

// A port asked for that another user holds ends the guard with status 3 before it writes a
// key or names a port: nothing of this start points at the other user's socket.
TEST(LoopbackGuardPorts, APortAskedForThatIsTakenIsNamedNowhere) {
  if (const QString why = cannotAct(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
  QTcpServer free;
  ASSERT_TRUE(free.listen(QHostAddress::LocalHost));
  const int port = free.serverPort();
  free.close();
  QProcess squatter;
  const QStringList hold =
      kNobody + QStringList{kPython, "-c",
                            "import socket, sys, time\ns = socket.socket()\ns.bind(('127.0.0.1', int(sys.argv[1])))\n"
                            "s.listen(1)\nprint('held', flush=True)\nsys.stdin.read()",
                            QString::number(port)};
  squatter.start(hold.first(), hold.mid(1));
  ASSERT_TRUE(squatter.waitForReadyRead(10000));
  ASSERT_TRUE(squatter.readAll().contains("held"));
  Guard guard(0, {"--expose", QStringLiteral("api,taken=%1").arg(port)});
  ASSERT_TRUE(guard.process.waitForFinished(30000));
  EXPECT_EQ(guard.process.exitCode(), 3);
  EXPECT_TRUE(guard.process.readAll().contains(QStringLiteral("the port %1 is taken").arg(port).toUtf8()));
  for (const char* file : {"ports.json", "key", "page_key"}) EXPECT_FALSE(QFile::exists(guard.state + "/" + file));
  // Its end is its input's (runuser's child would outlive a kill of runuser).
  squatter.closeWriteChannel();
  EXPECT_TRUE(squatter.waitForFinished(10000));
}

// Connections that send no request head are closed once the limit passes, and while they
// are open the guard runs a bounded number of threads, not one for each; the owner's request
// after them is answered.
TEST(LoopbackGuardPorts, IdleConnectionsAreBoundedAndClosed) {
  if (const QString why = cannotAct(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
  Guard guard(0, {"--expose", "api", "--head-seconds", "1"});
  ASSERT_TRUE(guard.serving()) << guard.said.toStdString();
  const int before = guard.threads();
  std::vector<std::unique_ptr<QTcpSocket>> idle;
  for (int i = 0; i < 300; ++i) {
    idle.push_back(std::make_unique<QTcpSocket>());
    idle.back()->connectToHost(QHostAddress::LocalHost, static_cast<quint16>(guard.port));
  }
  ASSERT_TRUE(spinUntil(
      [&] {
        for (const auto& s : idle)
          if (s->state() == QAbstractSocket::ConnectingState || s->state() == QAbstractSocket::HostLookupState)
            return false;
        return true;
      },
      30));
  int peak = 0;
  // Every idle connection ends: refused past the bound at once, the others at the limit.
  ASSERT_TRUE(spinUntil(
      [&] {
        peak = std::max(peak, guard.threads());
        for (const auto& s : idle)
          if (s->state() == QAbstractSocket::ConnectedState) return false;
        return true;
      },
      30));
  EXPECT_LE(peak - before, 128 + 8) << "threads before " << before << ", at the peak " << peak;
  const QByteArray key = readAll(guard.state + "/key").trimmed();
  QTcpSocket owner;
  owner.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(guard.port));
  ASSERT_TRUE(owner.waitForConnected(10000));
  owner.write("GET /owner/after HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(guard.port) +
              "\r\nX-Kestrove-Backend-Key: " + key + "\r\nConnection: close\r\n\r\n");
  QByteArray answer;
  ASSERT_TRUE(spinUntil(
      [&] {
        answer += owner.readAll();
        return owner.state() == QAbstractSocket::UnconnectedState;
      },
      30));
  answer += owner.readAll();
  EXPECT_TRUE(answer.startsWith("HTTP/1.0 200")) << answer.toStdString();
}
