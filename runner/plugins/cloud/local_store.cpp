/*
 * Keeps one owner's cached documents and unsent write batches as JSON records in a single LevelDB,
 * told apart by key prefix. enqueue() stores a batch together with the local view it produces; the
 * client then takes batches from head(), flags them with markInFlight() and ends each with
 * confirmed() or dropped(). Each document record counts the queued batches that touch it, and
 * while that count is above zero neither a server answer nor eviction replaces it. The counters in
 * memory are rebuilt by open() and must move with the records.
 */
#include "plugins/cloud/local_store.h"

#include "core/utils/json.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <leveldb/db.h>
#include <leveldb/env.h>
#include <leveldb/write_batch.h>
#include <sys/stat.h>

namespace {

// The database's files are created by LevelDB with the process's umask (0644 as a
// rule); the user's documents and queued writes are theirs alone, so every file it
// makes is narrowed to 0600 and every folder to 0700 as soon as it exists.
class OwnerOnlyEnv final : public leveldb::EnvWrapper {
 public:
  // Calls not overridden below go straight to the default environment.
  OwnerOnlyEnv() : EnvWrapper(leveldb::Env::Default()) {}
  leveldb::Status NewWritableFile(const std::string& f, leveldb::WritableFile** r) override {
    return own(target()->NewWritableFile(f, r), f, 0600);
  }
  leveldb::Status NewAppendableFile(const std::string& f, leveldb::WritableFile** r) override {
    return own(target()->NewAppendableFile(f, r), f, 0600);
  }
  leveldb::Status NewLogger(const std::string& f, leveldb::Logger** r) override {
    return own(target()->NewLogger(f, r), f, 0600);
  }
  leveldb::Status LockFile(const std::string& f, leveldb::FileLock** l) override {
    return own(target()->LockFile(f, l), f, 0600);
  }
  leveldb::Status CreateDir(const std::string& d) override { return own(target()->CreateDir(d), d, 0700); }

 private:
  // Runs after the wrapped call, since the path must exist before its mode can change. A failed
  // creation skips the chmod, and its status reaches LevelDB unchanged.
  static leveldb::Status own(leveldb::Status s, const std::string& path, mode_t mode) {
    if (s.ok()) ::chmod(path.c_str(), mode);
    return s;
  }
};

leveldb::Env* ownerOnlyEnv() {
  static OwnerOnlyEnv* env = new OwnerOnlyEnv;  // lives as long as any database
  return env;
}

// A folder made (or, from an older run, narrowed) to 0700, and its files to 0600.
void ownFolder(const QString& folder, bool files) {
  // For a folder that already exists mkdir fails and changes nothing; the chmod after it is what
  // narrows an older one.
  const QByteArray name = QFile::encodeName(folder);
  ::mkdir(name.constData(), 0700);
  ::chmod(name.constData(), 0700);
  // The parent folder is passed with false, so files lying beside the databases keep their modes.
  if (!files) return;
  for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
    ::chmod(QFile::encodeName(f.absoluteFilePath()).constData(), 0600);
}

// Keys: "d:" + path for documents, "q:" + 20-digit sequence for queued batches, "x:" +
// path for a confirmed batch's write marker that is still to be deleted on the server.
std::string docKey(const QString& path) { return "d:" + path.toStdString(); }
std::string markerKey(const QString& path) { return "x:" + path.toStdString(); }
// LevelDB sorts keys by their bytes, so the zeros make that order the numeric one: 42 becomes
// "q:00000000000000000042". Without them "q:10" would come before "q:9". Twenty digits hold the
// largest 64-bit value.
std::string queueKey(std::uint64_t seq) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "q:%020llu", static_cast<unsigned long long>(seq));
  return buf;
}

// Broken text gives a discarded value instead of an exception. It is not an object, which is why
// callers test is_object() before they read a field.
Json parse(const std::string& s) { return Json::parse(s, nullptr, false); }

const char* kindName(DocumentWrite::Kind k) {
  switch (k) {
    case DocumentWrite::Kind::set: return "set";
    case DocumentWrite::Kind::update: return "update";
    case DocumentWrite::Kind::remove: return "remove";
  }
  // Reached only by a value outside the enum.
  return "set";
}

