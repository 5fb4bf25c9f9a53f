#pragma once

// The chat file vault's shelf on the device file store: one space per chat.

#include "agent/sessions/chat_file_vault.h"

#include <memory>

class IoLocalStore;

class IoChatFileShelf final : public ChatFileShelf {
 public:
  explicit IoChatFileShelf(IoLocalStore& store) : store_(store) {}
  QCoro::Task<QList<VaultRecord>> list(QString space) override;
  QCoro::Task<std::optional<QByteArray>> read(QString space, QString id) override;
  QCoro::Task<void> save(QString space, VaultRecord record, QByteArray bytes) override;
  QCoro::Task<void> update(QString space, VaultRecord record) override;
  QCoro::Task<void> remove(QString space, QString id) override;

 private:
  IoLocalStore& store_;
};

// A vault on a device file store of its own under `base` (the user's support folder
// when empty); the vault keeps its store and shelf alive.
std::shared_ptr<ChatFileVault> makeDeviceChatFileVault(QString base = QString());
