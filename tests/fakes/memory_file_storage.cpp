/*
 * Keeps uploaded objects in a map from path to metadata and bytes and answers the storage calls
 * from it. _check logs a call and may refuse it before the map is touched, and failures reach the
 * caller as StorageError. uploadFile reads the local file and goes through upload; the other calls
 * by path report an object that is not there.
 */
#include "fakes/memory_file_storage.h"

#include "core/platform/document_store.h"
#include "core/platform/plugin_registry.h"
#include "core/utils/json.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSaveFile>
#include <set>

void MemoryFileStorage::_check(const QString& op, const QString& path) {
  calls << op + " " + path;
  // Only a listing may have a path without valid segments, since the empty folder is the root.
  // This comes before failWhen, which is therefore not asked about bad paths.
  if (!DocumentStore::segments(path) && op != "list") throw StorageError("invalid-argument", "bad path " + path);
  if (failWhen)
    if (auto code = failWhen(op, path)) throw StorageError(*code, op + " " + path + " failed");
}

QCoro::Task<StorageObject> MemoryFileStorage::upload(QString path, QByteArray bytes, QString contentType,
                                                     TransferProgress progress,
                                                     std::shared_ptr<TransferCancel> cancel) {
  _check("upload", path);
  // Cancelling is looked at once, before any progress; a cancelled upload is logged but stores
  // nothing.
  if (cancel && cancel->isCancelled()) throw StorageError("canceled", "upload cancelled");
  if (progress) {
    // Two reports, none and all of the bytes; an empty upload reports 0 of 0 twice.
    progress(0, bytes.size());
    progress(bytes.size(), bytes.size());
  }
  StorageObject o{path,
                  bytes.size(),
                  contentType,
                  QDateTime::currentDateTimeUtc(),
                  QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toBase64()),
                  Json::object()};
  // An object already at this path is replaced, bytes and metadata together.
  objects[path] = {o, bytes};
  co_return o;
}

QCoro::Task<StorageObject> MemoryFileStorage::uploadFile(QString path, QString localFile, QString contentType,
                                                         TransferProgress progress,
                                                         std::shared_ptr<TransferCancel> cancel) {
  QFile f(localFile);
  // An unreadable file fails before _check, so it leaves no entry in `calls`. Otherwise the one
  // entry is "upload".
  if (!f.open(QIODevice::ReadOnly)) throw StorageError("invalid-argument", "cannot read " + localFile);
  co_return co_await upload(path, f.readAll(), contentType, progress, cancel);
}

QCoro::Task<QByteArray> MemoryFileStorage::download(QString path, long long maxBytes) {
  _check("download", path);
  auto it = objects.find(path);
  if (it == objects.end()) throw StorageError("object-not-found", "no object " + path);
  // The limit itself is allowed: with maxBytes 10, ten bytes pass and eleven throw.
  if (it->second.second.size() > maxBytes) throw StorageError("download-size-exceeded", "larger than the limit");
  QByteArray bytes = it->second.second;  // a copy: GCC 12 moves from a co_returned member
  co_return bytes;
}

QCoro::Task<StorageObject> MemoryFileStorage::downloadToFile(QString path, QString localFile, TransferProgress progress,
                                                             std::shared_ptr<TransferCancel> cancel) {
  _check("download", path);
  auto it = objects.find(path);
  if (it == objects.end()) throw StorageError("object-not-found", "no object " + path);
  // A missing object is reported even when the transfer is already cancelled.
  if (cancel && cancel->isCancelled()) throw StorageError("canceled", "download cancelled");
  // The local file is replaced only on commit, so a failed write keeps its old content.
  QSaveFile f(localFile);
  if (!f.open(QIODevice::WriteOnly)) throw StorageError("unknown", "cannot write " + localFile);
  f.write(it->second.second);
  if (!f.commit()) throw StorageError("unknown", "cannot write " + localFile);
  if (progress) progress(it->second.second.size(), it->second.second.size());
  StorageObject o = it->second.first;  // a copy: GCC 12 moves from a co_returned member
  co_return o;
}

QCoro::Task<StorageObject> MemoryFileStorage::metadata(QString path) {
  _check("metadata", path);
  auto it = objects.find(path);
  if (it == objects.end()) throw StorageError("object-not-found", "no object " + path);
  StorageObject o = it->second.first;  // a copy: GCC 12 moves from a co_returned member
  co_return o;
}

QCoro::Task<StorageListing> MemoryFileStorage::list(QString folder, int maxResults, QString) {
  _check("list", folder);
  StorageListing out;
  std::set<QString> prefixes;
  const QString prefix = folder.isEmpty() ? QString() : folder + "/";
  for (const auto& [path, o] : objects) {
    if (!path.startsWith(prefix)) continue;
    const QString rest = path.mid(prefix.size());
    // Deeper objects appear only as their next folder, once each: listing "a" over "a/x", "a/b/y"
    // and "a/b/z" gives the item "a/x" and the prefix "a/b". maxResults limits the items, not the
    // prefixes.
    if (rest.contains(u'/')) prefixes.insert(prefix + rest.section(u'/', 0, 0));
    else if (static_cast<int>(out.items.size()) < maxResults) out.items.push_back(o.first);
  }
  out.prefixes.assign(prefixes.begin(), prefixes.end());
  co_return out;
}

QCoro::Task<void> MemoryFileStorage::remove(QString path) {
  _check("remove", path);
  // erase answers how many entries it removed, so 0 means there was no such object.
  if (!objects.erase(path)) throw StorageError("object-not-found", "no object " + path);
  co_return;
}

std::shared_ptr<MemoryFileStorage> MemoryFileStorage::install() {
  auto s = std::make_shared<MemoryFileStorage>();
  PluginRegistry::instance().add<FileStorage>("cloud_storage", s);
  return s;
}