// The short names are the stored format: writeFromJson() and pathsOf() read them back, so a
// changed name makes batches already queued on disk unreadable.
Json writeToJson(const DocumentWrite& w) {
  return Json{{"k", kindName(w.kind)}, {"p", w.path.toStdString()}, {"d", w.data}, {"m", w.merge}};
}

// Gives nothing when the kind or path is missing or unusable, which makes _read() reject the whole
// batch. Missing data becomes an empty object and a missing merge flag false.
std::optional<DocumentWrite> writeFromJson(const Json& j) {
  if (!j.is_object() || !j.contains("k") || !j.contains("p") || !j["p"].is_string() || !j["k"].is_string())
    return std::nullopt;
  DocumentWrite w;
  const std::string k = j["k"].get<std::string>();
  if (k == "set") w.kind = DocumentWrite::Kind::set;
  else if (k == "update") w.kind = DocumentWrite::Kind::update;
  else if (k == "remove") w.kind = DocumentWrite::Kind::remove;
  else return std::nullopt;
  w.path = QString::fromStdString(j["p"].get<std::string>());
  if (!DocumentStore::isDocumentPath(w.path)) return std::nullopt;
  w.data = j.contains("d") && j["d"].is_object() ? j["d"] : Json::object();
  w.merge = j.contains("m") && j["m"].is_boolean() && j["m"].get<bool>();
  return w;
}

// Turns one field value of a write into what the local view shows. `before` is the field's present
// value, or null when there is none or the write replaces the document; `now` is the time text put
// in for server timestamps. An operation is recognised only as an object with exactly one key;
// other objects are walked member by member, each with its own earlier value.
Json resolve(const Json& value, const Json* before, const Json& now) {
  if (value.is_object() && value.size() == 1) {
    const std::string key = value.begin().key();
    const Json& arg = value.begin().value();
    if (key == "$serverTimestamp") return Json{{"$timestamp", now}};
    if (key == "$increment") {
      // Two integers stay an integer: 5 with {"$increment": 2} gives 7. If either is a fraction
      // the sum is a double, so 5 with 0.5 gives 5.5. Without an earlier number the operand itself
      // becomes the value.
      if (before && before->is_number_integer() && arg.is_number_integer())
        return before->get<long long>() + arg.get<long long>();
      if (before && before->is_number() && arg.is_number()) return before->get<double>() + arg.get<double>();
      return arg;
    }
    if (key == "$arrayUnion" || key == "$arrayRemove") {
      // An earlier value that is no array counts as empty. [1,2] united with [2,3] gives [1,2,3],
      // as an item already present is not added again; removing [1] from [1,2,1] takes out both
      // and leaves [2].
      Json out = before && before->is_array() ? *before : Json::array();
      if (!arg.is_array()) return out;
      for (const auto& item : arg) {
        auto it = std::find(out.begin(), out.end(), item);
        if (key == "$arrayUnion" && it == out.end()) out.push_back(item);
        if (key == "$arrayRemove") out.erase(std::remove(out.begin(), out.end(), item), out.end());
      }
      return out;
    }
    // These wrappers are values already, so they are returned whole and their contents are not
    // searched for operations.
    if (key == "$timestamp" || key == "$bytes" || key == "$reference" || key == "$geoPoint" || key == "$map")
      return value;
  }
  if (value.is_object()) {
    Json out = Json::object();
    for (auto it = value.begin(); it != value.end(); ++it) {
      const Json* b = before && before->is_object() && before->contains(it.key()) ? &(*before)[it.key()] : nullptr;
      out[it.key()] = resolve(it.value(), b, now);
    }
    return out;
  }
  return value;
}

}  // namespace

// Defined here because the header only declares leveldb::DB, and the unique_ptr needs the full
// type to delete it.
LocalStore::~LocalStore() = default;

