#include "single_instance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>
#include <algorithm>
#include <unistd.h>

namespace {
QString runtimeDir() {
  QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (dir.isEmpty()) dir = QDir::tempPath();
  return dir;
}
constexpr const char* kRaise = "raise\n";
// Beside the lock in the user's runtime folder, so the socket is the user's own.
QString socketPath(const QString& key) { return QDir(runtimeDir()).filePath(key + ".socket"); }
}  // namespace

struct SingleInstance::Impl {
  std::unique_ptr<QLockFile> lock;
  std::unique_ptr<QLocalServer> server;
};

QString SingleInstance::defaultKey() { return QStringLiteral("KestroveOneInstance-%1").arg(getuid()); }

SingleInstance::SingleInstance(QString key, QObject* parent) : QObject(parent), key_(std::move(key)), impl_(new Impl) {}
SingleInstance::~SingleInstance() = default;

SingleInstance::Result SingleInstance::acquire() {
  const QString dir = runtimeDir();
  QDir().mkpath(dir);
  impl_->lock = std::make_unique<QLockFile>(QDir(dir).filePath(key_ + ".lock"));
  impl_->lock->setStaleLockTime(0);  // a lock left by a crashed copy is detected by its dead process id
  if (!impl_->lock->tryLock(0)) {
    if (impl_->lock->error() == QLockFile::LockFailedError) {
      // The first copy takes the lock a moment before it listens: a copy started in that
      // moment finds no socket yet and knocks again until it answers (or 5 s have passed).
      QDeadlineTimer until(5000);
      QLocalSocket socket;
      for (;;) {
        socket.connectToServer(socketPath(key_));
        if (socket.waitForConnected(int(std::max<qint64>(1, until.remainingTime())))) {
          socket.write(kRaise);
          socket.waitForBytesWritten(5000);
          socket.disconnectFromServer();
          break;
        }
        if (until.hasExpired()) break;
        QThread::msleep(25);
      }
      return Result::AlreadyRunning;
    }
    // The lock cannot be made for another reason: go on as the only copy.
    return Result::First;
  }
  impl_->server = std::make_unique<QLocalServer>();
  impl_->server->setSocketOptions(QLocalServer::UserAccessOption);
  const QString path = socketPath(key_);
  QLocalServer::removeServer(path);  // a socket file left by a crashed copy
  if (!impl_->server->listen(path)) return Result::First;
  answerRaiseRequests(impl_->server.get());
  return Result::First;
}
