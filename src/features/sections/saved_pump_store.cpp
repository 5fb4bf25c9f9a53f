#include "features/sections/saved_pump_store.h"

#include "core/l10n/app_strings.h"
#include "core/utils/json.h"
#include "l10n/kill_sheet_storage_texts.h"
#include "l10n/kill_sheets_texts.h"

std::optional<QString> SavedPumpStore::favoriteNameProblem(const QString& name) {
  // The name is the document's identifier inside the store's path: a slash would name a
  // document of another collection, and dot names step out of this one.
  if (name.trimmed().isEmpty()) return killSheetsTexts(AppStrings::current()).ksEnterNameFirst();
  if (name.contains(QLatin1Char('/')) || name == QLatin1String(".") || name == QLatin1String(".."))
    return killSheetStorageTexts(AppStrings::current()).ksFavoriteNameInvalid();
  return std::nullopt;
}

QCoro::Task<SavedPumpStore::PumpSave> SavedPumpStore::saveMudPump(const QString& name, Json& pump) {
  // Not a coroutine: the caller's map is changed before anything waits.
  if (auto problem = favoriteNameProblem(name)) {
    PumpSave refused;
    refused.refused = std::move(problem);
    return _answer(std::move(refused));
  }
  if (!pump.is_object()) pump = Json::object();
  pump["name"] = name.toStdString();
  return _write(name, pump);
}

QCoro::Task<SavedPumpStore::PumpSave> SavedPumpStore::_answer(PumpSave result) {
  PumpSave out = std::move(result);
  co_return out;
}

QCoro::Task<SavedPumpStore::PumpSave> SavedPumpStore::_write(QString name, Json pump) {
  FirestoreService store;
  auto write = store.setDocument(kFavorites, name, std::move(pump));
  const bool saved = co_await write;
  PumpSave out;
  out.saved = saved;
  co_return out;
}

QCoro::Task<std::vector<Json>> SavedPumpStore::getSavedMudPumps() {
  auto read = store_.getCollectionData(kFavorites);
  std::vector<Json> out = co_await read;
  co_return out;
}

QCoro::Task<bool> SavedPumpStore::deleteSavedMudPump(QString name) {
  if (favoriteNameProblem(name)) co_return false;
  auto removal = store_.deleteDocument(kFavorites, name);
  const bool done = co_await removal;
  co_return done;
}

QCoro::Task<std::vector<Json>> SavedPumpStore::getLiteMudPumps() {
  auto read = store_.getCollectionData(kLibrary);
  std::vector<Json> out = co_await read;
  co_return out;
}
