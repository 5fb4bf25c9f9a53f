#pragma once

#include <QString>
#include <chrono>
#include <stdexcept>

// The failures the AI clients give their callers, besides the HTTP layer's own
// (AppHttpError: refused address, time-out, no connection, an answer too large).

// A refused call to an AI cloud function: the HTTP status, and the text for the user
// (FirebaseEndpoints::gatewayErrorMessage). The assistant reads the status to decide on
// retries and on falling back to another route.
class AssistantGatewayException : public std::runtime_error {
 public:
  AssistantGatewayException(int status, QString message)
      : std::runtime_error(message.toStdString()), status_(status), message_(std::move(message)) {}
  int status() const { return status_; }
  const QString& message() const { return message_; }

 private:
  int status_;
  QString message_;
};

// A call that cannot be made or that gave nothing: nobody signed in, an expired session,
// an empty reply. The text is for the user.
class AiUsageError : public std::runtime_error {
 public:
  explicit AiUsageError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
  const QString& message() const { return message_; }

 private:
  QString message_;
};

// A reply that cannot be read: not JSON where JSON is due, members of the wrong kind, a
// stream that ended early or grew past its limit.
class AiFormatError : public std::runtime_error {
 public:
  explicit AiFormatError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
  const QString& message() const { return message_; }

 private:
  QString message_;
};

// A wait of the AI clients' own that passed its limit (the HTTP layer's time-outs are
// AppHttpError instead).
class AiTimeoutError : public std::runtime_error {
 public:
  AiTimeoutError(const QString& message, std::chrono::milliseconds limit)
      : std::runtime_error(message.toStdString()), message_(message), limit_(limit) {}
  const QString& message() const { return message_; }
  std::chrono::milliseconds limit() const { return limit_; }

 private:
  QString message_;
  std::chrono::milliseconds limit_;
};

// The model declined the request; the refusal text is kept for the turn's own message.
class ModelRefusedException : public std::runtime_error {
 public:
  explicit ModelRefusedException(QString refusal)
      : std::runtime_error("the model refused"), refusal_(std::move(refusal)) {}
  const QString& refusal() const { return refusal_; }

 private:
  QString refusal_;
};

// The app-verification step of a gateway call failed: a code ("app-check-timeout", ...)
// and a detail.
class AppCheckFailure : public std::runtime_error {
 public:
  AppCheckFailure(QString code, QString detail)
      : std::runtime_error((code + QStringLiteral(": ") + detail).toStdString()),
        code_(std::move(code)),
        detail_(std::move(detail)) {}
  const QString& code() const { return code_; }
  const QString& detail() const { return detail_; }

 private:
  QString code_, detail_;
};
