#pragma once

#include "core/config/firebase_endpoints.h"
#include "core/runtime/clock.h"
#include "core/utils/json.h"

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <utility>

// One HTTP call of the app's own (cloud functions, the release file, the Google token
// exchange). The whole call, connection included, is bounded by `timeout` on the
// Timers interface, and the answer's body by `maxBytes`.
struct AppHttpRequest {
  QByteArray method = "GET";
  QUrl url;
  QList<std::pair<QString, QString>> headers;  // in sending order
  QByteArray body;
  std::chrono::milliseconds timeout{15000};
  qint64 maxBytes = 1 << 20;
  // When set, the body goes out in pieces of 64 KiB (ProgressBody), reporting (sent,
  // total) before the first piece and after each one.
  std::function<void(qint64 sent, qint64 total)> uploadProgress;
};

struct AppHttpAnswer {
  int status = 0;
  QByteArray body;
  QByteArray contentType;
  bool ok() const { return status >= 200 && status < 300; }
};

// A call that got no answer to use. The text names the method and the address without
// its query, never a header or a body.
class AppHttpError : public std::runtime_error {
 public:
  enum class Kind {
    refused,   // the address is not allowed (plain http off loopback, a bad URL)
    timeout,   // no whole answer within the time-out
    network,   // no connection, dropped, TLS refused
    tooLarge,  // the body passed maxBytes
  };
  AppHttpError(Kind kind, const QString& message) : std::runtime_error(message.toStdString()), kind_(kind) {}
  Kind kind() const { return kind_; }

 private:
  Kind kind_;
};

// The app's one HTTP path outside the cloud client: nothing else in the app makes a
// QNetworkAccessManager (the test run's http_layer_check refuses one).
class AppHttp {
 public:
  // Follows no redirect. Throws AppHttpError; any HTTP status is an answer.
  static QCoro::Task<AppHttpAnswer> send(AppHttpRequest request, Timers& timers = Timers::instance());

  // A POST of `body` to the cloud function `name` (FirebaseEndpoints) with `headers`.
  // Fails with "refused" while the functions are not configured.
  static QCoro::Task<AppHttpAnswer> postFunction(QString name, FirebaseEndpoints::Headers headers, QByteArray body,
                                                 std::chrono::milliseconds timeout, qint64 maxBytes = 256 * 1024,
                                                 Timers& timers = Timers::instance());

  // https anywhere; plain http only to 127.0.0.1 or ::1, and only in emulator mode.
  static bool allows(const QUrl& url);
  // Emulator mode: the cloud options name emulators (tests and runs by hand).
  static bool emulatorMode();
  // The address as it may be logged: scheme, host, port and path.
  static QString loggable(const QUrl& url);
};
