#include "features/kill_sheet/services/kill_sheet_storage_service.h"

#include "core/l10n/app_strings.h"
#include "core/utils/json.h"
namespace {

// The number of items of a list key; anything but a list counts none.
long long countOf(const Json& record, const char* key) {
  const Json* v = json::list(record, key);
  return v ? static_cast<long long>(v->size()) : 0;
}

}  // namespace

std::optional<QString> KillSheetStorageService::kindOf(const Json& record) {
  if (!record.is_object()) return std::nullopt;
  if (const Json* k = json::find(record, "sheetKind"); k && k->is_string())
    return QString::fromStdString(k->get_ref<const std::string&>());
  if (json::find(record, "wellSections")) return QStringLiteral("surface");
  if (json::find(record, "selectedPumpIndices")) return QStringLiteral("advanced");
  if (json::find(record, "activeMudPumpIndex")) return QStringLiteral("lite");
  return std::nullopt;
}

QCoro::Task<std::optional<std::vector<Json>>> KillSheetStorageService::readSheetsOfKind(QString kind) {
  auto read = store_.tryGetCollectionData(kSheets);
  std::optional<std::vector<Json>> all = co_await read;
  if (!all) co_return std::nullopt;
  std::vector<Json> out;
  for (Json& r : *all)
    if (kindOf(r) == kind) out.push_back(std::move(r));
  co_return out;
}

QCoro::Task<std::vector<Json>> KillSheetStorageService::listSheetsOfKind(QString kind) {
  auto read = readSheetsOfKind(std::move(kind));
  std::optional<std::vector<Json>> got = co_await read;
  std::vector<Json> out;
  if (got) out = std::move(*got);
  co_return out;
}

QCoro::Task<std::vector<Json>> KillSheetStorageService::listSheetsWithData() {
  auto read = store_.getCollectionData(kSheets);
  const std::vector<Json> all = co_await read;
  std::vector<Json> out;
  out.reserve(all.size());
  for (const Json& r : all) {
    Json s = Json::object();
    const Json* id = json::find(r, "id");
    s["name"] = id ? *id : Json();
    const Json* modified = json::find(r, "modifiedAt");
    s["modifiedAt"] = modified ? *modified : Json();
    s["sectionsCount"] = countOf(r, "casings") + countOf(r, "holes");
    s["componentsCount"] = countOf(r, "drillStrings");
    s["pumpsCount"] = countOf(r, "mudPumps");
    out.push_back(std::move(s));
  }
  co_return out;
}
