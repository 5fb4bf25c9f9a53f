#include "features/kill_sheet/services/kill_sheet_workspaces.h"
#include "core/diagnostics/detached_task.h"

#include "core/l10n/app_strings.h"
#include "core/utils/error_text.h"
#include "features/kill_sheet/advanced/advanced_surface_sheet_controller.h"
#include "features/kill_sheet/controllers/lite_kill_sheet_controller.h"
#include "core/utils/json.h"
#include "features/kill_sheet/controllers/kill_sheet_controller.h"
#include "features/kill_sheet/export/kill_sheet_reports.h"
#include "features/kill_sheet/services/kill_sheet_facts.h"

#include <QDebug>
#include <algorithm>
#include <stdexcept>

namespace {

const QString kDefaultName = QStringLiteral("Kill sheet");

QCoro::Task<SheetReport> reportOf(SheetReport report) {
  SheetReport out = std::move(report);
  co_return out;
}

}  // namespace

// ---- the shared part

KillSheetWorkspace::KillSheetWorkspace(SheetKind kind, QString legacyKind)
    : HubSheetWorkspace(
          kind, Listing{[](const SheetRecord& r) -> std::optional<SavedSheetEntry> {
                          SavedSheetEntry e;
                          e.identifier = r.name;
                          e.name = r.name;
                          e.modified = r.modified;
                          e.well = killSheetText(r.data, "wellName");
                          e.rig = killSheetText(r.data, "rigName");
                          e.facts = killSheetFacts(r.data);
                          return e;
                        },
                        [legacyKind] { return legacySheets(legacyKind); }, QStringLiteral("Old kill sheets")}) {}

QString KillSheetWorkspace::suggested(const QString& wellName) {
  const QString well = wellName.trimmed();
  return well.isEmpty() ? datedSheetName(kDefaultName) : well;
}

QString KillSheetWorkspace::legacyName(const QString& kind, const Json& record) {
  const QString id = json::textOr(record, "id");
  if (kind != QLatin1String("surface")) return id;
  QString name = id;
  if (const auto sheetName = json::text(record, "sheetName")) name = *sheetName;
  else if (const auto wellName = json::text(record, "wellName")) name = *wellName;
  name = name.trimmed();
  return name.isEmpty() ? datedSheetName(kDefaultName) : name;
}

QCoro::Task<SheetHub::LegacyPairs> KillSheetWorkspace::legacySheets(QString kind) {
  KillSheetStorageService storage;
  auto reading = storage.readSheetsOfKind(kind);
  const std::optional<std::vector<Json>> records = co_await reading;
  // A failed read is no empty collection: the import must not be recorded as done.
  if (!records) throw std::runtime_error("the old kill sheets could not be read");
  SheetHub::LegacyPairs out;
  for (const Json& r : *records) {
    if (!r.is_object()) continue;
    out.append({legacyName(kind, r), r});
  }
  co_return out;
}

// ---- advanced

AdvancedKillSheetWorkspace::AdvancedKillSheetWorkspace(AdvancedSurfaceSheetController& controller)
    : KillSheetWorkspaceOf(controller,
                           {&AdvancedSurfaceSheetController::sheetName, &AdvancedSurfaceSheetController::isDirty},
                           SheetKind::advancedKill, QStringLiteral("advanced")) {}

QCoro::Task<bool> AdvancedKillSheetWorkspace::open(SavedSheetEntry entry) {
  const SheetHub hub = this->hub();
  QPointer<AdvancedSurfaceSheetController> controller = controller_;
  auto reading = hub.read(entry.identifier);
  const std::optional<Json> map = co_await reading;
  if (!map || !controller) co_return false;
  // A map of the wrong kinds is refused whole and leaves the sheet as it was.
  const bool loaded = controller->loadFromJson(*map, entry.identifier);
  if (loaded) opened();
  co_return loaded;
}

QCoro::Task<void> AdvancedKillSheetWorkspace::save(QString name) {
  QPointer<AdvancedSurfaceSheetController> controller = controller_;
  if (!controller) throw std::runtime_error("the kill sheet has been closed");
  const SheetHub hub = this->hub();
  auto writing = hub.write(name, controller->toJson());
  co_await writing;
  if (controller) controller->markSaved(name);
}

void AdvancedKillSheetWorkspace::startNew() {
  if (controller_) controller_->clearData();
}

QCoro::Task<bool> AdvancedKillSheetWorkspace::restoreDraft() {
  QPointer<AdvancedSurfaceSheetController> controller = controller_;
  if (!controller) co_return false;
  auto restoring = controller->restoreDraft();
  const bool applied = co_await restoring;
  if (applied && controller) opened();
  co_return applied;
}

QCoro::Task<SheetReport> AdvancedKillSheetWorkspace::buildReport() {
  if (!controller_) return reportOf(KillSheetReports::advancedOf(AdvancedSheetState{}, AppStrings::current()));
  return KillSheetReports::advanced(*controller_);
}

