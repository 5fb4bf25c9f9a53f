#pragma once

#include "core/utils/json.h"

#include "core/cloud/cloud_start.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

class QHttpServer;
class QHttpServerResponder;

// The "customTabCreate" cloud function for tests: an HTTP server on 127.0.0.1 at a free
// port that the cloud endpoints are pointed at while it lives. It checks the bearer token
// (a FakeCloudSession token names its user), writes the tab with "createdAt" into the
// registered document store and answers {"id"}; or answers as told (500 without a body,
// 403 with a code and an error), or holds the request unanswered.
class CustomTabFunction : public QObject {
  Q_OBJECT
 public:
  enum class Mode { create, fail500, refuse403, hold };

  explicit CustomTabFunction(QObject* parent = nullptr);
  ~CustomTabFunction() override;

  // Listens and points FirebaseEndpoints at itself; false when it could not listen.
  bool start();
  quint16 port() const { return port_; }
  // Answers the held requests as the function would have.
  void release();

  Mode mode = Mode::create;
  QString refuseCode = QStringLiteral("quota-exceeded");
  QString refuseMessage = QStringLiteral("You have reached the number of tabs you can keep.");
  int requests = 0;
  int held = 0;
  Json lastBody;
  QString lastAuthorization;
  QDateTime nextCreatedAt = QDateTime(QDate(2026, 1, 1), QTime(8, 0), Qt::UTC);

 signals:
  void requestArrived();

 private:
  struct HeldCall {
    std::shared_ptr<QHttpServerResponder> responder;
    QString uid;
    Json body;
  };
  void createFor(std::shared_ptr<QHttpServerResponder> responder, const QString& uid, const Json& body);
  std::vector<HeldCall> heldCalls_;
  void answer(std::shared_ptr<QHttpServerResponder> responder, const QByteArray& body, int status);
  std::unique_ptr<QHttpServer> server_;
  std::vector<std::shared_ptr<QHttpServerResponder>> holding_;
  quint16 port_ = 0;
  int created_ = 0;
  std::optional<CloudOptions> previousOptions_;
};