// The prefixes keep the three cases apart: an account whose id is "signed-out" gets
// "u-signed-out", not the folder used without an account. An id with a dot or slash, such as
// "../x", does not fit the pattern and is hashed to 64 hex digits.
QString LocalStore::ownerFolder(const QString& root, const QString& uid) {
  static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_-]{1,128}$"));
  if (uid.isEmpty()) return root + QStringLiteral("/signed-out");
  if (plain.match(uid).hasMatch()) return root + QStringLiteral("/u-") + uid;
  return root + QStringLiteral("/h-") +
         QString::fromLatin1(QCryptographicHash::hash(uid.toUtf8(), QCryptographicHash::Sha256).toHex());
}

std::unique_ptr<LocalStore> LocalStore::open(const QString& folder, QStringList* notes) {
  const QString root = QFileInfo(folder).absolutePath();
  // Makes the missing parents first, because ownFolder() creates one level only.
  QDir().mkpath(root);
  ownFolder(root, false);
  // Used for the first attempt and again after the old folder was moved away, so it makes the
  // folder anew each time. Doing that before LevelDB opens it means the database's files are
  // created inside a folder that is already 0700.
  auto tryOpen = [&](leveldb::DB** db) {
    ownFolder(folder, true);
    leveldb::Options options;
    options.create_if_missing = true;
    // Makes LevelDB report corruption it finds as an error instead of passing over it, which leads
    // to the branch that sets the folder aside.
    options.paranoid_checks = true;
    options.env = ownerOnlyEnv();
    return leveldb::DB::Open(options, QFile::encodeName(folder).toStdString(), db);
  };
  leveldb::DB* raw = nullptr;
  leveldb::Status s = tryOpen(&raw);
  if (!s.ok()) {
    // Damaged (or not a database at all): kept aside for inspection, never deleted.
    const QString aside = folder + QStringLiteral(".damaged-") + QString::number(QDateTime::currentMSecsSinceEpoch());
    QDir().rename(folder, aside);
    if (notes)
      *notes << QStringLiteral("the local database was damaged (%1) and was set aside as %2")
                    .arg(QString::fromStdString(s.ToString()), aside);
    raw = nullptr;
    s = tryOpen(&raw);
    if (!s.ok()) {
      if (notes) *notes << QStringLiteral("the local database cannot be made: ") + QString::fromStdString(s.ToString());
      return nullptr;
    }
  }
  // The constructor is private, so make_unique cannot be used here.
  std::unique_ptr<LocalStore> store(new LocalStore);
  store->db_.reset(raw);
  std::unique_ptr<leveldb::Iterator> it(raw->NewIterator(leveldb::ReadOptions()));
  // The use clock goes on from the newest entry, so recency holds across restarts.
  for (it->Seek("d:"); it->Valid() && it->key().starts_with("d:"); it->Next()) {
    // Unreadable records are counted too, as they take up a place until they are evicted.
    ++store->cached_;
    const Json j = parse(it->value().ToString());
    if (j.is_object()) store->useClock_ = std::max<std::uint64_t>(store->useClock_, j.value("t", std::uint64_t(0)));
  }
  for (it->Seek("q:"); it->Valid() && it->key().starts_with("q:"); it->Next()) {
    // Damaged entries count as well; queued() and head() subtract them when they delete them.
    ++store->queued_;
    const std::string digits = it->key().ToString().substr(2);
    // Numbering goes on after the highest entry: with 7 as the last one, the next batch gets 8. An
    // empty queue starts at 1 again.
    if (digits.size() == 20 && std::all_of(digits.begin(), digits.end(), ::isdigit))
      store->nextSeq_ = std::max<std::uint64_t>(store->nextSeq_, std::stoull(digits) + 1);
  }
  return store;
}

// No result means the cache knows nothing of the document, while a result with `exists` false
// means it is known to be absent, or deleted by a write still queued.
std::optional<CachedDocument> LocalStore::document(const QString& path) {
  std::string value;
  if (!db_ || !db_->Get(leveldb::ReadOptions(), docKey(path), &value).ok()) return std::nullopt;
  const Json j = parse(value);
  if (!j.is_object()) return std::nullopt;
  CachedDocument d;
  d.exists = j.value("e", false);
  d.data = j.contains("f") && j["f"].is_object() ? j["f"] : Json::object();
  d.updateTime = QString::fromStdString(j.value("u", std::string()));
  d.pending = j.value("p", 0) > 0;
  return d;
}

