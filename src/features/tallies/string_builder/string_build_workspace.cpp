#include "features/tallies/string_builder/string_build_workspace.h"

#include "core/l10n/app_strings.h"
#include "core/sheets/sheet_hub.h"
#include "core/utils/json.h"
#include "features/tallies/services/tally_library.h"
#include "features/tallies/services/tally_settings_store.h"
#include "features/tallies/services/tally_workspace.h"
#include "features/tallies/string_builder/string_build_controller.h"
#include "features/tallies/string_builder/string_report.h"

#include "l10n/screen_texts_texts.h"

#include <stdexcept>

StringBuildWorkspace::StringBuildWorkspace(StringBuildController& controller) : _controller(&controller) {}

StringBuildController& StringBuildWorkspace::_c() const {
  if (!_controller) throw std::runtime_error("The string builder has closed.");
  return *_controller;
}

SheetKind StringBuildWorkspace::kind() const { return SheetKind::stringBuild; }

std::optional<QString> StringBuildWorkspace::sheetName() const {
  return _controller ? _controller->name() : std::nullopt;
}

QString StringBuildWorkspace::suggestedName() const {
  QStringList parts;
  if (_controller)
    for (const QString& t : {_controller->build().header.title, _controller->build().header.well})
      if (!t.trimmed().isEmpty()) parts << t.trimmed();
  if (!parts.isEmpty()) return parts.join(QLatin1Char(' '));
  return datedSheetName(screenTextsTexts(AppStrings::current()).sheetNameString());
}

bool StringBuildWorkspace::isDirty() const { return _controller && _controller->dirty(); }
bool StringBuildWorkspace::hasData() const { return _controller && _controller->hasData(); }
ChangeNotifier& StringBuildWorkspace::listenable() { return _c(); }
AutoSaveMixin* StringBuildWorkspace::autoSave() { return _controller.data(); }

QCoro::Task<QList<SavedSheetEntry>> StringBuildWorkspace::listSaved() {
  auto hub = TallySheetHub::of(TallyKind::string);
  auto listing = TallyLibrary::listKind(*hub, TallyKind::string);
  const QList<SavedTally> saved = co_await listing;
  QList<SavedSheetEntry> out;
  for (const SavedTally& s : saved) out.append(TallyWorkspace::entryOf(s.entry));
  co_return out;
}

QCoro::Task<bool> StringBuildWorkspace::open(SavedSheetEntry entry) {
  QPointer<StringBuildController> c = _controller;
  auto hub = TallySheetHub::of(TallyKind::string);
  auto reading = hub->read(entry.identifier);
  const std::optional<Json> map = co_await reading;
  if (!map || !c) co_return false;
  // A file that does not read throws; the controller keeps its build.
  c->load(StringBuild::fromJson(*map), entry.name);
  co_return true;
}

QCoro::Task<void> StringBuildWorkspace::save(QString name) {
  QPointer<StringBuildController> c = _controller;
  const Json data = _c().build().toJson();
  auto hub = TallySheetHub::of(TallyKind::string);
  auto writing = hub->write(name, data, false);
  co_await writing;
  if (c) c->markSaved(name);
}

QCoro::Task<void> StringBuildWorkspace::deleteSaved(SavedSheetEntry entry) {
  auto hub = TallySheetHub::of(TallyKind::string);
  auto removing = hub->remove(entry.identifier);
  co_await removing;
}

void StringBuildWorkspace::startNew() {
  if (_controller) _controller->startNew();
}

QCoro::Task<bool> StringBuildWorkspace::restoreDraft() {
  if (!_controller) return []() -> QCoro::Task<bool> { co_return false; }();
  return _controller->restoreDraft();
}

QCoro::Task<SheetReport> StringBuildWorkspace::buildReport() {
  const StringBuild build = _c().build();
  const TallySettings settings = TallySettingsStore::instance().settings();
  auto building = StringReport::build(build, settings);
  co_return co_await building;
}

QCoro::Task<void> StringBuildWorkspace::keepFile(QString fileName, QByteArray bytes, QString mimeType) {
  const SheetHub hub(kind());
  auto keeping = hub.keep(fileName, bytes, mimeType);
  co_await keeping;
}
