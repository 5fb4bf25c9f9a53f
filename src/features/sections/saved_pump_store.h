#pragma once

#include "core/database/firestore_service.h"
#include "core/utils/json_fwd.h"

#include <qcoro/qcorotask.h>

#include <QString>
#include <optional>
#include <vector>

// The pumps the pump dialogs offer, in the signed-in user's cloud collections: the favourite
// pumps ("saved_mud_pumps", one per name) and the pump library ("mud_pumps", read). Keeps no
// state; every call reads afresh. For a guest there are no favourites and none are kept.
class SavedPumpStore {
 public:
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

  static inline const QString kFavorites = QStringLiteral("saved_mud_pumps");
  static inline const QString kLibrary = QStringLiteral("mud_pumps");

 private:
  static QCoro::Task<PumpSave> _write(QString name, Json pump);
  static QCoro::Task<PumpSave> _answer(PumpSave result);
  FirestoreService store_;
};