std::vector<StoredDocument> LocalStore::collection(const QString& collectionPath) {
  std::vector<StoredDocument> out;
  if (!db_) return out;
  // The closing slash keeps out collections whose names merely begin the same, such as "notes2"
  // when "notes" is asked for.
  const std::string prefix = docKey(collectionPath + u'/');
  std::unique_ptr<leveldb::Iterator> it(db_->NewIterator(leveldb::ReadOptions()));
  for (it->Seek(prefix); it->Valid() && it->key().starts_with(prefix); it->Next()) {
    const QString path = QString::fromStdString(it->key().ToString().substr(2));
    // The prefix also matches documents in nested collections. For "users", "users/a" leaves "a"
    // and is kept, while "users/a/notes/b" leaves "a/notes/b" and is skipped.
    if (path.mid(collectionPath.size() + 1).contains(u'/')) continue;
    const Json j = parse(it->value().ToString());
    // Records of absent documents are cached too, but are no members of the collection.
    if (!j.is_object() || !j.value("e", false)) continue;
    out.push_back({path.section(u'/', -1), j.contains("f") ? j["f"] : Json::object(), path,
                   QString::fromStdString(j.value("u", std::string()))});
  }
  return out;
}

void LocalStore::putFromServer(const QString& path, const std::optional<StoredDocument>& doc) {
  if (!db_) return;
  std::string value;
  const bool had = db_->Get(leveldb::ReadOptions(), docKey(path), &value).ok();
  if (had) {
    const Json j = parse(value);
    if (j.is_object() && j.value("p", 0) > 0) return;  // the owner's own writes are newer
  }
  // An absent document is stored as well, so the next lookup can tell it from an unknown one. It
  // takes a place in the cache like the others.
  Json rec{{"e", doc.has_value()},
           {"f", doc ? doc->data : Json::object()},
           {"u", doc ? doc->updateTime.toStdString() : ""},
           {"p", 0},
           {"t", ++useClock_}};
  leveldb::WriteOptions w;
  db_->Put(w, docKey(path), rec.dump());
  // Replacing a record leaves the count as it is; only a new key raises it and can start an
  // eviction.
  if (!had && ++cached_ > limit_) _evict();
}

void LocalStore::_evict() {
  // Drops the least recently stored tenth of the documents without pending writes.
  std::vector<std::pair<std::uint64_t, std::string>> candidates;
  std::unique_ptr<leveldb::Iterator> it(db_->NewIterator(leveldb::ReadOptions()));
  for (it->Seek("d:"); it->Valid() && it->key().starts_with("d:"); it->Next()) {
    const Json j = parse(it->value().ToString());
    // A record with pending writes holds the count that confirmed() and dropped() lower, so it
    // must stay even when the cache is over its limit.
    if (j.is_object() && j.value("p", 0) > 0) continue;
    // A record that cannot be read gets time 0 and so goes among the first.
    candidates.push_back({j.is_object() ? j.value("t", std::uint64_t(0)) : 0, it->key().ToString()});
  }
  std::sort(candidates.begin(), candidates.end());
  // A tenth of the limit plus the whole excess goes at once, so the scan is not repeated for each
  // new document. With a limit of 5000 and 5001 cached, 500 + 1 = 501 are dropped and 4500 remain.
  // Too few candidates lower the number.
  const size_t drop = std::min(candidates.size(), static_cast<size_t>(std::max(1, limit_ / 10)) +
                                                      static_cast<size_t>(std::max(0, cached_ - limit_)));
  leveldb::WriteBatch batch;
  for (size_t i = 0; i < drop; ++i) batch.Delete(candidates[i].second);
  if (db_->Write(leveldb::WriteOptions(), &batch).ok()) cached_ -= static_cast<int>(drop);
}

