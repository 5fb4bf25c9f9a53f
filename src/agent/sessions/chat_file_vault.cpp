/*
 * Stores a chat's files on the shelf under one namespace per owner and chat, and trims them to a
 * byte budget. A save passes through the queue to `saveNow`, which reads the chat's index before
 * it writes; loading, pruning and deleting go to the shelf directly. Shelf failures are not caught
 * here, so they reach the caller.
 */
#include "agent/sessions/chat_file_vault.h"

#include <algorithm>

QString ChatFileVault::space(const QString& owner, const QString& chat) {
  return QStringLiteral("chat:") + owner + QLatin1Char(':') + chat;
}

QString ChatFileVault::fileId(const QString& name) {
  // 64-bit FNV-1a of the lower-cased name, in decimal.
  const QByteArray bytes = name.toLower().toUtf8();
  quint64 h = 1469598103934665603ULL;
  for (const char c : bytes) {
    // Plain `char` may be signed: without the cast a byte such as 0xC3 would widen to
    // 0xFFFFFFFFFFFFFFC3 and give another id for the same name.
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ULL;
  }
  return QString::number(h);
}

QCoro::Task<void> ChatFileVault::save(QString owner, QString chat, VaultFile file, std::optional<QString> note) {
  auto queued = saves_.enqueue([this, owner, chat, file, note] { return saveNow(owner, chat, file, note); });
  co_await queued;
}

QCoro::Task<void> ChatFileVault::saveNow(QString owner, QString chat, VaultFile file, std::optional<QString> note) {
  const QString ns = space(owner, chat);
  const QString id = fileId(file.name);
  const QList<VaultRecord> records = co_await shelf_.list(ns);
  const auto existing = std::find_if(records.begin(), records.end(), [&](const VaultRecord& r) { return r.id == id; });
  VaultRecord record;
  record.id = id;
  record.name = file.name;
  record.mimeType = file.mimeType;
  record.size = file.bytes.size();
  record.savedAt = QDateTime::currentDateTime();
  // A given note wins even when it is empty; only a missing one falls back to the stored text, and
  // a file not seen before starts with none.
  record.text = note ? *note : existing != records.end() ? existing->text : QString();
  if (note && existing != records.end() && existing->size == record.size) {
    co_await shelf_.update(ns, record);
    co_return;
  }
  co_await shelf_.save(ns, record, file.bytes);
}

QCoro::Task<QList<std::pair<VaultFile, QString>>> ChatFileVault::load(QString owner, QString chat) {
  const QString ns = space(owner, chat);
  QList<VaultRecord> records = co_await shelf_.list(ns);
  // The index holds the newest first: reversed, files saved within one clock tick keep
  // their order too.
  std::reverse(records.begin(), records.end());
  std::stable_sort(records.begin(), records.end(),
                   [](const VaultRecord& a, const VaultRecord& b) { return a.savedAt < b.savedAt; });
  QList<std::pair<VaultFile, QString>> out;
  for (const VaultRecord& r : records) {
    const std::optional<QByteArray> bytes = co_await shelf_.read(ns, r.id);
    if (!bytes) continue;
    out.append({VaultFile{r.name, r.mimeType, *bytes}, r.text});
  }
  co_return out;
}

QCoro::Task<QStringList> ChatFileVault::prune(QString owner, QStringList chats) {
  QStringList dropped;
  qint64 total = 0;
  for (const QString& chat : chats) {
    const QList<VaultRecord> records = co_await shelf_.list(space(owner, chat));
    qint64 bytes = 0;
    for (const VaultRecord& r : records) bytes += std::max<qint64>(0, r.size);
    if (bytes == 0) continue;
    // A chat that does not fit is dropped without ending the pass, so a later, smaller one may
    // still stay: with 200 MiB, chats of 150, 60 and 40 keep the first and third (190) and drop
    // the second.
    if (total + bytes <= kBudget) {
      total += bytes;
      continue;
    }
    co_await deleteChat(owner, chat);
    dropped << chat;
  }
  co_return dropped;
}

QCoro::Task<void> ChatFileVault::deleteChat(QString owner, QString chat) {
  const QString ns = space(owner, chat);
  const QList<VaultRecord> records = co_await shelf_.list(ns);
  for (const VaultRecord& r : records) co_await shelf_.remove(ns, r.id);
}
