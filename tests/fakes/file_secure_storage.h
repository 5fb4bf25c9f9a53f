#pragma once

#include "core/platform/secure_storage.h"

#include <QString>
#include <memory>

// Secure storage for tests: the values in one JSON file (a stand-in for the keychain,
// so a test can remake the client on the same "keychain"). `persistent` false acts as
// a machine without a keychain: values live in memory only.
class FileSecureStorage final : public SecureStorage {
 public:
  explicit FileSecureStorage(QString path, bool persistent = true) : path_(std::move(path)), persistent_(persistent) {}
  QCoro::Task<std::optional<QString>> read(QString key) override;
  QCoro::Task<void> write(QString key, QString value) override;
  QCoro::Task<void> remove(QString key) override;
  QCoro::Task<void> clear() override;
  bool isPersistent() const override { return persistent_; }

  // The whole stored text (tests look for secrets that must not be there in clear).
  QByteArray rawFile() const;
  static std::shared_ptr<FileSecureStorage> install(QString path);

 private:
  QString path_;
  bool persistent_;
  QMap<QString, QString> memory_;
};
