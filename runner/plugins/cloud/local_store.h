#pragma once

#include "core/platform/document_store.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace leveldb {
class DB;
}

// A cached document: what the server last said, with the owner's own writes that the
// server has not confirmed yet applied on top (`pending`).
struct CachedDocument {
  bool exists = false;
  Json data = Json::object();
  QString updateTime;
  bool pending = false;
};

// A write batch waiting to be sent, in the order it was made.
struct QueuedWrite {
  std::uint64_t seq = 0;
  std::vector<DocumentWrite> writes;
  bool inFlight = false;  // it was being sent when the client stopped
  QString markerPath;     // a document the same commit creates, to learn afterwards whether it landed
};

// One owner's local database (LevelDB): the cache of read and followed documents,
// bounded in count, and the queue of writes. Every change is one synced batch, so a
// write that was reported queued survives a crash whole, and a batch is never half
// applied. The folder and its files are the user's alone (0700 / 0600). Not
// thread-safe: the client uses it on the UI thread.
class LocalStore {
 public:
  ~LocalStore();
  // Opens or creates the database in `folder`. A damaged one is moved aside
  // (folder + ".damaged-<ms>") and a fresh one made; `notes` hears of it.
  static std::unique_ptr<LocalStore> open(const QString& folder, QStringList* notes);
  // The folder of an owner under `root`: the account id itself when it is a plain
  // name, else a hash of it, so an id can never reach another path.
  static QString ownerFolder(const QString& root, const QString& uid);

  std::optional<CachedDocument> document(const QString& path);
  // The cached documents that exist directly under a collection.
  std::vector<StoredDocument> collection(const QString& collectionPath);
  // Keeps what the server answered (none: the document does not exist). A document
  // with pending writes keeps its local view.
  void putFromServer(const QString& path, const std::optional<StoredDocument>& doc);

  // Queues a batch and applies it to the cache at once (pending), in one synced write.
  std::uint64_t enqueue(const std::vector<DocumentWrite>& writes, const QDateTime& now, const QString& markerPath = {});
  // The queue in order. A record that cannot be read (cut short by a crash of the
  // disk) is skipped, removed and noted.
  std::vector<QueuedWrite> queued(QStringList* notes = nullptr);
  // The first batch of the queue, or none when it is empty; reads only what comes
  // before it (damaged records are skipped, removed and noted as above).
  std::optional<QueuedWrite> head(QStringList* notes = nullptr);
  // How many batches are queued, kept as they come and go (no read of the queue).
  int queuedCount() const { return queued_; }
  // Write markers whose batch the server confirmed: they are no longer needed and are
  // deleted on the server (at most `max`, oldest first), then forgotten here.
  QStringList spentMarkers(int max);
  void forgetMarkers(const QStringList& paths);
  void markInFlight(std::uint64_t seq);
  // The server took the batch: it leaves the queue; its documents stay as written.
  void confirmed(std::uint64_t seq);
  // The server refused the batch: it leaves the queue and the cached views of its
  // documents are forgotten (the next read asks the server).
  void dropped(std::uint64_t seq);

  int cachedCount() const { return cached_; }
  void setCacheLimit(int maxDocuments) { limit_ = maxDocuments; }
  bool isOk() const { return db_ != nullptr; }

  // Applies a write to a document's data as the server would, with `now` as the
  // server time (the local view of a pending write).
  static std::optional<Json> applyLocally(const DocumentWrite& w, const std::optional<Json>& before,
                                          const QDateTime& now);

 private:
  LocalStore() = default;
  void _evict();
  std::optional<QueuedWrite> _read(const std::string& key, const std::string& value) const;
  std::unique_ptr<leveldb::DB> db_;
  int cached_ = 0;
  int queued_ = 0;
  // No batch below this sequence is left: the head is sought from here, past the deleted
  // entries of a drained queue (LevelDB keeps them until compaction, and a seek from the
  // start of the queue would step over every one of them).
  std::uint64_t headFrom_ = 0;
  int limit_ = 5000;
  std::uint64_t nextSeq_ = 1;
  std::uint64_t useClock_ = 0;
};