// Returns the document's data after the write, or nothing when no document is to be shown. It
// neither reads nor changes the store, so enqueue() can feed the result of one write into the
// next.
std::optional<Json> LocalStore::applyLocally(const DocumentWrite& w, const std::optional<Json>& before,
                                             const QDateTime& now) {
  const Json stamp = now.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ")).toStdString();
  switch (w.kind) {
    case DocumentWrite::Kind::remove: return std::nullopt;
    case DocumentWrite::Kind::update:
      if (!before) return std::nullopt;  // the server will refuse it; nothing to show
      [[fallthrough]];
    case DocumentWrite::Kind::set: {
      // Without a merge the earlier fields are left out of sight altogether: an increment in a
      // plain set then yields its operand, not a sum.
      const bool mergeInto = (w.merge || w.kind == DocumentWrite::Kind::update) && before && before->is_object();
      if (!w.data.is_object()) return std::nullopt;  // the server refuses it too
      // Field by field: a document whose one field is named "$increment" is no increment.
      Json resolved = Json::object();
      for (auto f = w.data.begin(); f != w.data.end(); ++f) {
        const Json* b = mergeInto && before->contains(f.key()) ? &(*before)[f.key()] : nullptr;
        resolved[f.key()] = resolve(f.value(), b, stamp);
      }
      if (!mergeInto) return resolved;
      Json out = *before;
      for (auto f = resolved.begin(); f != resolved.end(); ++f) out[f.key()] = f.value();
      return out;
    }
  }
  return std::nullopt;
}

std::uint64_t LocalStore::enqueue(const std::vector<DocumentWrite>& writes, const QDateTime& now,
                                  const QString& markerPath) {
  // Zero stands for failure; it cannot be mistaken for a batch, since numbering starts at 1. A
  // failed write below leaves a gap in the numbers, which the ordered queue does not mind.
  if (!db_) return 0;
  const std::uint64_t seq = nextSeq_++;
  Json list = Json::array();
  for (const auto& w : writes) list.push_back(writeToJson(w));
  leveldb::WriteBatch batch;
  batch.Put(queueKey(seq), Json{{"w", list}, {"f", false}, {"m", markerPath.toStdString()}}.dump());
  // The local views, applied in order (a batch may touch one document twice).
  std::map<QString, std::pair<std::optional<Json>, int>> views;
  std::map<QString, QString> times;
  for (const auto& w : writes) {
    // The stored record is loaded once per path; later writes of the batch must build on the view
    // in memory, because the batch is not in the database yet.
    if (!views.count(w.path)) {
      auto cached = document(w.path);
      views[w.path] = {cached && cached->exists ? std::optional(cached->data) : std::nullopt, 0};
      if (cached) {
        // document() tells only whether writes are pending, so the count itself is taken from the
        // raw record.
        std::string raw;
        db_->Get(leveldb::ReadOptions(), docKey(w.path), &raw);
        const Json j = parse(raw);
        views[w.path].second = j.is_object() ? j.value("p", 0) : 0;
        times[w.path] = cached->updateTime;
      } else {
        ++cached_;
      }
    }
    // After a set of {"n": 1}, an update with {"n": {"$increment": 2}} in the same batch sees 1
    // and shows 3.
    views[w.path].first = applyLocally(w, views[w.path].first, now);
  }
  for (auto& [path, view] : views) {
    // A pending deletion is kept as a record with "e" false, so the document stays hidden until
    // the server has answered. The count rises by one per batch, however many of its writes touch
    // the path; pathsOf() matches this by naming each path once.
    Json rec{{"e", view.first.has_value()},
             {"f", view.first.value_or(Json::object())},
             {"u", times[path].toStdString()},
             {"p", view.second + 1},
             {"t", ++useClock_}};
    batch.Put(docKey(path), rec.dump());
  }
  leveldb::WriteOptions sync;
  // Waits for the disk, so a sequence number is returned only after the batch and its views are
  // written.
  sync.sync = true;
  if (!db_->Write(sync, &batch).ok()) return 0;
  ++queued_;
  return seq;
}

