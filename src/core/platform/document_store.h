#pragma once

#include "core/utils/json.h"

#include <qcoro/qcorotask.h>

#include <QString>
#include <optional>
#include <stdexcept>
#include <vector>

// A failure of the cloud document store. `code` is the store's own error code:
// "permission-denied", "unavailable", "not-found", "unauthenticated",
// "deadline-exceeded", "invalid-argument", "internal" and so on.
class DocumentStoreError : public std::runtime_error {
 public:
  DocumentStoreError(QString code, const QString& message)
      : std::runtime_error((code + ": " + message).toStdString()), code_(std::move(code)) {}
  const QString& code() const { return code_; }

 private:
  QString code_;
};

struct StoredDocument {
  QString id;  // the last path segment
  Json data = Json::object();
  bool operator==(const StoredDocument&) const = default;
};

// The cloud document store as the app sees it. Paths are slash-separated:
// "users/<uid>" is a document, "users/<uid>/mud_pumps" a collection. Every
// operation fails with DocumentStoreError; the cloud client of the runner
// implements it, tests use MemoryDocumentStore. Registered in PluginRegistry.
class DocumentStore {
 public:
  virtual ~DocumentStore() = default;

  // The document's data, or none when it does not exist.
  virtual QCoro::Task<std::optional<Json>> getDocument(QString path) = 0;
  // Writes a document; with `merge` the fields not named in `data` stay.
  virtual QCoro::Task<void> setDocument(QString path, Json data, bool merge) = 0;
  // Changes the named fields of an existing document; fails with "not-found" otherwise.
  virtual QCoro::Task<void> updateDocument(QString path, Json data) = 0;
  // Deleting a document that does not exist succeeds.
  virtual QCoro::Task<void> deleteDocument(QString path) = 0;
  // Every document of a collection, in the store's order.
  virtual QCoro::Task<std::vector<StoredDocument>> queryCollection(QString collectionPath) = 0;
  // Adds a document with a generated identifier and answers that identifier.
  virtual QCoro::Task<QString> addDocument(QString collectionPath, Json data) = 0;

  // The value that asks the store to put its own time into a field on writing.
  static Json serverTimestamp() { return Json{{"$serverTimestamp", true}}; }
  static bool isServerTimestamp(const Json& v) {
    return v.is_object() && v.size() == 1 && v.contains("$serverTimestamp");
  }

  // The registered store, or nullptr when the cloud client is not there.
  static DocumentStore* registered();
};
