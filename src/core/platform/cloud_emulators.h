#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

// Where the cloud backend's emulators listen, for tests and runs by hand. Emulator
// mode is the only mode that speaks plain http, so it is refused unless every origin
// is http on the loopback address itself (127.0.0.1 or ::1): a name that merely
// looks local ("127.0.0.1.example", "localhost") or any other address is refused.
struct CloudEmulators {
  QUrl auth, firestore, storage, functions;  // origins: http://127.0.0.1:<port>
  // The sealed local backend's key of this start, read from its owner's own folder: every
  // call to one of these origins carries it (kKeyHeader), and nothing else ever does. The
  // backend's guard relays no request without it. Empty for emulators that take none.
  QByteArray key;
  static constexpr const char* kKeyHeader = "X-Kestrove-Backend-Key";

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
    return {origin(authPort), origin(firestorePort), origin(storagePort), origin(functionsPort), {}};
  }
  // Whether a call to `url` carries the key: plain http to the host and port of one of the
  // four origins.
  bool sendsKeyTo(const QUrl& url) const {
    if (key.isEmpty() || url.scheme() != QStringLiteral("http")) return false;
    for (const QUrl* o : {&auth, &firestore, &storage, &functions})
      if (url.host() == o->host() && url.port() == o->port() && o->port() > 0) return true;
    return false;
  }
  bool operator==(const CloudEmulators&) const = default;
};
