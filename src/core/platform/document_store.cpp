#include "core/platform/document_store.h"

#include "core/platform/plugin_registry.h"

DocumentStore* DocumentStore::registered() { return PluginRegistry::instance().get<DocumentStore>(); }

QCoro::Task<long long> DocumentStore::countQuery(Query query) {
  const std::vector<StoredDocument> docs = co_await runQuery(std::move(query));
  co_return static_cast<long long>(docs.size());
}
