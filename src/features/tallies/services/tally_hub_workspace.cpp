#include "features/tallies/services/tally_hub_workspace.h"

#include "core/l10n/app_strings.h"
#include "core/sheets/sheet_hub.h"
#include "core/utils/json.h"
#include "features/tallies/controllers/tally_drafts.h"
#include "features/tallies/controllers/tally_editor_controller.h"
#include "features/tallies/services/tally_store_adapters.h"
#include "features/tallies/string_builder/string_build_controller.h"

#include "l10n/screen_texts_texts.h"

#include <stdexcept>

SavedSheetEntry savedSheetEntryOf(const SavedTallyEntry& e) {
  QList<SheetFact> facts;
  for (const TallyFact& f : e.facts) facts.append(SheetFact{f.label, f.icon, f.value, f.emphasised});
  return {
      .identifier = e.identifier, .name = e.name, .modified = e.modified, .well = e.well, .rig = e.rig, .facts = facts};
}

template <class Controller>
TallyHubWorkspace<Controller>::TallyHubWorkspace(Controller& controller, TallyKind kind, const char* closedMessage)
    : controller_(&controller), kind_(kind), closedMessage_(closedMessage) {}

template <class Controller>
Controller& TallyHubWorkspace<Controller>::_c() const {
  if (!controller_) throw std::runtime_error(closedMessage_);
  return *controller_;
}

template <class Controller>
SheetKind TallyHubWorkspace<Controller>::kind() const {
  return sheetKindOf(kind_);
}

template <class Controller>
QString TallyHubWorkspace<Controller>::suggestedName() const {
  QStringList parts;
  if (controller_) {
    const TallyHeader& h = header(*controller_);
    for (const QString& t : {h.title, h.well})
      if (!t.trimmed().isEmpty()) parts << t.trimmed();
  }
  if (!parts.isEmpty()) return parts.join(QLatin1Char(' '));
  // The proposed name is the user's to keep, so it reads in their language; "BHA" is the
  // crews' word in every one.
  const AppLocalizations& l = AppStrings::current();
  switch (kind_) {
    case TallyKind::drillPipe: return datedSheetName(screenTextsTexts(l).sheetNameDrillPipeTally());
    case TallyKind::casing: return datedSheetName(screenTextsTexts(l).sheetNameCasingTally());
    case TallyKind::string: return datedSheetName(screenTextsTexts(l).sheetNameString());
    case TallyKind::bha: break;
  }
  return datedSheetName(nameStemOf(kind_));
}

template <class Controller>
bool TallyHubWorkspace<Controller>::isDirty() const {
  return controller_ && controller_->dirty();
}

template <class Controller>
bool TallyHubWorkspace<Controller>::hasData() const {
  return controller_ && controller_->hasData();
}

template <class Controller>
ChangeNotifier& TallyHubWorkspace<Controller>::listenable() {
  return _c();
}

template <class Controller>
QCoro::Task<QList<SavedSheetEntry>> TallyHubWorkspace<Controller>::listSaved() {
  auto hub = TallySheetHub::of(kind_);
  auto listing = TallyLibrary::listKind(*hub, kind_);
  const QList<SavedTally> saved = co_await listing;
  QList<SavedSheetEntry> out;
  for (const SavedTally& s : saved) out.append(savedSheetEntryOf(s.entry));
  co_return out;
}

template <class Controller>
QCoro::Task<bool> TallyHubWorkspace<Controller>::open(SavedSheetEntry entry) {
  QPointer<Controller> c = controller_;
  auto hub = TallySheetHub::of(kind_);
  auto reading = hub->read(entry.identifier);
  const std::optional<Json> map = co_await reading;
  if (!map || !c) co_return false;
  co_return loadSaved(*c, *map, entry.name);
}

template <class Controller>
QCoro::Task<void> TallyHubWorkspace<Controller>::save(QString name) {
  QPointer<Controller> c = controller_;
  const Json data = sheetJson(_c());
  auto hub = TallySheetHub::of(kind_);
  auto writing = hub->write(name, data, false);
  co_await writing;
  if (c) c->markSaved(name);
}

template <class Controller>
QCoro::Task<void> TallyHubWorkspace<Controller>::deleteSaved(SavedSheetEntry entry) {
  auto hub = TallySheetHub::of(kind_);
  auto removing = hub->remove(entry.identifier);
  co_await removing;
}

template <class Controller>
void TallyHubWorkspace<Controller>::startNew() {
  if (controller_) controller_->startNew();
}

template <class Controller>
QCoro::Task<bool> TallyHubWorkspace<Controller>::restoreDraft() {
  AutoSaveMixin* drafts = autoSave();
  if (!drafts) return []() -> QCoro::Task<bool> { co_return false; }();
  return drafts->restoreDraft();
}

template <class Controller>
QCoro::Task<void> TallyHubWorkspace<Controller>::keepFile(QString fileName, QByteArray bytes, QString mimeType) {
  const SheetHub hub(kind());
  auto keeping = hub.keep(fileName, bytes, mimeType);
  co_await keeping;
}

template class TallyHubWorkspace<TallyEditorController>;
template class TallyHubWorkspace<StringBuildController>;
