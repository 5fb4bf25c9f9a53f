#pragma once

#include "core/platform/cloud_emulators.h"
#include "core/cloud/cloud_start.h"

#include <QString>
#include <QUrl>
#include <optional>

// Where the cloud client sends each kind of call, from the app's cloud options.
struct CloudConfig {
  QString apiKey, projectId, bucket, region = QStringLiteral("us-central1");
  QUrl identityToolkit;  // .../v1  (accounts:signUp, ...)
  QUrl secureToken;      // .../v1  (token)
  QUrl firestore;        // .../v1  (projects/<id>/databases/(default)/documents)
  QUrl storage;          // .../v0  (b/<bucket>/o)
  QUrl functions;        // the functions origin; see functionUrl
  bool emulator = false;

  // None, with the reason in `error`, when the options are not usable: missing key or
  // project, or emulators that are not all on 127.0.0.1 / ::1.
  static std::optional<CloudConfig> from(const CloudOptions& options, QString* error = nullptr) {
    auto fail = [&](const QString& why) -> std::optional<CloudConfig> {
      if (error) *error = why;
      return std::nullopt;
    };
    CloudConfig c;
    c.apiKey = options.apiKey;
    c.projectId = options.projectId;
    c.bucket =
        options.storageBucket.isEmpty() ? options.projectId + QStringLiteral(".appspot.com") : options.storageBucket;
    if (c.projectId.isEmpty()) return fail(QStringLiteral("no project id"));
    if (options.emulators) {
      if (!options.emulators->isValid())
        return fail(QStringLiteral("emulator mode is only allowed on 127.0.0.1 or ::1"));
      c.emulator = true;
      if (c.apiKey.isEmpty()) c.apiKey = QStringLiteral("emulator");
      c.identityToolkit = _join(options.emulators->auth, "/identitytoolkit.googleapis.com/v1");
      c.secureToken = _join(options.emulators->auth, "/securetoken.googleapis.com/v1");
      c.firestore = _join(options.emulators->firestore, "/v1");
      c.storage = _join(options.emulators->storage, "/v0");
      c.functions = options.emulators->functions;
      return c;
    }
    if (c.apiKey.isEmpty()) return fail(QStringLiteral("no API key"));
    c.identityToolkit = QUrl(QStringLiteral("https://identitytoolkit.googleapis.com/v1"));
    c.secureToken = QUrl(QStringLiteral("https://securetoken.googleapis.com/v1"));
    c.firestore = QUrl(QStringLiteral("https://firestore.googleapis.com/v1"));
    c.storage = QUrl(QStringLiteral("https://firebasestorage.googleapis.com/v0"));
    c.functions = QUrl(QStringLiteral("https://%1-%2.cloudfunctions.net").arg(c.region, c.projectId));
    return c;
  }

  // The callable function's address.
  QUrl functionUrl(const QString& name) const {
    QUrl u = functions;
    u.setPath(emulator ? QStringLiteral("/%1/%2/%3").arg(projectId, region, name) : QStringLiteral("/") + name);
    return u;
  }
  // "projects/<id>/databases/(default)/documents"
  QString documentsRoot() const { return QStringLiteral("projects/%1/databases/(default)/documents").arg(projectId); }

 private:
  static QUrl _join(QUrl origin, const char* path) {
    origin.setPath(QString::fromLatin1(path));
    return origin;
  }
};
