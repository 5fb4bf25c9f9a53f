#pragma once

#include "core/platform/secure_storage.h"

#include <QMap>
#include <QString>
#include <functional>

// Secure storage on the system keychain (QtKeychain) under the service "Kestrove".
// The insecure fallback (a plain file) stays off. Where the system has no keychain,
// values live in memory for this run only, and `onUnavailable` is called once so the
// app can tell the user.
class KeychainStorage final : public SecureStorage {
 public:
  explicit KeychainStorage(QString service = QStringLiteral("Kestrove")) : service_(std::move(service)) {}
  QCoro::Task<std::optional<QString>> read(QString key) override;
  QCoro::Task<void> write(QString key, QString value) override;
  QCoro::Task<void> remove(QString key) override;
  QCoro::Task<void> clear() override;
  bool isPersistent() const override { return !sessionOnly_; }

  std::function<void()> onUnavailable;

 private:
  void _fallBack(const QString& why);
  QCoro::Task<QStringList> _keys();
  QCoro::Task<void> _setKeys(QStringList keys);
  QString service_;
  bool sessionOnly_ = false;
  QMap<QString, QString> session_;
};
