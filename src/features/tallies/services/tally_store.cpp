#include "features/tallies/services/tally_store.h"

#include "core/sheets/sheet_hub.h"
#include "core/utils/json.h"

#include <stdexcept>

namespace {

const char* const kNoStore = "The file store is not available.";

class NoHub final : public TallySheetHub {
 public:
  explicit NoHub(TallyKind kind) : kind_(kind) {}
  TallyKind kind() const override { return kind_; }
  QCoro::Task<QList<TallyStoreSheet>> sheets() override {
    throw std::runtime_error(kNoStore);
    co_return {};
  }
  QCoro::Task<std::optional<Json>> read(QString) override {
    throw std::runtime_error(kNoStore);
    co_return std::nullopt;
  }
  QCoro::Task<void> write(QString, Json, bool) override {
    throw std::runtime_error(kNoStore);
    co_return;
  }
  QCoro::Task<void> remove(QString) override {
    throw std::runtime_error(kNoStore);
    co_return;
  }

 private:
  TallyKind kind_;
};

class NoFileStore final : public TallyFileStore {
 public:
  QCoro::Task<TallyStoredFile> add(QString, QByteArray, QString, QString, QString) override {
    throw std::runtime_error(kNoStore);
    co_return {};
  }
  QCoro::Task<QList<TallyStoredFile>> list() override {
    throw std::runtime_error(kNoStore);
    co_return {};
  }
  QCoro::Task<QByteArray> bytesOf(TallyStoredFile) override {
    throw std::runtime_error(kNoStore);
    co_return {};
  }
};

TallySheetHub::Factory& factory() {
  static TallySheetHub::Factory f;
  return f;
}
TallyFileStore* g_files = nullptr;

}  // namespace

// Named as every saved sheet's file is.
QString TallySheetHub::fileNameOf(const QString& name) { return SheetHub::fileNameOf(name); }

std::unique_ptr<TallySheetHub> TallySheetHub::of(TallyKind kind) {
  if (factory()) return factory()(kind);
  return std::make_unique<NoHub>(kind);
}

void TallySheetHub::install(Factory f) { factory() = std::move(f); }

TallyFileStore& TallyFileStore::instance() {
  static NoFileStore none;
  return g_files ? *g_files : none;
}

void TallyFileStore::setInstance(TallyFileStore* store) { g_files = store; }
