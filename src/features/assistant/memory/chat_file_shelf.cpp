/*
 * Adapts the device file store to the shelf that a ChatFileVault works on. Each shelf call awaits
 * the matching store call and converts between VaultRecord and LocalFile where records are
 * involved; space and id pass through unchanged. makeDeviceChatFileVault builds store, shelf and
 * vault together and hands them out behind one shared pointer.
 */
#include "features/assistant/memory/chat_file_shelf.h"

#include "features/files/services/local_store.h"

namespace {

LocalFile toLocal(const VaultRecord& r) {
  LocalFile f;
  f.id = r.id;
  f.name = r.name;
  f.mimeType = r.mimeType;
  f.size = r.size;
  // The record carries no value for the stamp's second field, so it is 0 here, and fromLocal reads
  // back only the first.
  f.savedAt = IsoStamp{r.savedAt, 0};
  f.text = r.text;
  return f;
}

VaultRecord fromLocal(const LocalFile& f) {
  return VaultRecord{f.id, f.name, f.mimeType, f.size, f.savedAt.at, f.text};
}

}  // namespace

QCoro::Task<QList<VaultRecord>> IoChatFileShelf::list(QString space) {
  const QList<LocalFile> files = co_await store_.list(space);
  QList<VaultRecord> out;
  for (const LocalFile& f : files) out << fromLocal(f);
  co_return out;
}

QCoro::Task<std::optional<QByteArray>> IoChatFileShelf::read(QString space, QString id) {
  co_return co_await store_.read(space, id);
}

QCoro::Task<void> IoChatFileShelf::save(QString space, VaultRecord record, QByteArray bytes) {
  co_await store_.save(space, toLocal(record), bytes);
}

QCoro::Task<void> IoChatFileShelf::update(QString space, VaultRecord record) {
  co_await store_.update(space, toLocal(record));
}

QCoro::Task<void> IoChatFileShelf::remove(QString space, QString id) { co_await store_.remove(space, id); }

std::shared_ptr<ChatFileVault> makeDeviceChatFileVault(QString base) {
  // Members are built in this order and destroyed in reverse. The shelf refers to the store and
  // the vault is built on the shelf, so keep the order.
  struct Held {
    explicit Held(QString base) : store(createLocalStore(std::move(base))), shelf(*store), vault(shelf) {}
    std::unique_ptr<IoLocalStore> store;
    IoChatFileShelf shelf;
    ChatFileVault vault;
  };
  auto held = std::make_shared<Held>(std::move(base));
  // Points at the vault but shares ownership of held, so all three live until the last copy goes.
  return std::shared_ptr<ChatFileVault>(held, &held->vault);
}
