#pragma once

#include <QString>

#include <stdexcept>

// A failure of a service that says what went wrong twice: a short code for the program to
// act on ("unreachable", "quota", ...) and a message fit to show the user as it stands.
class CodedError : public std::runtime_error {
 public:
  CodedError(QString code, QString message)
      : std::runtime_error(message.toStdString()), code_(std::move(code)), message_(std::move(message)) {}
  const QString& code() const { return code_; }
  const QString& message() const { return message_; }

 private:
  QString code_;
  QString message_;
};
