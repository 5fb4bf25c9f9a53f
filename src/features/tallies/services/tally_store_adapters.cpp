#include "features/tallies/services/tally_store_adapters.h"

#include "core/utils/json.h"
#include "features/files/services/zephyl_record_views.h"

SheetKind sheetKindOf(TallyKind kind) {
  switch (kind) {
    case TallyKind::bha: return SheetKind::bha;
    case TallyKind::drillPipe: return SheetKind::pipeTally;
    case TallyKind::casing: return SheetKind::casingTally;
    case TallyKind::string: return SheetKind::stringBuild;
  }
  return SheetKind::pipeTally;
}

QCoro::Task<QList<TallyStoreSheet>> SheetHubTallies::sheets() {
  auto listing = hub_.sheets();
  const QList<SheetRecord> records = co_await listing;
  QList<TallyStoreSheet> out;
  out.reserve(records.size());
  for (const SheetRecord& r : records) out.append(TallyStoreSheet{r.data, r.modified, r.name});
  co_return out;
}

QCoro::Task<std::optional<Json>> SheetHubTallies::read(QString name) {
  auto reading = hub_.read(name);
  co_return co_await reading;
}

QCoro::Task<void> SheetHubTallies::write(QString name, Json map, bool keepDate) {
  auto writing = hub_.write(name, map, keepDate);
  co_await writing;
}

QCoro::Task<void> SheetHubTallies::remove(QString name) {
  auto removing = hub_.remove(name);
  co_await removing;
}

namespace {
TallyStoredFile storedOf(const BrainFile& f) { return TallyStoredFile{f.name(), f.folder(), f}; }
}  // namespace

QCoro::Task<TallyStoredFile> ZephylTallyFiles::add(QString name, QByteArray bytes, QString mimeType, QString folder,
                                                   QString category) {
  auto adding = zephylrecords::add(name, bytes, mimeType, folder, category, BrainWhere::both);
  const BrainFile made = co_await adding;
  co_return storedOf(made);
}

QCoro::Task<QList<TallyStoredFile>> ZephylTallyFiles::list() {
  auto listing = zephylrecords::listAs(&storedOf);
  co_return co_await listing;
}

QCoro::Task<QByteArray> ZephylTallyFiles::bytesOf(TallyStoredFile file) {
  auto reading = ZephylService::instance().bytesOf(zephylrecords::fileIn(file.record));
  co_return co_await reading;
}

void TallyStores::install() {
  TallySheetHub::install([](TallyKind kind) { return std::make_unique<SheetHubTallies>(kind); });
  static ZephylTallyFiles files;
  TallyFileStore::setInstance(&files);
}
