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
  // Named pipes are machine-wide: the logon session's id keeps one per logon, as the mutex is.
  DWORD session = 0;
  ProcessIdToSessionId(GetCurrentProcessId(), &session);
  const QString socketName = QString(key_).replace('\\', '_') + QStringLiteral("-%1").arg(session);
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    // Windows lets only the foreground process hand the foreground on: allow the first
    // copy to raise itself when it gets the request.
    AllowSetForegroundWindow(ASFW_ANY);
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
