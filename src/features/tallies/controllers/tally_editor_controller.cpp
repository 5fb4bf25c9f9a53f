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
    : SheetGridSource(parent), kind_(kind), embedded_(embedded) {
  _setSheet((initial ? *initial : blankSheet(kind)).normalized());
  panels_ = std::make_unique<TallyPanels>(
      TallyPanels::Reads{_sheet, numbers_, _indexOf, format_, [this]() -> const TallySettings& { return settings(); }});
  connect(panels_.get(), &TallyPanels::changed, this, [this] { _notify(); });
  rowEdits_ = std::make_unique<TallyRowEdits>(TallyRowEdits::Reads{_sheet, list_, visible_, _indexOf, recalc_.last()});
  connect(rowEdits_.get(), &TallyRowEdits::sheetEdited, this, [this](const TallySheet& next) { commit(next); });
  connect(rowEdits_.get(), &TallyRowEdits::rowEdited, this,
          [this](int index, const StringItem& row) { commitRow(index, row); });
  connect(rowEdits_.get(), &TallyRowEdits::leavingSide, this,
          [this](const QSet<QString>& keys) { panels_->unselect(keys); });
  drafts_ = std::make_unique<AutoSaved<TallyDrafts>>(*this);
  // A change of the settings (columns, units, sheet mode) recomputes and tells the views.
  connect(&TallySettingsStore::instance(), &ChangeNotifier::changed, this, [this] { _recompute(true); });
  _recompute(false);
}

TallyEditorController::~TallyEditorController() {
  // The draft is written while the whole controller still exists.
  drafts_.reset();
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

TallyDrafts& TallyEditorController::drafts() { return *drafts_; }
TallyRowEdits& TallyEditorController::rowEdits() { return *rowEdits_; }
TallyColumnEdits TallyEditorController::columnEdits() { return TallyColumnEdits(*this); }
TallyDetailEdits TallyEditorController::detailEdits() { return TallyDetailEdits(*this); }
TallyPanels& TallyEditorController::panels() { return *panels_; }
const TallyPanels& TallyEditorController::panels() const { return *panels_; }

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
  SharedRows rows = shareRows(_sheet.items, rows_);
  firstNewRow_ = firstOther(rows, rows_);
  rows_ = std::move(rows);
}

TallySnapshot TallyEditorController::_snapshot() const {
  TallySnapshot s;
  s.shell = _sheet;
  s.shell.items.clear();
  s.rows = rows_;
  return s;
}

void TallyEditorController::_restore(const TallySnapshot& s) {
  _sheet = s.sheet();
  firstNewRow_ = firstOther(s.rows, rows_);
  rows_ = s.rows;
}

void TallyEditorController::_notify() {
  notifyChanged();
  drafts_->changed();
}

// ---------------------------------------------------------------- loading and history

void TallyEditorController::load(const TallySheet& sheet, std::optional<QString> savedName, bool dirty) {
  _setSheet(sheet.normalized());
  savedName_ = std::move(savedName);
  _dirty = dirty;
  history_.clear();
  list_ = TallyList::tally;
  clearSelection();
  _recompute(true);
}

void TallyEditorController::startNew() { load(blankSheet(kind_), std::nullopt); }

void TallyEditorController::markSaved(const QString& name) {
  savedName_ = name;
  _dirty = false;
  _notify();
  drafts_->saved();
}

void TallyEditorController::commit(TallySheet next) {
  history_.push(_snapshot());
  _setSheet(next.normalized());
  _dirty = true;
  _recompute(true);
  if (hooks_.committed) hooks_.committed(_sheet);
}

void TallyEditorController::commitRow(int index, StringItem row) {
  if (index < 0 || index >= _sheet.items.size()) return;
  history_.push(_snapshot());
  row.type = TallySheet::rowType(_sheet.kind, row.type, row.name);
  const StringItem& was = _sheet.items[index];
  sameRows_ = row.key == was.key && row.list() == was.list();
  _sheet.items[index] = std::move(row);
  if (sameRow(*rows_[static_cast<size_t>(index)], _sheet.items[index])) {
    firstNewRow_ = static_cast<int>(rows_.size());
  } else {
    rows_[static_cast<size_t>(index)] = std::make_shared<const StringItem>(_sheet.items[index]);
    firstNewRow_ = index;
  }
  _dirty = true;
  rowsOnly_ = true;
  _recompute(true);
  if (hooks_.committed) hooks_.committed(_sheet);
}

void TallyEditorController::undo() {
  if (hooks_.undo) {
    hooks_.undo();
    return;
  }
  if (!history_.canUndo()) return;
  _restore(history_.undo(_snapshot()));
  _dirty = true;
  _recompute(true);
}

void TallyEditorController::redo() {
  if (hooks_.redo) {
    hooks_.redo();
    return;
  }
  if (!history_.canRedo()) return;
  _restore(history_.redo(_snapshot()));
  _dirty = true;
  _recompute(true);
}

bool TallyEditorController::canUndo() const {
  if (hooks_.canUndo)
    if (const auto a = hooks_.canUndo()) return *a;
  return history_.canUndo();
}

bool TallyEditorController::canRedo() const {
  if (hooks_.canRedo)
    if (const auto a = hooks_.canRedo()) return *a;
  return history_.canRedo();
}

