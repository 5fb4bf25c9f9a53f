#include "features/files/assistant/agent_store.h"

#include "agent/bridge/store_ports.h"
#include "features/files/services/folder_paths.h"
#include "features/files/services/zephyl_service.h"

namespace {

StoredFile storedFile(const BrainFile& f) {
  StoredFile out;
  out.name = f.name();
  out.mimeType = f.mimeType();
  out.size = f.size();
  out.sizeText = formatBytes(f.size());
  out.date = f.date();
  out.onDevice = f.local.has_value();
  out.inCloud = f.cloud.has_value();
  out.bytes = [f]() -> QCoro::Task<QByteArray> {
    auto reading = ZephylService::instance().bytesOf(f);
    co_return co_await reading;
  };
  return out;
}

// The cloud file service's failures reach the tool as its own error; the rest pass on.
template <typename T>
QCoro::Task<T> storeCall(QCoro::Task<T> task) {
  try {
    co_return co_await task;
  } catch (const CloudFileException& e) {
    throw StoreError(e.code(), e.message());
  }
}

}  // namespace

void installAgentStore() {
  AppStorePorts& stores = AppStorePorts::instance();
  stores.list = []() -> QCoro::Task<StoreListing> {
    auto listing = storeCall(ZephylService::instance().list());
    const QList<BrainFile> files = co_await listing;
    StoreListing out;
    for (const BrainFile& f : files) out.files.push_back(storedFile(f));
    out.best = [files](const QString& query) -> std::optional<std::size_t> {
      const QList<BrainSearchResult> hits = ZephylService::rank(files, query, 1);
      if (hits.isEmpty()) return std::nullopt;
      const qsizetype at = files.indexOf(hits.first().file);
      if (at < 0) return std::nullopt;
      return std::size_t(at);
    };
    co_return out;
  };
  stores.search = [](QString query, int maxCount) -> QCoro::Task<std::vector<StoreHit>> {
    auto searching = storeCall(ZephylService::instance().search(std::move(query), maxCount));
    const QList<BrainSearchResult> hits = co_await searching;
    std::vector<StoreHit> out;
    for (const BrainSearchResult& h : hits) out.push_back(StoreHit{storedFile(h.file), h.score, h.snippet});
    co_return out;
  };
  stores.add = [](QString name, QByteArray bytes, QString mimeType, QString where) -> QCoro::Task<StoredFile> {
    ZephylAddOptions options;
    options.where = where == QLatin1String("device")  ? BrainWhere::device
                    : where == QLatin1String("cloud") ? BrainWhere::cloud
                                                      : BrainWhere::both;
    auto adding =
        storeCall(ZephylService::instance().add(std::move(name), std::move(bytes), std::move(mimeType), options));
    const BrainFile stored = co_await adding;
    co_return storedFile(stored);
  };
}
