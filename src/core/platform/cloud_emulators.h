#pragma once

#include <QString>
#include <QUrl>

// Where the cloud backend's emulators listen, for tests and runs by hand. Emulator
// mode is the only mode that speaks plain http, so it is refused unless every origin
// is http on the loopback address itself (127.0.0.1 or ::1): a name that merely
// looks local ("127.0.0.1.example", "localhost") or any other address is refused.
struct CloudEmulators {
  QUrl auth, firestore, storage, functions;  // origins: http://127.0.0.1:<port>

  static bool isLoopbackHost(const QString& host) {
    return host == QStringLiteral("127.0.0.1") || host == QStringLiteral("::1");
  }
  static bool isLoopbackOrigin(const QUrl& origin) {
    return origin.isValid() && origin.scheme() == QStringLiteral("http") && isLoopbackHost(origin.host()) &&
           origin.port() > 0 && origin.userInfo().isEmpty() && (origin.path().isEmpty() || origin.path() == "/") &&
           !origin.hasQuery() && !origin.hasFragment();
  }
  // All four origins set and on the loopback address.
  bool isValid() const {
    return isLoopbackOrigin(auth) && isLoopbackOrigin(firestore) && isLoopbackOrigin(storage) &&
           isLoopbackOrigin(functions);
  }
  // http://<host>:<port> for each service on one host.
  static CloudEmulators onHost(const QString& host, int authPort, int firestorePort, int storagePort,
                               int functionsPort) {
    auto origin = [&](int port) {
      QUrl u;
      u.setScheme(QStringLiteral("http"));
      u.setHost(host);
      u.setPort(port);
      return u;
    };
    return {origin(authPort), origin(firestorePort), origin(storagePort), origin(functionsPort)};
  }
  bool operator==(const CloudEmulators&) const = default;
};
