#include "single_instance.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <windows.h>

// Windows: the named mutex in the logon's local namespace decides; the raise
// request travels over a local socket, as on the other systems.
struct SingleInstance::Impl {
  HANDLE mutex = nullptr;
  std::unique_ptr<QLocalServer> server;
};

QString SingleInstance::defaultKey() { return QStringLiteral("Local\\KestroveOneInstance"); }

SingleInstance::SingleInstance(QString key, QObject* parent) : QObject(parent), key_(std::move(key)), impl_(new Impl) {}
SingleInstance::~SingleInstance() = default;  // the mutex is held until the process ends

SingleInstance::Result SingleInstance::acquire() {
  impl_->mutex = CreateMutexW(nullptr, TRUE, reinterpret_cast<LPCWSTR>(key_.utf16()));
  const QString socketName = QString(key_).replace('\\', '_');
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    QLocalSocket socket;
    socket.connectToServer(socketName);
    if (socket.waitForConnected(5000)) {
      socket.write("raise\n");
      socket.waitForBytesWritten(5000);
    }
    return Result::AlreadyRunning;
  }
  impl_->server = std::make_unique<QLocalServer>();
  impl_->server->setSocketOptions(QLocalServer::UserAccessOption);
  if (!impl_->server->listen(socketName)) return Result::First;
  answerRaiseRequests(impl_->server.get());
  return Result::First;
}
