#include "single_instance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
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
      QLocalSocket socket;
      socket.connectToServer(socketPath(key_));
      if (socket.waitForConnected(5000)) {
        socket.write(kRaise);
        socket.waitForBytesWritten(5000);
        socket.disconnectFromServer();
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
