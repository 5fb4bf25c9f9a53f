#include "features/trip_sheet/services/trip_storage_service.h"

#include "core/database/firestore_service.h"
#include "core/utils/error_text.h"
#include "core/utils/json.h"
#include "features/trip_sheet/models/trip_legacy.h"

#include <QDebug>
#include <algorithm>
#include <limits>
#include <stdexcept>

QCoro::Task<std::vector<TripDocumentP>> TripStorageService::loadAllSheets() {
  std::vector<TripDocumentP> out;
  try {
    FirestoreService store;
    auto reading = store.tryGetCollectionData(QStringLiteral("trip_sheets"));
    const std::optional<std::vector<Json>> records = co_await reading;
    if (!records) throw std::runtime_error("the collection could not be read");
    for (const Json& r : *records) {
      try {
        out.push_back(TripLegacy::read(r));
      } catch (...) {
        // The import runs once: a damaged record must not keep the others out for good.
        qDebug().noquote() << QStringLiteral("Trip sheet not imported: ") + currentErrorText();
      }
    }
  } catch (...) {
    // A failed read is no empty collection: the one-time copy must be tried again.
    qDebug().noquote() << QStringLiteral("Failed to load trip sheets from Firestore: ") + currentErrorText();
    throw;
  }
  auto when = [](const TripDocumentP& d) {
    return d->modifiedAt.isValid() ? d->modifiedAt.at.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
  };
  std::stable_sort(out.begin(), out.end(), [&](const auto& a, const auto& b) { return when(a) > when(b); });
  co_return out;
}
