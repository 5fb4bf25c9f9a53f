#pragma once

#include "core/database/firestore_service.h"
#include "core/utils/json_fwd.h"
#include "features/sections/saved_pump_store.h"

#include <qcoro/qcorotask.h>

#include <QString>
#include <optional>
#include <vector>

// The kill sheets' records in the signed-in user's cloud collections: the old saved kill
// sheets ("kill_sheets", read only: sheets now live in the file store and the old ones are
// copied there once), and the favourite pumps and the pump library of SavedPumpStore. Keeps
// no state; every call reads afresh. For a guest the old sheets are none.
class KillSheetStorageService : public SavedPumpStore {
 public:
  // The kind of an old kill-sheet record: its "sheetKind" when that is a text; else
  // "surface" with "wellSections", "advanced" with "selectedPumpIndices", "lite" with
  // "activeMudPumpIndex"; else none.
  static std::optional<QString> kindOf(const Json& record);

  // The old records of one kind ("surface", "lite", "advanced"), with "id", in the store's
  // order; empty when the read failed.
  QCoro::Task<std::vector<Json>> listSheetsOfKind(QString kind);
  // The same, none when the read failed (the one-time import must not count a failed read
  // as an empty collection).
  QCoro::Task<std::optional<std::vector<Json>>> readSheetsOfKind(QString kind);
  // One summary per old record: "name" (its id), "modifiedAt" (as stored, or null),
  // "sectionsCount" (casings + holes), "componentsCount" (drillStrings), "pumpsCount"
  // (mudPumps). A list key that is missing, null or not a list counts 0.
  QCoro::Task<std::vector<Json>> listSheetsWithData();

  static inline const QString kSheets = QStringLiteral("kill_sheets");

 private:
  FirestoreService store_;
};
