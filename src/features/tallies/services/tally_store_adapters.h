#pragma once

// The tally library's sheet store and file store over the app's own: the saved-sheet hub
// of each tally kind (core/sheets) and the user's file store (ZephylService). The app's
// start installs them.

#include "core/sheets/sheet_hub.h"
#include "core/sheets/sheet_kind.h"
#include "features/tallies/services/tally_store.h"

// The sheet kind a tally kind's files are kept under.
SheetKind sheetKindOf(TallyKind kind);

class SheetHubTallies final : public TallySheetHub {
 public:
  explicit SheetHubTallies(TallyKind kind) : kind_(kind), hub_(sheetKindOf(kind)) {}
  TallyKind kind() const override { return kind_; }
  QCoro::Task<QList<TallyStoreSheet>> sheets() override;
  QCoro::Task<std::optional<Json>> read(QString name) override;
  QCoro::Task<void> write(QString name, Json map, bool keepDate) override;
  QCoro::Task<void> remove(QString name) override;

 private:
  TallyKind kind_;
  SheetHub hub_;
};

class ZephylTallyFiles final : public TallyFileStore {
 public:
  QCoro::Task<TallyStoredFile> add(QString name, QByteArray bytes, QString mimeType, QString folder,
                                   QString category) override;
  QCoro::Task<QList<TallyStoredFile>> list() override;
  QCoro::Task<QByteArray> bytesOf(TallyStoredFile file) override;
};

namespace TallyStores {
// Makes the hubs and the file store the tallies' own for the life of the process.
void install();
}  // namespace TallyStores
