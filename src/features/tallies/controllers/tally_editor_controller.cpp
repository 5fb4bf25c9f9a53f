#include "features/tallies/controllers/tally_editor_controller.h"

#include "core/diagnostics/detached_task.h"
#include "core/utils/error_text.h"
#include "core/utils/iso_stamp.h"
#include "core/utils/json.h"
#include "features/tallies/exports/tally_report.h"
#include "features/tallies/models/tally_json.h"
#include "features/tallies/services/tally_settings_store.h"

#include <QDebug>
#include <algorithm>

// The auto-save of a tally editor's draft. The controller itself is the grid's source
// (one QObject base only), so its draft goes through this companion, which asks the
// controller for every hook.
class TallyDraftKeeper : public AutoSaveMixin {
 public:
  explicit TallyDraftKeeper(TallyEditorController& c) : _c(c) {}
  QString screenIdentifier() const override { return TallyEditorController::draftIdOf(_c._kind); }
  Json serializeState() override { return _c.serializeState(); }
  void deserializeState(const Json& state) override { _c.deserializeState(state); }
  bool draftIsUnsaved() const override { return _c.draftIsUnsaved(); }

 private:
  TallyEditorController& _c;
};

namespace {
const QString kDrafts = QStringLiteral("Drafts");
}

TallyEditorController::TallyEditorController(TallyKind kind, bool embedded, std::optional<TallySheet> initial,
                                             QObject* parent)
    : SheetGridSource(parent), _kind(kind), _embedded(embedded) {
  _setSheet((initial ? *initial : blankSheet(kind)).normalized());
  _drafts = std::make_unique<AutoSaved<TallyDraftKeeper>>(*this);
  // A change of the settings (columns, units, sheet mode) recomputes and tells the views.
  connect(&TallySettingsStore::instance(), &ChangeNotifier::changed, this, [this] { _recompute(true); });
  _recompute(false);
}

TallyEditorController::~TallyEditorController() {
  // The draft is written while the whole controller still exists.
  _drafts.reset();
}

const TallySettings& TallyEditorController::settings() const { return TallySettingsStore::instance().settings(); }

TallySheet TallyEditorController::blankSheet(TallyKind kind) {
  TallySheet s;
  s.kind = kind;
  s.header = TallyHeader();
  s.header.date = IsoStamp::now();
  s.header.safetyFactor = 15;
  s.standSize = kind == TallyKind::casing ? 1 : 3;
  return s;
}

QString TallyEditorController::draftIdOf(TallyKind kind) { return QStringLiteral("tally_draft_") + nameOf(kind); }

void TallyEditorController::_setSheet(TallySheet sheet) {
  _sheet = std::move(sheet);
  _rows = shareRows(_sheet.items, _rows);
}

TallySnapshot TallyEditorController::_snapshot() const {
  TallySnapshot s;
  s.shell = _sheet;
  s.shell.items.clear();
  s.rows = _rows;
  return s;
}

void TallyEditorController::_restore(const TallySnapshot& s) {
  _sheet = s.sheet();
  _rows = s.rows;
}

void TallyEditorController::_notify() {
  notifyChanged();
  if (_draftsStarted) _drafts->notifyChanged();
}

// ---------------------------------------------------------------- loading and history

void TallyEditorController::load(const TallySheet& sheet, std::optional<QString> savedName, bool dirty) {
  _setSheet(sheet.normalized());
  _savedName = std::move(savedName);
  _dirty = dirty;
  _history.clear();
  _list = TallyList::tally;
  clearSelection();
  _recompute(true);
}

void TallyEditorController::startNew() { load(blankSheet(_kind), std::nullopt); }

void TallyEditorController::markSaved(const QString& name) {
  _savedName = name;
  _dirty = false;
  _notify();
  if (_draftsStarted) startDetached(_drafts->saveDraftNow(), kDrafts);
}

void TallyEditorController::_commit(TallySheet next) {
  _history.push(_snapshot());
  _setSheet(next.normalized());
  _dirty = true;
  _recompute(true);
  if (_hooks.committed) _hooks.committed(_sheet);
}

void TallyEditorController::undo() {
  if (_hooks.undo) {
    _hooks.undo();
    return;
  }
  if (!_history.canUndo()) return;
  _restore(_history.undo(_snapshot()));
  _dirty = true;
  _recompute(true);
}

