#include "features/tallies/controllers/tally_drafts.h"
#include "features/tallies/services/tally_workspace.h"

#include "core/utils/json.h"
#include "features/tallies/controllers/tally_editor_controller.h"
#include "features/tallies/exports/tally_report.h"
#include "features/tallies/models/tally_json.h"
#include "features/tallies/services/tally_settings_store.h"

TallyWorkspace::TallyWorkspace(TallyEditorController& controller)
    : TallyHubWorkspace(controller, controller.kind(), "The tally editor has closed.") {}

std::optional<QString> TallyWorkspace::sheetName() const {
  return controller_ ? controller_->savedName() : std::nullopt;
}

AutoSaveMixin* TallyWorkspace::autoSave() { return controller_ ? &controller_->drafts() : nullptr; }

const TallyHeader& TallyWorkspace::header(const TallyEditorController& c) const { return c.sheet().header; }

Json TallyWorkspace::sheetJson(const TallyEditorController& c) const { return c.sheet().toJson(); }

bool TallyWorkspace::loadSaved(TallyEditorController& c, const Json& data, const QString& name) {
  try {
    c.load(TallySheet::fromJson(data, kind_), name);
  } catch (const TallyFormatError& e) {
    qDebug().noquote() << "Saved tally " + name + " could not be read: " + e.message();
    return false;
  }
  return true;
}

QCoro::Task<SheetReport> TallyWorkspace::buildReport() {
  const TallySheet sheet = _c().sheet();
  const TallySettings settings = TallySettingsStore::instance().settings();
  auto building = TallyReport::sheet(sheet, settings);
  co_return co_await building;
}
