#include "core/sheets/hub_sheet_workspace.h"

#include "core/utils/error_text.h"

#include <QDebug>
#include <algorithm>
#include <limits>

HubSheetWorkspace::HubSheetWorkspace(SheetKind kind, Listing listing) : hub_(kind), listing_(std::move(listing)) {}

void HubSheetWorkspace::newestFirst(QList<SavedSheetEntry>& entries) {
  const auto when = [](const SavedSheetEntry& e) {
    return e.modified && e.modified->isValid() ? e.modified->toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
  };
  std::stable_sort(entries.begin(), entries.end(), [&](const auto& a, const auto& b) { return when(a) > when(b); });
}

QCoro::Task<QList<SavedSheetEntry>> HubSheetWorkspace::listSaved() {
  // The frame may drop the workspace while the listing waits: nothing of it is read after
  // the first wait.
  const SheetHub hub = hub_;
  const Listing listing = listing_;
  if (listing.legacy) {
    try {
      auto importing = hub.importOnce(listing.legacy);
      co_await importing;
    } catch (...) {
      qDebug().noquote() << listing.legacyWhat + QStringLiteral(" not imported yet: ") + currentErrorText();
    }
  }
  auto reading = hub.sheets();
  const QList<SheetRecord> records = co_await reading;
  QList<SavedSheetEntry> out;
  out.reserve(records.size());
  for (const SheetRecord& r : records)
    if (std::optional<SavedSheetEntry> e = listing.entryOf(r)) out.append(std::move(*e));
  if (listing.newestFirst) newestFirst(out);
  co_return out;
}

QCoro::Task<void> HubSheetWorkspace::deleteSaved(SavedSheetEntry entry) {
  const SheetHub hub = hub_;
  auto removing = hub.remove(entry.identifier);
  co_await removing;
}

QCoro::Task<void> HubSheetWorkspace::keepFile(QString fileName, QByteArray bytes, QString mimeType) {
  const SheetHub hub = hub_;
  auto keeping = hub.keep(std::move(fileName), std::move(bytes), std::move(mimeType));
  co_await keeping;
}