void TallyEditorController::redo() {
  if (_hooks.redo) {
    _hooks.redo();
    return;
  }
  if (!_history.canRedo()) return;
  _restore(_history.redo(_snapshot()));
  _dirty = true;
  _recompute(true);
}

bool TallyEditorController::canUndo() const {
  if (_hooks.canUndo)
    if (const auto a = _hooks.canUndo()) return *a;
  return _history.canUndo();
}

bool TallyEditorController::canRedo() const {
  if (_hooks.canRedo)
    if (const auto a = _hooks.canRedo()) return *a;
  return _history.canRedo();
}

void TallyEditorController::setPart(const TallySheet& sheet, const TallyCarry& carry,
                                    std::optional<QSet<QString>> shownKeys) {
  _setSheet(sheet.normalized());
  _carry = carry;
  _shownKeys = std::move(shownKeys);
  _recompute(true);
}

// ---------------------------------------------------------------- recomputation

void TallyEditorController::_refreshColumns() {
  _shownColumns = TallyReport::columnsOf(_sheet, settings());
  QStringList names;
  for (TallyColumn c : _shownColumns) names << nameOf(c);
  _layoutColumns = TallyReport::screenColumns(_sheet, settings());
}

void TallyEditorController::_recompute(bool notify) {
  _format = TallyFormat(settings());
  _refreshColumns();
  _calc = TallyMath::compute(_sheet, _carry, _layoutColumns);
  _numbers = TallyEngine::numbersOf(_sheet.items);

  _indexOf.clear();
  _indexOf.reserve(_sheet.items.size());
  _visible.clear();
  _visibleKeys.clear();
  QStringList spares, laidDown, tally;
  for (int i = 0; i < _sheet.items.size(); ++i) {
    const StringItem& r = _sheet.items[i];
    _indexOf.insert(r.key, i);
    const TallyList list = r.list();
    (list == TallyList::tally ? tally : list == TallyList::spares ? spares : laidDown) << r.key;
    if (list != _list) continue;
    if (_shownKeys && !_shownKeys->contains(r.key)) continue;
    if (_filter && _filter->keep && !_filter->keep(i)) continue;
    _visible << i;
    _visibleKeys << r.key;
  }
  // Formula rows count every list in a fixed order, so a reference keeps its cell when
  // rows change lists, are filtered out or hidden.
  _formulaRows = tally + spares + laidDown;
  _formulaRows << QStringLiteral("#total");

  // The chosen rows and cells keep only shown rows (and the new-row and totals lines).
  keepChosenRows();
  if (_side) {
    for (auto it = _sideSelected.begin(); it != _sideSelected.end();) {
      const int i = _indexOf.value(*it, -1);
      if (i < 0 || _sheet.items[i].list() != *_side) it = _sideSelected.erase(it);
      else ++it;
    }
  } else {
    _sideSelected.clear();
  }
  _checks = TallyChecks::of(_calc.sheet, _calc, settings());
  if (notify) _notify();
}

// ---------------------------------------------------------------- draft

Json TallyEditorController::serializeState() const {
  if (_embedded) return Json::object();
  Json out = Json::object();
  out["sheet"] = _sheet.toJson();
  if (_savedName) out["name"] = json::toStd(*_savedName);
  out["dirty"] = _dirty && _sheet.hasData();
  return out;
}

void TallyEditorController::deserializeState(const Json& draft) {
  const Json* sheet = json::find(draft, "sheet");
  if (!sheet || !sheet->is_object()) return;
  try {
    TallySheet read = TallySheet::fromJson(*sheet, _kind);
    if (read.kind != _kind)
      throw TallyFormatError(QStringLiteral("the draft holds a ") + nameOf(read.kind) + QStringLiteral(" tally"));
    const auto name = tallyjson::strictText(draft, "name");
    const Json* dirty = json::find(draft, "dirty");
    const bool isDirty = dirty && dirty->is_boolean() && dirty->get<bool>();
    load(read, name, isDirty);
  } catch (...) {
    qDebug().noquote() << QStringLiteral("Tally draft could not be read: ") + errorText(std::current_exception());
  }
}

AutoSaveMixin& TallyEditorController::drafts() { return *_drafts; }

QCoro::Task<void> TallyEditorController::initAutoSave() {
  _draftsStarted = true;
  return _drafts->initAutoSave();
}

QCoro::Task<bool> TallyEditorController::restoreDraft() { return _drafts->restoreDraft(); }

QCoro::Task<bool> TallyEditorController::saveDraftNow() { return _drafts->saveDraftNow(); }