bool AdvancedKillSheetWorkspace::forgetSavedName() {
  if (controller_) controller_->forgetSavedName();
  return true;
}

// ---- lite

LiteKillSheetWorkspace::LiteKillSheetWorkspace(LiteKillSheetController& controller)
    : KillSheetWorkspaceOf(controller, {&LiteKillSheetController::savedName, &LiteKillSheetController::isDirty},
                           SheetKind::liteKill, QStringLiteral("lite")) {
  QObject::connect(&controller, &ChangeNotifier::changed, &merged_, &ChangeNotifier::notifyChanged);
  if (!controller.lastSavedJson()) controller.setSaved(controller.savedName(), json::dump(controller.toJson()));
}

void LiteKillSheetWorkspace::_settle(const std::optional<QString>& name) {
  if (!controller_) return;
  controller_->setSaved(name, json::dump(controller_->toJson()));
  // The draft on record was written before the save and says "unsaved"; it says what is
  // true now, at once, since the app may close right after a save.
  startDetached(controller_->saveDraftNow(), QStringLiteral("Drafts"));
  merged_.notifyChanged();
}

QCoro::Task<bool> LiteKillSheetWorkspace::open(SavedSheetEntry entry) {
  const SheetHub hub = this->hub();
  QPointer<LiteKillSheetController> controller = controller_;
  auto reading = hub.read(entry.identifier);
  const std::optional<Json> map = co_await reading;
  if (!map || !controller) co_return false;
  if (!controller->loadFromJson(*map)) co_return false;
  _settle(entry.identifier);
  opened();
  co_return true;
}

QCoro::Task<void> LiteKillSheetWorkspace::save(QString name) {
  QPointer<LiteKillSheetController> controller = controller_;
  if (!controller) throw std::runtime_error("the kill sheet has been closed");
  const SheetHub hub = this->hub();
  auto writing = hub.write(name, controller->toJson());
  co_await writing;
  _settle(name);
}

void LiteKillSheetWorkspace::startNew() {
  if (!controller_) return;
  controller_->clearData();
  _settle(std::nullopt);
}

QCoro::Task<bool> LiteKillSheetWorkspace::restoreDraft() {
  QPointer<LiteKillSheetController> controller = controller_;
  if (!controller) co_return false;
  auto restoring = controller->restoreDraft();
  const bool applied = co_await restoring;
  if (applied && controller) {
    merged_.notifyChanged();
    opened();
  }
  co_return applied;
}

QCoro::Task<SheetReport> LiteKillSheetWorkspace::buildReport() {
  if (!controller_) return reportOf(KillSheetReports::liteOf(LiteSheetState{}, AppStrings::current()));
  return KillSheetReports::lite(*controller_);
}

// ---- classic surface

SurfaceKillSheetWorkspace::SurfaceKillSheetWorkspace(KillSheetController& controller, std::function<void()> resync)
    : KillSheetWorkspaceOf(controller, {&KillSheetController::sheetName, &KillSheetController::hasUnsavedChanges},
                           SheetKind::surfaceKill, QStringLiteral("surface")),
      resync_(std::move(resync)) {}

void SurfaceKillSheetWorkspace::_resync() const {
  if (controller_ && resync_) resync_();
}

QCoro::Task<bool> SurfaceKillSheetWorkspace::open(SavedSheetEntry entry) {
  const SheetHub hub = this->hub();
  QPointer<KillSheetController> controller = controller_;
  auto reading = hub.read(entry.identifier);
  const std::optional<Json> map = co_await reading;
  if (!map || !controller) co_return false;
  const std::optional<KillSheetData> data = KillSheetData::fromJson(*map);
  if (!data) co_return false;
  controller->load(*data, entry.name);
  _resync();
  co_return true;
}

QCoro::Task<void> SurfaceKillSheetWorkspace::save(QString name) {
  QPointer<KillSheetController> controller = controller_;
  if (!controller) throw std::runtime_error("the kill sheet has been closed");
  const SheetHub hub = this->hub();
  // The id is taken once: a sheet saved for the first time keeps the id its file was written with.
  const KillSheetData data = controller->_currentData();
  auto writing = hub.write(name, data.toJson());
  co_await writing;
  if (controller) controller->markSaved(name, data.id);
}

void SurfaceKillSheetWorkspace::startNew() {
  if (!controller_) return;
  controller_->newSheet();
  _resync();
}

QCoro::Task<bool> SurfaceKillSheetWorkspace::restoreDraft() {
  QPointer<KillSheetController> controller = controller_;
  if (!controller) co_return false;
  auto restoring = controller->restoreDraft();
  const bool applied = co_await restoring;
  if (applied && controller) _resync();
  co_return applied;
}

QCoro::Task<SheetReport> SurfaceKillSheetWorkspace::buildReport() {
  if (!controller_) return reportOf(KillSheetReports::surfaceOf(KillSheetData{}, 0, AppStrings::current()));
  return KillSheetReports::surface(*controller_);
}
