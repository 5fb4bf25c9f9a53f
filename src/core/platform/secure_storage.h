#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <optional>

// The platform's secure storage (the system keychain) for the app's own keys. It
// holds secrets only: never written to a plain file. Where the system has no keychain
// the values live for this run only (`isPersistent` false). The runner implements it
// on QtKeychain and registers it in PluginRegistry; tests use FileSecureStorage.
class SecureStorage {
 public:
  virtual ~SecureStorage() = default;
  virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
  // Fails with std::runtime_error when the keychain refused the value.
  virtual QCoro::Task<void> write(QString key, QString value) = 0;
  virtual QCoro::Task<void> remove(QString key) = 0;
  // Removes every key the app wrote (account deletion).
  virtual QCoro::Task<void> clear() = 0;
  // False while values are kept for this run only (no keychain).
  virtual bool isPersistent() const = 0;
};