void TallyEditorController::setPart(const TallySheet& sheet, const TallyCarry& carry,
                                    std::optional<QSet<QString>> shownKeys) {
  _setSheet(sheet.normalized());
  carry_ = carry;
  shownKeys_ = std::move(shownKeys);
  _recompute(true);
}

// ---------------------------------------------------------------- recomputation

void TallyEditorController::_refreshColumns() {
  shownColumns_ = TallyReport::columnsOf(_sheet, settings());
  QStringList names;
  for (TallyColumn c : shownColumns_) names << nameOf(c);
  layoutColumns_ = TallyReport::screenColumns(_sheet, settings());
}

void TallyEditorController::_indexRows() {
  _indexOf.clear();
  _indexOf.reserve(_sheet.items.size());
  visible_.clear();
  visibleKeys_.clear();
  QStringList spares, laidDown, tally;
  for (int i = 0; i < _sheet.items.size(); ++i) {
    const StringItem& r = _sheet.items[i];
    _indexOf.insert(r.key, i);
    const TallyList list = r.list();
    (list == TallyList::tally ? tally : list == TallyList::spares ? spares : laidDown) << r.key;
    if (list != list_) continue;
    if (shownKeys_ && !shownKeys_->contains(r.key)) continue;
    if (filter_ && filter_->keep && !filter_->keep(i)) continue;
    visible_ << i;
    visibleKeys_ << r.key;
  }
  // Formula rows count every list in a fixed order, so a reference keeps its cell when
  // rows change lists, are filtered out or hidden.
  formulaRows_ = tally + spares + laidDown;
  formulaRows_ << QStringLiteral("#total");
}

void TallyEditorController::_recompute(bool notify) {
  const bool rowsOnly = std::exchange(rowsOnly_, false);
  // A filter may hide or show the edited row.
  const bool sameRows = std::exchange(sameRows_, false) && !filter_;
  const QStringList numbersWere = numbers_;
  const QList<TallyCheck> checksWere = _checks;
  const QList<TallyColumn> columnsWere = shownColumns_;
  const QStringList layoutWere = layoutColumns_;
  format_ = TallyFormat(settings());
  _refreshColumns();
  // The result is kept once, in the recompute, which takes its parts over unshared.
  const TallyCalc& calc = recalc_.update(_sheet, carry_, layoutColumns_);
  numbers_ = recalc_.numbers();  // the engine's, of the same rows

  if (!sameRows) _indexRows();
  // The chosen rows and cells keep only shown rows (and the new-row and totals lines).
  const auto chosenWere = std::make_tuple(selected().size(), chosenCount(), activeCell(), editing());
  keepChosenRows();
  panels_->keepShownSelection();
  const bool sameChoice = chosenWere == std::make_tuple(selected().size(), chosenCount(), activeCell(), editing());
  _checks = TallyChecks::of(calc.sheet, calc, settings());
  _scopeChange(rowsOnly && sameChoice && shownColumns_ == columnsWere && layoutColumns_ == layoutWere, numbersWere,
               checksWere);
  if (notify) _notify();
}

void TallyEditorController::_scopeChange(bool rowsOnly, const QStringList& numbersWere,
                                         const QList<TallyCheck>& checksWere) {
  changedRows_.clear();
  if (!rowsOnly) {
    changedFrom_.reset();
    return;
  }
  // Rows above both the first changed row and the first recomputed one keep their cells,
  // results and tints; their numbers and the rows the checks mark may still move.
  int from = std::min(firstNewRow_, recalc_.keptRows());
  const int common = static_cast<int>(std::min(numbersWere.size(), numbers_.size()));
  for (int i = 0; i < std::min(from, common); ++i)
    if (numbersWere[i] != numbers_[i]) {
      from = i;
      break;
    }
  changedFrom_ = from;
  if (checksWere == _checks) return;
  for (const QList<TallyCheck>* list : {&checksWere, static_cast<const QList<TallyCheck>*>(&_checks)})
    for (const TallyCheck& k : *list) {
      if (k.row) changedRows_.insert(*k.row);
      if (k.otherRow) changedRows_.insert(*k.otherRow);
    }
}

bool TallyEditorController::rowMayDiffer(const QString& row) const {
  if (!changedFrom_) return true;
  const int i = indexOf(row);
  return i < 0 || i >= *changedFrom_ || changedRows_.contains(i);
}

// ---------------------------------------------------------------- view state

void TallyEditorController::setView(TallyList list) {
  if (list == list_) return;
  list_ = list;
  clearSelection();
  filter_.reset();
  _recompute(true);
}

int TallyEditorController::displayOf(int index) const {
  const qsizetype place = visible_.indexOf(index);
  if (place < 0) return -1;
  return topFirst() ? static_cast<int>(visible_.size() - 1 - place) : static_cast<int>(place);
}

std::optional<int> TallyEditorController::dropBefore(int slot) const {
  const int n = static_cast<int>(visible_.size());
  if (n == 0 || slot < 0) return std::nullopt;
  if (!topFirst()) {
    if (slot < n) return visible_[slot];
    return std::nullopt;
  }
  if (slot >= n) return visible_[0];
  if (slot > 0) return visible_[n - slot];
  return std::nullopt;
}
