#include "features/tallies/string_builder/string_build_workspace.h"

#include "core/utils/json.h"
#include "features/tallies/services/tally_settings_store.h"
#include "features/tallies/string_builder/string_build_controller.h"
#include "features/tallies/string_builder/string_report.h"

StringBuildWorkspace::StringBuildWorkspace(StringBuildController& controller)
    : TallyHubWorkspace(controller, TallyKind::string, "The string builder has closed.") {}

std::optional<QString> StringBuildWorkspace::sheetName() const {
  return controller_ ? controller_->name() : std::nullopt;
}

AutoSaveMixin* StringBuildWorkspace::autoSave() { return controller_.data(); }

const TallyHeader& StringBuildWorkspace::header(const StringBuildController& c) const { return c.build().header; }

Json StringBuildWorkspace::sheetJson(const StringBuildController& c) const { return c.build().toJson(); }

bool StringBuildWorkspace::loadSaved(StringBuildController& c, const Json& data, const QString& name) {
  c.load(StringBuild::fromJson(data), name);
  return true;
}

QCoro::Task<SheetReport> StringBuildWorkspace::buildReport() {
  const StringBuild build = _c().build();
  const TallySettings settings = TallySettingsStore::instance().settings();
  auto building = StringReport::build(build, settings);
  co_return co_await building;
}
