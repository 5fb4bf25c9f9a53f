#include "features/tallies/controllers/tally_editor_controller.h"

#include "core/utils/iso_stamp.h"
#include "features/tallies/calc/tally_engine.h"
#include "features/tallies/controllers/tally_column_edits.h"
#include "features/tallies/controllers/tally_detail_edits.h"
#include "features/tallies/controllers/tally_drafts.h"
#include "features/tallies/controllers/tally_panels.h"
#include "features/tallies/controllers/tally_row_edits.h"
#include "features/tallies/exports/tally_report.h"
#include "features/tallies/services/tally_settings_store.h"

#include <tuple>
#include <utility>

TallyEditorController::TallyEditorController(TallyKind kind, bool embedded, std::optional<TallySheet> initial,
                                             QObject* parent)
    : SheetGridSource(parent), _kind(kind), _embedded(embedded) {
  _setSheet((initial ? *initial : blankSheet(kind)).normalized());
  _panels = std::make_unique<TallyPanels>(*this);
  _drafts = std::make_unique<AutoSaved<TallyDrafts>>(*this);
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

TallyDrafts& TallyEditorController::drafts() { return *_drafts; }
TallyRowEdits TallyEditorController::rowEdits() { return TallyRowEdits(*this); }
TallyColumnEdits TallyEditorController::columnEdits() { return TallyColumnEdits(*this); }
TallyDetailEdits TallyEditorController::detailEdits() { return TallyDetailEdits(*this); }
TallyPanels& TallyEditorController::panels() { return *_panels; }
const TallyPanels& TallyEditorController::panels() const { return *_panels; }

namespace {
// The first place where two row lists hold another row.
int firstOther(const SharedRows& a, const SharedRows& b) {
  const size_t n = std::min(a.size(), b.size());
  size_t i = 0;
  while (i < n && a[i] == b[i]) ++i;
  return static_cast<int>(i);
}
}  // namespace

void TallyEditorController::_setSheet(TallySheet sheet) {
  _sheet = std::move(sheet);
  SharedRows rows = shareRows(_sheet.items, _rows);
  _firstNewRow = firstOther(rows, _rows);
  _rows = std::move(rows);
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
  _firstNewRow = firstOther(s.rows, _rows);
  _rows = s.rows;
}

void TallyEditorController::_notify() {
  notifyChanged();
  _drafts->changed();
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
  _drafts->saved();
}

void TallyEditorController::commit(TallySheet next) {
  _history.push(_snapshot());
  _setSheet(next.normalized());
  _dirty = true;
  _recompute(true);
  if (_hooks.committed) _hooks.committed(_sheet);
}

void TallyEditorController::commitRow(int index, StringItem row) {
  if (index < 0 || index >= _sheet.items.size()) return;
  _history.push(_snapshot());
  row.type = TallySheet::rowType(_sheet.kind, row.type, row.name);
  const StringItem& was = _sheet.items[index];
  _sameRows = row.key == was.key && row.list() == was.list();
  _sheet.items[index] = std::move(row);
  if (sameRow(*_rows[static_cast<size_t>(index)], _sheet.items[index])) {
    _firstNewRow = static_cast<int>(_rows.size());
  } else {
    _rows[static_cast<size_t>(index)] = std::make_shared<const StringItem>(_sheet.items[index]);
    _firstNewRow = index;
  }
  _dirty = true;
  _rowsOnly = true;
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

void TallyEditorController::_indexRows() {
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
}

void TallyEditorController::_recompute(bool notify) {
  const bool rowsOnly = std::exchange(_rowsOnly, false);
  // A filter may hide or show the edited row.
  const bool sameRows = std::exchange(_sameRows, false) && !_filter;
  const QStringList numbersWere = _numbers;
  const QList<TallyCheck> checksWere = _checks;
  const QList<TallyColumn> columnsWere = _shownColumns;
  const QStringList layoutWere = _layoutColumns;
  _format = TallyFormat(settings());
  _refreshColumns();
  // The result is kept once, in the recompute, which takes its parts over unshared.
  const TallyCalc& calc = _recalc.update(_sheet, _carry, _layoutColumns);
  _numbers = _recalc.numbers();  // the engine's, of the same rows

  if (!sameRows) _indexRows();
  // The chosen rows and cells keep only shown rows (and the new-row and totals lines).
  const auto chosenWere = std::make_tuple(selected().size(), chosenCount(), activeCell(), editing());
  keepChosenRows();
  _panels->keepShownSelection();
  const bool sameChoice = chosenWere == std::make_tuple(selected().size(), chosenCount(), activeCell(), editing());
  _checks = TallyChecks::of(calc.sheet, calc, settings());
  _scopeChange(rowsOnly && sameChoice && _shownColumns == columnsWere && _layoutColumns == layoutWere, numbersWere,
               checksWere);
  if (notify) _notify();
}

void TallyEditorController::_scopeChange(bool rowsOnly, const QStringList& numbersWere,
                                         const QList<TallyCheck>& checksWere) {
  _changedRows.clear();
  if (!rowsOnly) {
    _changedFrom.reset();
    return;
  }
  // Rows above both the first changed row and the first recomputed one keep their cells,
  // results and tints; their numbers and the rows the checks mark may still move.
  int from = std::min(_firstNewRow, _recalc.keptRows());
  const int common = static_cast<int>(std::min(numbersWere.size(), _numbers.size()));
  for (int i = 0; i < std::min(from, common); ++i)
    if (numbersWere[i] != _numbers[i]) {
      from = i;
      break;
    }
  _changedFrom = from;
  if (checksWere == _checks) return;
  for (const QList<TallyCheck>* list : {&checksWere, static_cast<const QList<TallyCheck>*>(&_checks)})
    for (const TallyCheck& k : *list) {
      if (k.row) _changedRows.insert(*k.row);
      if (k.otherRow) _changedRows.insert(*k.otherRow);
    }
}

bool TallyEditorController::rowMayDiffer(const QString& row) const {
  if (!_changedFrom) return true;
  const int i = indexOf(row);
  return i < 0 || i >= *_changedFrom || _changedRows.contains(i);
}

// ---------------------------------------------------------------- view state

void TallyEditorController::setView(TallyList list) {
  if (list == _list) return;
  _list = list;
  clearSelection();
  _filter.reset();
  _recompute(true);
}

int TallyEditorController::displayOf(int index) const {
  const qsizetype place = _visible.indexOf(index);
  if (place < 0) return -1;
  return topFirst() ? static_cast<int>(_visible.size() - 1 - place) : static_cast<int>(place);
}

std::optional<int> TallyEditorController::dropBefore(int slot) const {
  const int n = static_cast<int>(_visible.size());
  if (n == 0 || slot < 0) return std::nullopt;
  if (!topFirst()) {
    if (slot < n) return _visible[slot];
    return std::nullopt;
  }
  if (slot >= n) return _visible[0];
  if (slot > 0) return _visible[n - slot];
  return std::nullopt;
}
