#pragma once

#include "core/utils/json.h"

#include <qcoro/qcorotask.h>

#include <QString>
#include <chrono>
#include <stdexcept>

// A failure of a callable cloud function, with the function's status code:
// "unauthenticated", "permission-denied", "not-found", "invalid-argument",
// "deadline-exceeded", "unavailable", "resource-exhausted", "internal" and so on.
class CloudFunctionError : public std::runtime_error {
 public:
  CloudFunctionError(QString code, const QString& message, Json details = nullptr)
      : std::runtime_error((code + ": " + message).toStdString()),
        code_(std::move(code)),
        details_(std::move(details)) {}
  const QString& code() const { return code_; }
  const Json& details() const { return details_; }

 private:
  QString code_;
  Json details_;
};

// Callable cloud functions: the data goes as {"data": ...}, the result comes back.
// A signed-in user's ID token goes along; without a user the call goes without one.
class CloudFunctions {
 public:
  virtual ~CloudFunctions() = default;
  virtual QCoro::Task<Json> call(QString name, Json data, std::chrono::milliseconds timeout) = 0;
};
