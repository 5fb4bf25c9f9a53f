#include "fakes/memory_document_store.h"

#include "core/platform/plugin_registry.h"

#include <stdexcept>

namespace {
Json _resolveTimestamps(Json data) {
  if (data.is_object()) {
    for (auto it = data.begin(); it != data.end(); ++it) {
      if (DocumentStore::isServerTimestamp(it.value()))
        it.value() = "2026-01-01T00:00:00Z";
      else
        it.value() = _resolveTimestamps(it.value());
    }
  }
  return data;
}
}  // namespace

void MemoryDocumentStore::_check(const QString& op, const QString& path) {
  calls << op + " " + path;
  const bool write = op == "set" || op == "update" || op == "add";
  std::optional<QString> code;
  if (write) {
    ++writes;
    if (failEverySecondWrite && writes % 2 == 0) code = failEverySecondWrite;
  }
  if (!code && failWhen) code = failWhen(op, path);
  if (!code) return;
  if (throwNonStoreError) throw std::logic_error(("not a store error: " + *code).toStdString());
  throw DocumentStoreError(*code, op + " " + path + " failed");
}

std::optional<Json> MemoryDocumentStore::doc(const QString& path) const {
  auto it = docs_.find(path);
  if (it == docs_.end()) return std::nullopt;
  return it->second;
}

std::vector<StoredDocument> MemoryDocumentStore::documentsOf(const QString& collectionPath) const {
  std::vector<StoredDocument> out;
  const QString prefix = collectionPath + "/";
  for (const auto& [path, data] : docs_) {
    if (!path.startsWith(prefix)) continue;
    const QString rest = path.mid(prefix.size());
    if (rest.contains('/')) continue;
    out.push_back(StoredDocument{rest, data});
  }
  return out;
}

QCoro::Task<std::optional<Json>> MemoryDocumentStore::getDocument(QString path) {
  _check("get", path);
  co_return doc(path);
}

QCoro::Task<void> MemoryDocumentStore::setDocument(QString path, Json data, bool merge) {
  _check("set", path);
  data = _resolveTimestamps(std::move(data));
  auto it = docs_.find(path);
  if (merge && it != docs_.end() && it->second.is_object()) {
    for (auto f = data.begin(); f != data.end(); ++f) it->second[f.key()] = f.value();
  } else {
    docs_[path] = std::move(data);
  }
  co_return;
}

QCoro::Task<void> MemoryDocumentStore::updateDocument(QString path, Json data) {
  _check("update", path);
  auto it = docs_.find(path);
  if (it == docs_.end()) throw DocumentStoreError("not-found", "no document " + path);
  data = _resolveTimestamps(std::move(data));
  for (auto f = data.begin(); f != data.end(); ++f) it->second[f.key()] = f.value();
  co_return;
}

QCoro::Task<void> MemoryDocumentStore::deleteDocument(QString path) {
  _check("delete", path);
  docs_.erase(path);
  co_return;
}

QCoro::Task<std::vector<StoredDocument>> MemoryDocumentStore::queryCollection(QString collectionPath) {
  _check("query", collectionPath);
  co_return documentsOf(collectionPath);
}

QCoro::Task<QString> MemoryDocumentStore::addDocument(QString collectionPath, Json data) {
  _check("add", collectionPath);
  const QString id = QStringLiteral("doc%1").arg(++added_, 4, 10, QChar('0'));
  docs_[collectionPath + "/" + id] = _resolveTimestamps(std::move(data));
  co_return id;
}

std::shared_ptr<MemoryDocumentStore> MemoryDocumentStore::install() {
  auto store = std::make_shared<MemoryDocumentStore>();
  PluginRegistry::instance().add<DocumentStore>("cloud_firestore", store);
  return store;
}

QCoro::Task<void> FakeCloudSession::refreshIdToken() {
  ++refreshes;
  if (onRefresh) onRefresh();
  co_return;
}

std::shared_ptr<FakeCloudSession> FakeCloudSession::install() {
  auto session = std::make_shared<FakeCloudSession>();
  PluginRegistry::instance().add<CloudSession>("firebase_auth", session);
  return session;
}
