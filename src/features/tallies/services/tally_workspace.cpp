#include "features/tallies/controllers/tally_drafts.h"
#include "features/tallies/services/tally_workspace.h"

#include "core/l10n/app_strings.h"
#include "core/sheets/sheet_hub.h"
#include "core/utils/json.h"
#include "features/tallies/controllers/tally_editor_controller.h"
#include "features/tallies/exports/tally_report.h"
#include "features/tallies/models/tally_json.h"
#include "features/tallies/services/tally_settings_store.h"
#include "features/tallies/services/tally_store_adapters.h"

#include "l10n/screen_texts_texts.h"

#include <stdexcept>

TallyWorkspace::TallyWorkspace(TallyEditorController& controller) : _controller(&controller), _kind(controller.kind()) {}

TallyEditorController& TallyWorkspace::_c() const {
  if (!_controller) throw std::runtime_error("The tally editor has closed.");
  return *_controller;
}

SheetKind TallyWorkspace::kind() const { return sheetKindOf(_kind); }

std::optional<QString> TallyWorkspace::sheetName() const {
  return _controller ? _controller->savedName() : std::nullopt;
}

QString TallyWorkspace::suggestedName() const {
  QStringList parts;
  if (_controller)
    for (const QString& t : {_controller->sheet().header.title, _controller->sheet().header.well})
      if (!t.trimmed().isEmpty()) parts << t.trimmed();
  if (!parts.isEmpty()) return parts.join(QLatin1Char(' '));
  // The proposed name is the user's to keep, so it reads in their language; "BHA" is the
  // crews' word in every one.
  const AppLocalizations& l = AppStrings::current();
  switch (_kind) {
    case TallyKind::drillPipe: return datedSheetName(screenTextsTexts(l).sheetNameDrillPipeTally());
    case TallyKind::casing: return datedSheetName(screenTextsTexts(l).sheetNameCasingTally());
    case TallyKind::string: return datedSheetName(screenTextsTexts(l).sheetNameString());
    case TallyKind::bha: break;
  }
  return datedSheetName(nameStemOf(_kind));
}

bool TallyWorkspace::isDirty() const { return _controller && _controller->dirty(); }
bool TallyWorkspace::hasData() const { return _controller && _controller->hasData(); }
ChangeNotifier& TallyWorkspace::listenable() { return _c(); }
AutoSaveMixin* TallyWorkspace::autoSave() { return _controller ? &_controller->drafts() : nullptr; }

SavedSheetEntry TallyWorkspace::entryOf(const SavedTallyEntry& e) {
  SavedSheetEntry out;
  out.identifier = e.identifier;
  out.name = e.name;
  out.modified = e.modified;
  out.well = e.well;
  out.rig = e.rig;
  for (const TallyFact& f : e.facts) out.facts.append(SheetFact{f.label, f.icon, f.value, f.emphasised});
  return out;
}

QCoro::Task<QList<SavedSheetEntry>> TallyWorkspace::listSaved() {
  auto hub = TallySheetHub::of(_kind);
  auto listing = TallyLibrary::listKind(*hub, _kind);
  const QList<SavedTally> saved = co_await listing;
  QList<SavedSheetEntry> out;
  for (const SavedTally& s : saved) out.append(entryOf(s.entry));
  co_return out;
}

QCoro::Task<bool> TallyWorkspace::open(SavedSheetEntry entry) {
  QPointer<TallyEditorController> c = _controller;
  auto hub = TallySheetHub::of(_kind);
  auto reading = hub->read(entry.identifier);
  const std::optional<Json> map = co_await reading;
  if (!map || !c) co_return false;
  try {
    c->load(TallySheet::fromJson(*map, _kind), entry.name);
  } catch (const TallyFormatError& e) {
    qDebug().noquote() << "Saved tally " + entry.name + " could not be read: " + e.message();
    co_return false;
  }
  co_return true;
}

QCoro::Task<void> TallyWorkspace::save(QString name) {
  QPointer<TallyEditorController> c = _controller;
  const Json data = _c().sheet().toJson();
  auto hub = TallySheetHub::of(_kind);
  auto writing = hub->write(name, data, false);
  co_await writing;
  if (c) c->markSaved(name);
}

QCoro::Task<void> TallyWorkspace::deleteSaved(SavedSheetEntry entry) {
  auto hub = TallySheetHub::of(_kind);
  auto removing = hub->remove(entry.identifier);
  co_await removing;
}

void TallyWorkspace::startNew() {
  if (_controller) _controller->startNew();
}

QCoro::Task<bool> TallyWorkspace::restoreDraft() {
  if (!_controller) return []() -> QCoro::Task<bool> { co_return false; }();
  return _controller->drafts().restoreDraft();
}

QCoro::Task<SheetReport> TallyWorkspace::buildReport() {
  const TallySheet sheet = _c().sheet();
  const TallySettings settings = TallySettingsStore::instance().settings();
  auto building = TallyReport::sheet(sheet, settings);
  co_return co_await building;
}

QCoro::Task<void> TallyWorkspace::keepFile(QString fileName, QByteArray bytes, QString mimeType) {
  const SheetHub hub(kind());
  auto keeping = hub.keep(fileName, bytes, mimeType);
  co_await keeping;
}