// A batch is taken whole or not at all: one unreadable write rejects the record, since sending the
// remaining ones would commit only part of what was queued. An empty list is rejected too.
std::optional<QueuedWrite> LocalStore::_read(const std::string& key, const std::string& value) const {
  const Json j = parse(value);
  QueuedWrite q;
  if (!j.is_object() || !j.contains("w") || !j["w"].is_array() || j["w"].empty()) return std::nullopt;
  for (const auto& w : j["w"]) {
    auto write = writeFromJson(w);
    if (!write) return std::nullopt;
    q.writes.push_back(*write);
  }
  const std::string digits = key.substr(2);
  if (digits.size() != 20 || !std::all_of(digits.begin(), digits.end(), ::isdigit)) return std::nullopt;
  q.seq = std::stoull(digits);
  q.inFlight = j.value("f", false);
  q.markerPath = QString::fromStdString(j.value("m", std::string()));
  return q;
}

std::vector<QueuedWrite> LocalStore::queued(QStringList* notes) {
  std::vector<QueuedWrite> out;
  if (!db_) return out;
  // Damaged keys are collected first and deleted after the walk. Their number leaves `queued_`
  // only when the deletion succeeded.
  std::vector<std::string> damaged;
  std::unique_ptr<leveldb::Iterator> it(db_->NewIterator(leveldb::ReadOptions()));
  for (it->Seek("q:"); it->Valid() && it->key().starts_with("q:"); it->Next()) {
    const std::string key = it->key().ToString();
    if (auto q = _read(key, it->value().ToString())) out.push_back(std::move(*q));
    else damaged.push_back(key);
  }
  for (const auto& key : damaged) {
    if (db_->Delete(leveldb::WriteOptions(), key).ok()) --queued_;
    if (notes) *notes << QStringLiteral("a damaged queued write (%1) was skipped").arg(QString::fromStdString(key));
  }
  return out;
}

std::optional<QueuedWrite> LocalStore::head(QStringList* notes) {
  if (!db_) return std::nullopt;
  std::optional<QueuedWrite> first;
  std::vector<std::string> damaged;
  {
    std::unique_ptr<leveldb::Iterator> it(db_->NewIterator(leveldb::ReadOptions()));
    // Starts at the lowest number that can still be queued. With headFrom_ at 8 the seek goes to 8
    // and does not step over the deleted entries 1 to 7.
    for (it->Seek(headFrom_ ? queueKey(headFrom_) : std::string("q:")); it->Valid() && it->key().starts_with("q:");
         it->Next()) {
      const std::string key = it->key().ToString();
      first = _read(key, it->value().ToString());
      if (first) break;
      damaged.push_back(key);
    }
  }
  // Remembered so that confirmed() or dropped() for this same number can move the start past it.
  // An empty queue leaves it unchanged, and later batches have higher numbers.
  if (first) headFrom_ = first->seq;
  for (const auto& key : damaged) {
    if (db_->Delete(leveldb::WriteOptions(), key).ok()) --queued_;
    if (notes) *notes << QStringLiteral("a damaged queued write (%1) was skipped").arg(QString::fromStdString(key));
  }
  return first;
}

QStringList LocalStore::spentMarkers(int max) {
  QStringList out;
  if (!db_) return out;
  // The iterator shows the database as it was when created, so deleting an unusable marker inside
  // the loop does not disturb the walk.
  std::unique_ptr<leveldb::Iterator> it(db_->NewIterator(leveldb::ReadOptions()));
  for (it->Seek("x:"); it->Valid() && it->key().starts_with("x:") && out.size() < max; it->Next()) {
    const QString path = QString::fromStdString(it->key().ToString().substr(2));
    if (DocumentStore::isDocumentPath(path)) out << path;
    else db_->Delete(leveldb::WriteOptions(), it->key());
  }
  return out;
}

// Call this once the markers are gone from the server; a path forgotten earlier would no longer be
// offered by spentMarkers(). Deleting an unknown path does nothing.
void LocalStore::forgetMarkers(const QStringList& paths) {
  if (!db_ || paths.isEmpty()) return;
  leveldb::WriteBatch batch;
  for (const QString& p : paths) batch.Delete(markerKey(p));
  leveldb::WriteOptions sync;
  sync.sync = true;
  db_->Write(sync, &batch);
}

