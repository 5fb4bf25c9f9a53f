#pragma once

#include "core/platform/document_store.h"
#include "core/startup/firebase_ready.h"

#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <optional>

// The cloud document store in memory. Writes replace server timestamps by a
// fixed text. A test can make calls fail: `failWhen` is asked before every
// call with the operation ("get", "set", "update", "delete", "query", "add")
// and the path, and answers an error code to throw, or none.
class MemoryDocumentStore final : public DocumentStore {
 public:
  QCoro::Task<std::optional<Json>> getDocument(QString path) override;
  QCoro::Task<void> setDocument(QString path, Json data, bool merge) override;
  QCoro::Task<void> updateDocument(QString path, Json data) override;
  QCoro::Task<void> deleteDocument(QString path) override;
  QCoro::Task<std::vector<StoredDocument>> queryCollection(QString collectionPath) override;
  QCoro::Task<QString> addDocument(QString collectionPath, Json data) override;

  // Registers a fresh store in PluginRegistry and answers it.
  static std::shared_ptr<MemoryDocumentStore> install();

  std::function<std::optional<QString>(const QString& op, const QString& path)> failWhen;
  // Every second write ("set", "update", "add") fails with this code: the 2nd, 4th, ...
  std::optional<QString> failEverySecondWrite;
  bool throwNonStoreError = false;  // failures throw std::logic_error instead

  std::optional<Json> doc(const QString& path) const;
  void put(const QString& path, Json data) { docs_[path] = std::move(data); }
  // Documents directly under a collection, in id order.
  std::vector<StoredDocument> documentsOf(const QString& collectionPath) const;
  QStringList calls;  // "op path", in order
  int writes = 0;

 private:
  void _check(const QString& op, const QString& path);
  std::map<QString, Json> docs_;
  int added_ = 0;
};

// The cloud client's sign-in for tests.
class FakeCloudSession final : public CloudSession {
 public:
  std::optional<CloudUser> currentUser() const override { return user; }
  QCoro::Task<void> refreshIdToken() override;
  static std::shared_ptr<FakeCloudSession> install();

  std::optional<CloudUser> user;
  int refreshes = 0;
  std::function<void()> onRefresh;  // e.g. grants a permission
};
