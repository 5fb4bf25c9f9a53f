#pragma once

// A copy on the device of each chat's work files (attached and produced), per signed-in
// owner and chat, so that reopening a stored chat brings its files and read-out notes
// back; old chats' copies are pruned to a size budget.
//
// Files of one chat are told apart by name without regard to case. The stored id is
// derived from the lower-cased name as digits (a hash), never the name itself: names come
// from the user, the engine and the sandbox, and one holding "/" or ".." must not reach
// the device store as a path (which accepts digits only anyway).

#include "core/runtime/serial_queue.h"
#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

// One stored file's record.
struct VaultRecord {
  QString id;
  QString name;
  QString mimeType;
  qint64 size = 0;
  QDateTime savedAt;
  QString text;  // the read-out note
};

// The device file store as the vault uses it: one namespace per chat. Failures throw.
class ChatFileShelf {
 public:
  virtual ~ChatFileShelf() = default;
  virtual QCoro::Task<QList<VaultRecord>> list(QString space) = 0;
  virtual QCoro::Task<std::optional<QByteArray>> read(QString space, QString id) = 0;
  // Writes the bytes under the record's id and puts the record first in the index.
  virtual QCoro::Task<void> save(QString space, VaultRecord record, QByteArray bytes) = 0;
  // Replaces the record of the same id in place.
  virtual QCoro::Task<void> update(QString space, VaultRecord record) = 0;
  virtual QCoro::Task<void> remove(QString space, QString id) = 0;
};

struct VaultFile {
  QString name;
  QString mimeType;
  QByteArray bytes;
};

class ChatFileVault {
 public:
  static constexpr qint64 kBudget = 200LL * 1024 * 1024;

  explicit ChatFileVault(ChatFileShelf& shelf) : shelf_(shelf) {}

  static QString space(const QString& owner, const QString& chat);
  // Digits only: the same for names that differ in case only.
  static QString fileId(const QString& name);

  // With no note given, the stored note of the same file stays.
  QCoro::Task<void> save(QString owner, QString chat, VaultFile file, std::optional<QString> note = std::nullopt);
  // Oldest first; records whose bytes are gone are skipped.
  QCoro::Task<QList<std::pair<VaultFile, QString>>> load(QString owner, QString chat);
  // Keeps the chats in `chats` order while they fit the budget; deletes the others'
  // files and answers their ids.
  QCoro::Task<QStringList> prune(QString owner, QStringList chats);
  QCoro::Task<void> deleteChat(QString owner, QString chat);

 private:
  QCoro::Task<void> saveNow(QString owner, QString chat, VaultFile file, std::optional<QString> note);
  ChatFileShelf& shelf_;
  // Saves run one after another: a save reads the stored record before it writes, so two at
  // once (a file, then its note) could write the older over the newer.
  SerialQueue saves_;
};