// Has to finish before the batch is sent. If the flag came later, a crash in the middle of sending
// would leave a record that looks as if it had never gone out.
void LocalStore::markInFlight(std::uint64_t seq) {
  std::string value;
  if (!db_ || !db_->Get(leveldb::ReadOptions(), queueKey(seq), &value).ok()) return;
  Json j = parse(value);
  if (!j.is_object()) return;
  j["f"] = true;
  leveldb::WriteOptions sync;
  sync.sync = true;
  db_->Put(sync, queueKey(seq), j.dump());
}

namespace {
// Reads the raw record instead of going through _read(), so a batch with one unreadable write
// still gives the paths that can be read.
QStringList pathsOf(const Json& record) {
  QStringList paths;
  if (record.is_object() && record.contains("w") && record["w"].is_array())
    for (const auto& w : record["w"])
      if (w.is_object() && w.contains("p") && w["p"].is_string()) {
        const QString p = QString::fromStdString(w["p"].get<std::string>());
        if (!paths.contains(p)) paths << p;
      }
  return paths;
}
}  // namespace

void LocalStore::confirmed(std::uint64_t seq) {
  std::string value;
  // A number that is no longer queued ends here, so a repeated call does not lower the counts
  // twice.
  if (!db_ || !db_->Get(leveldb::ReadOptions(), queueKey(seq), &value).ok()) return;
  // The queue entry, the spent marker and the lowered counts go in one batch; split up, a crash
  // between them could lose the marker or leave a document pending for good.
  leveldb::WriteBatch batch;
  batch.Delete(queueKey(seq));
  const Json record = parse(value);
  // Its marker has done its work (the batch is known to have landed): it goes too.
  if (record.is_object() && record.contains("m") && record["m"].is_string() && !record["m"].get<std::string>().empty())
    batch.Put(markerKey(QString::fromStdString(record["m"].get<std::string>())), "");
  for (const QString& path : pathsOf(record)) {
    std::string raw;
    if (!db_->Get(leveldb::ReadOptions(), docKey(path), &raw).ok()) continue;
    Json rec = parse(raw);
    if (!rec.is_object()) continue;
    // With two batches pending the count goes from 2 to 1 and the local view stays protected; at 0
    // putFromServer() may replace it.
    rec["p"] = std::max(0, rec.value("p", 0) - 1);
    rec["u"] = "";  // the server's own time is learnt at the next read
    batch.Put(docKey(path), rec.dump());
  }
  leveldb::WriteOptions sync;
  sync.sync = true;
  if (db_->Write(sync, &batch).ok()) {
    --queued_;
    // Only finishing the head moves the start. A later batch that ends first leaves it, as the
    // head is still queued.
    if (seq == headFrom_) headFrom_ = seq + 1;
  }
}

void LocalStore::dropped(std::uint64_t seq) {
  std::string value;
  if (!db_ || !db_->Get(leveldb::ReadOptions(), queueKey(seq), &value).ok()) return;
  leveldb::WriteBatch batch;
  batch.Delete(queueKey(seq));
  for (const QString& path : pathsOf(parse(value))) {
    std::string raw;
    if (!db_->Get(leveldb::ReadOptions(), docKey(path), &raw).ok()) continue;
    Json rec = parse(raw);
    const int left = rec.is_object() ? rec.value("p", 0) - 1 : 0;
    // With no other batch pending the record goes, so the cache no longer answers for this
    // document. If another queued batch touches it, the record stays with the lower count, which
    // that batch will need when it ends.
    if (left <= 0) {
      batch.Delete(docKey(path));
      --cached_;
    } else {
      rec["p"] = left;
      batch.Put(docKey(path), rec.dump());
    }
  }
  leveldb::WriteOptions sync;
  sync.sync = true;
  if (db_->Write(sync, &batch).ok()) {
    --queued_;
    if (seq == headFrom_) headFrom_ = seq + 1;
  }
}
