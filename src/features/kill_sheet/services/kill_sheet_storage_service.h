#pragma once

#include "core/database/firestore_service.h"
#include "core/utils/json.h"

#include <qcoro/qcorotask.h>

#include <QString>
#include <optional>
#include <vector>

// The kill sheets' records in the signed-in user's cloud collections: the old saved kill
// sheets ("kill_sheets", read only: sheets now live in the file store and the old ones are
// copied there once), the favourite pumps ("saved_mud_pumps", one per name) and the pump
// library ("mud_pumps", read). Keeps no state; every call reads afresh. For a guest the
// first two are empty and favourites are not kept.
class KillSheetStorageService {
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

  // A name that can be a favourite's identifier: not blank, no "/", not "." or "..". The
  // catalogue's text of what is wrong with it, or none when it serves.
  static std::optional<QString> favoriteNameProblem(const QString& name);

  struct PumpSave {
    bool saved = false;
    std::optional<QString> refused;  // the reason to show when the name cannot be used
  };
  // Sets "name" in the caller's map, then merges the map into the favourite of that name.
  // A name that cannot be an identifier is refused: the map and the store stay as they were.
  QCoro::Task<PumpSave> saveMudPump(const QString& name, Json& pump);
  // Every favourite, each with its stored identifier under "id".
  QCoro::Task<std::vector<Json>> getSavedMudPumps();
  // False when the name cannot be an identifier or the store did not delete.
  QCoro::Task<bool> deleteSavedMudPump(QString name);
  // The user's pump library.
  QCoro::Task<std::vector<Json>> getLiteMudPumps();

  static inline const QString kSheets = QStringLiteral("kill_sheets");
  static inline const QString kFavorites = QStringLiteral("saved_mud_pumps");
  static inline const QString kLibrary = QStringLiteral("mud_pumps");

 private:
  static QCoro::Task<PumpSave> _write(QString name, Json pump);
  static QCoro::Task<PumpSave> _answer(PumpSave result);
  FirestoreService store_;
};
