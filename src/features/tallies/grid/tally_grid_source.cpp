// The tally editor controller as the spreadsheet grid's data source: the rows and
// columns the grid shows, every cell's texts, the column operations, and the writes,
// filter and row moves the grid asks for.

#include "core/l10n/app_strings.h"
#include "core/sheet_grid/cell_value.h"
#include "core/sheet_grid/formula_bar.h"
#include "core/sheet_grid/sheet_cell_ops.h"
#include "core/utils/json.h"
#include "features/tallies/controllers/tally_column_edits.h"
#include "features/tallies/controllers/tally_editor_controller.h"
#include "features/tallies/controllers/tally_row_edits.h"
#include "features/tallies/exports/tally_report.h"
#include "features/tallies/grid/cell_text.h"
#include "features/tallies/widgets/make_up_loss.h"
#include "features/tallies/widgets/tally_labels.h"
#include "l10n/app_localizations_fwd.h"

#include <algorithm>
#include <cmath>

namespace {
const QString kNumber = QStringLiteral("number");
// Keys that stand for no stored row or column. cellEditText spells the same texts out, so a change
// here has to be made there too.
const QString kNew = QStringLiteral("#new");
const QString kTotal = QStringLiteral("#total");
const QString kNewCol = QStringLiteral("#newcol");

bool isCustomKey(const QString& k) { return k.startsWith(QLatin1String("c:")); }

// The pointer leads into the sheet's own list and is good only until that list changes, so it must
// not be kept across a commit. Null when no column has the key.
const CustomColumn* customOf(const TallySheet& s, const QString& key) {
  for (const CustomColumn& c : s.customColumns)
    if (c.key() == key) return &c;
  return nullptr;
}

// The row's JSON text: two rows that write the same text are the same row.
std::string rowText(const StringItem& r) { return r.toJson().dump(); }
}  // namespace

// ---------------------------------------------------------------- rows and columns

bool TallyEditorController::sheetMode() const { return settings().showRibbon.value_or(false); }
bool TallyEditorController::topFirst() const { return settings().topFirst; }
int TallyEditorController::decimals() const { return settings().decimals; }

// Outside sheet mode only stored rows are listed. In sheet mode the entry row comes before the
// total row: two visible tally rows k1 and k2 give k1, k2, #new, #total. A filter takes away the
// entry row, and the total row needs the tally list and at least one visible row.
QStringList TallyEditorController::gridRows() const {
  QStringList out = visibleKeys_;
  if (!sheetMode()) return out;
  if (!filter_) out << kNew;
  if (!visibleKeys_.isEmpty() && list_ == TallyList::tally) out << kTotal;
  return out;
}

QStringList TallyEditorController::gridColumns() const {
  QStringList out = dataColumns();
  if (sheetMode()) out << kNewCol;
  return out;
}

// The same condition under which gridRows() adds the entry row; the two have to change together.
bool TallyEditorController::showsNewRow() const { return sheetMode() && !filter_; }

// Built afresh on each call from the current columns and rows, so formula addresses follow the
// present layout. An object kept across a commit could hold old positions.
FormulaText TallyEditorController::formulaText() const { return FormulaText(layoutColumns_, formulaRows_); }

CellEdit TallyEditorController::cellEdit() const { return CellEdit(format_, formulaText()); }

QList<TallyColumn> TallyEditorController::hiddenBuiltIns() const {
  QList<TallyColumn> out;
  for (TallyColumn c : TallyReport::offeredColumns(kind_))
    if (!shownColumns_.contains(c)) out << c;
  return out;
}

// Keys that resolve to no column are passed over, so the result can be shorter than dataColumns()
// and a place in one list need not be the same place in the other.
QList<SheetColumn> TallyEditorController::columnsFor(const AppLocalizations& l10n) const {
  QList<SheetColumn> out;
  for (const QString& id : dataColumns()) {
    SheetColumn c;
    c.id = id;
    // -1 stands for no stored width; the tests for a width above zero then choose the default.
    const double stored = _sheet.layout.widths.value(id, -1);
    if (isCustomKey(id)) {
      const CustomColumn* cc = customOf(_sheet, id);
      if (!cc) continue;
      c.title = cc->unit.isEmpty() ? cc->title : cc->title + QStringLiteral(" (") + cc->unit + QLatin1Char(')');
      c.width = stored > 0 ? stored : 120;
      // A custom column counts as numeric only when it has a column formula, even if numbers are
      // typed into it.
      c.numeric = !cc->formula.isEmpty();
      c.formula = !cc->formula.isEmpty();
      c.custom = true;
    } else {
      const auto col = tallyColumnByName(id);
      if (!col) continue;
      c.title = columnHeader(*col, l10n, _sheet, format_);
      c.width = stored > 0 ? stored : TallyColumnLabels::width(*col);
      // The leading :: is needed: without it the name finds this class's own isNumeric, which
      // takes a column key.
      c.numeric = ::isNumeric(*col);
    }
    // Comes last so that the width of a border being dragged wins over the stored and default
    // widths.
    if (const auto live = liveWidth(id)) c.width = *live;
    out << c;
  }
  return out;
}

QList<std::pair<QString, QString>> TallyEditorController::hiddenColumnsFor(const AppLocalizations& l10n) const {
  QList<std::pair<QString, QString>> out;
  for (TallyColumn c : hiddenBuiltIns()) out << std::make_pair(nameOf(c), TallyColumnLabels::label(c, l10n, kind_));
  return out;
}

QString TallyEditorController::shownText(const QString& row, const QString& column) const {
  const int i = indexOf(row);
  if (i < 0) return {};
  return cellShown(*this, i, column, AppStrings::current(), format_);
}

// There is no row check as in shownText(), because cellEditText answers for the placeholder rows
// itself.
QString TallyEditorController::editText(const QString& row, const QString& column) const {
  return cellEditText(*this, row, column, AppStrings::current(), format_);
}

QString TallyEditorController::typedText(const QString& row, const QString& column) const {
  const int i = indexOf(row);
  if (i < 0) return {};
  return cellEdit().textOf(column, _sheet.items[i]);
}

// In sheet mode a cell's own formula or override goes before the worked-out formula, which appears
// only when the cell has neither. Outside sheet mode the worked-out formula comes first, then the
// typed text for columns that take typing, and the shown text for the rest.
QString TallyEditorController::formulaBarText(const QString& row, const QString& column) const {
  const int i = indexOf(row);
  if (sheetMode()) {
    if (i >= 0) {
      const StringItem& r = _sheet.items[i];
      if (!r.formulas.contains(column) && !r.overrides.contains(column))
        if (const auto worked = workedOutFormula(*this, i, column)) return *worked;
    }
    return editText(row, column);
  }
  if (i < 0) return {};
  if (const auto worked = workedOutFormula(*this, i, column)) return *worked;
  if (!CellEdit::typed(column)) return shownText(row, column);
  return typedText(row, column);
}

std::optional<QString> TallyEditorController::formulaOf(const QString& row, const QString& column) const {
  const int i = indexOf(row);
  if (i < 0) return std::nullopt;
  // This is the formula as stored; the form with the grid's addresses comes from
  // FormulaText::show. No value means that the cell has no formula of its own.
  return _sheet.items[i].formulas.value(column);
}

bool TallyEditorController::isNumeric(const QString& column) const { return CellEdit::numeric(column); }
// Sheet mode opens every column to typing. typesInPlace() below leaves the mode out and looks at
// the column alone.
bool TallyEditorController::canType(const QString& column) const { return sheetMode() || CellEdit::typed(column); }
bool TallyEditorController::typesInPlace(const QString& column) const { return CellEdit::typed(column); }

// Totals are not part of the calculation's set, so a typed total is looked up in the sheet. Other
// cells are found there as "row|column".
bool TallyEditorController::isOverridden(const QString& row, const QString& column) const {
  if (row == kTotal) return list_ == TallyList::tally && _sheet.totals.contains(column);
  return calc().overridden.contains(row + QLatin1Char('|') + column);
}

std::optional<QString> TallyEditorController::titleOf(const QString& column) const {
  if (isCustomKey(column)) {
    const CustomColumn* c = customOf(_sheet, column);
    if (!c) return std::nullopt;
    return c->title;
  }
  const auto it = _sheet.layout.titles.constFind(column);
  if (it == _sheet.layout.titles.constEnd()) return std::nullopt;
  return it.value();
}

// Three kinds of column are handled: a custom column is renamed, a title typed on the new-column
// placeholder creates a column, and a built-in's title is kept in the layout.
void TallyEditorController::setTitle(const QString& column, const QString& text) {
  const QString t = text.trimmed();
  if (isCustomKey(column)) {
    const CustomColumn* c = customOf(_sheet, column);
    if (c && c->title != t) columnEdits().updateColumn(c->withTitle(t));
    return;
  }
  if (column == kNewCol) {
    if (t.isEmpty()) return;
    CustomColumn c;
    c.id = columnEdits().newColumnId();
    c.title = t;
    columnEdits().addColumn(c);
    return;
  }
  TallySheet next = _sheet;
  // Removing first makes an empty text drop the title. The comparison below then keeps an
  // unchanged title from becoming a commit.
  next.layout.titles.remove(column);
  if (!t.isEmpty()) next.layout.titles.insert(column, t);
  if (next.layout.titles == _sheet.layout.titles) return;
  commit(std::move(next));
}

void TallyEditorController::setColumnWidth(const QString& column, double width, bool commit) {
  // std::clamp hands a NaN back unchanged, since every comparison with it is false, so it has to
  // be turned away first. Finite widths are held to the range: 30 becomes 48. The flag `commit`
  // hides the method of that name in here.
  if (!std::isfinite(width)) return;
  const double w = std::clamp(width, 48.0, 420.0);
  // While a border is dragged the width lives beside the sheet; the step the drag ends
  // with is one undo step from the width it started at.
  SheetGridSource::setColumnWidth(column, w, commit);
}

// A plain layout is converted with the current row colours handed in, while a tally layout
// replaces the old one whole.
void TallyEditorController::setLayout(const SheetLayout& layout) {
  TallySheet next = _sheet;
  if (const auto* tally = dynamic_cast<const TallyLayout*>(&layout)) next.layout = *tally;
  else next.layout = TallyLayout::of(layout, _sheet.layout.rowColors);
  commit(std::move(next));
}

void TallyEditorController::moveColumnTo(const QString& column, const QString& target) {
  const auto col = tallyColumnByName(column);
  const bool ownCustom =
      _sheet.layout.columns && std::any_of(_sheet.layout.columns->begin(), _sheet.layout.columns->end(), isCustomKey);
  // With built-ins alone the move goes through the typed column list. A target that names no
  // built-in becomes an empty `before`, which moveColumn() takes as the end.
  if (col && !isCustomKey(target) && !ownCustom) {
    moveColumn(*col, tallyColumnByName(target));
    return;
  }
  QStringList order = dataColumns();
  if (!order.contains(column) || column == target) return;
  order.removeAll(column);
  // Looked up after the moved column is out, so it lands just before the target: moving A to C in
  // A, B, C leaves B, C, finds place 1 and gives B, A, C. An unknown target puts it last.
  const qsizetype at = order.indexOf(target);
  if (at < 0) order << column;
  else order.insert(at, column);
  TallySheet next = _sheet;
  next.layout.columns = order;
  commit(std::move(next));
}

void TallyEditorController::moveColumn(TallyColumn column, std::optional<TallyColumn> before) {
  // An empty `before` is not equal to any column, so a move to the end passes this test.
  if (before == column || !shownColumns_.contains(column)) return;
  QList<TallyColumn> list = shownColumns_;
  list.removeAll(column);
  const qsizetype at = before ? list.indexOf(*before) : -1;
  if (at < 0) list << column;
  else list.insert(at, column);
  columnEdits().setColumns(list);
}

// Only shown built-ins are hidden and counted. With "length" shown, the set "length" and "c:1"
// gives 1 and leaves the custom column alone.
int TallyEditorController::hideColumns(const QSet<QString>& columns) {
  QList<TallyColumn> kept;
  QSet<QString> hidden;
  for (TallyColumn c : shownColumns_) {
    if (columns.contains(nameOf(c))) hidden.insert(nameOf(c));
    else kept << c;
  }
  if (hidden.isEmpty()) return 0;
  dropColumns(hidden);
  columnEdits().setColumns(kept);
  return static_cast<int>(hidden.size());
}

void TallyEditorController::showColumn(const QString& column) {
  if (const auto c = tallyColumnByName(column)) unhideColumn(*c);
}

// The column goes in front of the first shown one that comes later in the offered order. With A,
// B, C, D offered and A, D shown, showing B finds D at place 1 and gives A, B, D. When no later
// one is shown it goes last.
void TallyEditorController::unhideColumn(TallyColumn column) {
  if (shownColumns_.contains(column)) return;
  const QList<TallyColumn>& offered = TallyReport::offeredColumns(kind_);
  const qsizetype place = offered.indexOf(column);
  QList<TallyColumn> list = shownColumns_;
  qsizetype at = list.size();
  if (place >= 0)
    for (qsizetype i = 0; i < list.size(); ++i)
      if (offered.indexOf(list[i]) > place) {
        at = i;
        break;
      }
  list.insert(at, column);
  columnEdits().setColumns(list);
}

// Takes either the bare id or the "c:" key. Row values are filed under the id and cell layout
// under the key, so both forms are needed below.
void TallyEditorController::deleteColumn(const QString& column) {
  const QString id = column.startsWith(QLatin1String("c:")) ? column.mid(2) : column;
  const QString key = QStringLiteral("c:") + id;
  if (!customOf(_sheet, key)) return;
  TallySheet next = _sheet;
  next.customColumns.removeIf([&](const CustomColumn& c) { return c.id == id; });
  for (StringItem& r : next.items) r.custom.remove(id);
  // erase() returns the next entry, so the iterator moves on only when nothing was erased;
  // stepping after an erase would skip an entry.
  for (auto it = next.layout.cells.begin(); it != next.layout.cells.end();) {
    if (splitCellKey(it.key()).second == key) it = next.layout.cells.erase(it);
    else ++it;
  }
  commit(std::move(next));
}

// ---------------------------------------------------------------- writing

bool TallyEditorController::isSpecialRow(const QString& row) { return row == kNew || row == kTotal; }

// A refused text is thrown as a FormulaError before the caller commits, so the sheet stays as it
// was. The flag `sheet` is the sheet mode, not the tally.
StringItem TallyEditorController::_applied(const QString& column, const StringItem& row, const QString& text,
                                           bool sheet) const {
  const CellEdit::Applied a = cellEdit().apply(column, row, text, settings().compactEntry, sheet);
  if (!a.ok()) throw FormulaError(a.error);
  return a.row;
}

QString TallyEditorController::_totalFormula(const QString& text) const {
  const QString t = text.trimmed();
  if (!FormulaText::isFormula(t)) return t;
  return formulaText().store(t);
}

// Each kind of target is handled on a copy of the sheet and ends in one commit, so an error thrown
// on the way changes nothing. The total row and the entry row come first because neither has an
// index in the sheet.
void TallyEditorController::setCell(const QString& rowArg, const QString& columnArg, const QString& text) {
  // Copies: the caller may hand in a key of the sheet that the commit below replaces.
  const QString row = rowArg, column = columnArg;
  const bool sheet = sheetMode();
  if (row == kTotal) {
    TallySheet next = _sheet;
    const QString t = _totalFormula(text);
    next.totals.remove(column);
    if (!t.isEmpty()) next.totals.set(column, t);
    if (next.totals == _sheet.totals) return;
    commit(std::move(next));
    return;
  }
  if (row == kNew) {
    if (text.trimmed().isEmpty()) return;
    TallySheet next = _sheet;
    QString target = column;
    // Text in the corner of new row and new column creates both in the same commit.
    if (column == kNewCol) {
      CustomColumn c;
      c.id = columnEdits().newColumnId();
      next.customColumns << c;
      target = c.key();
    }
    // A length typed in the entry row makes a joint, or a custom item in a BHA. Text in any other
    // column makes a free row.
    const ItemType type = column == QLatin1String("length")
                              ? (kind_ == TallyKind::bha ? ItemType::custom : ItemType::joint)
                              : ItemType::free;
    StringItem fresh = StringItem::make(type);
    fresh.status = TallyRowEdits::statusOf(list_);
    // A new column's cell is written with the column known to the formula addresses.
    const CellEdit edit(format_, FormulaText(layoutColumns_ + QStringList{target}, formulaRows_));
    const CellEdit::Applied a = edit.apply(target, fresh, text, settings().compactEntry, true);
    if (!a.ok()) throw FormulaError(a.error);
    next.items << a.row;
    const QString key = a.row.key;
    commit(std::move(next));
    // Has to follow the commit, since the sheet holds the new row, and perhaps its column, only
    // from then on.
    chooseCell(key, target);
    return;
  }
  const int i = indexOf(row);
  if (i < 0) return;
  // A reference into the present sheet, so it may be read only before the commit.
  const StringItem& current = _sheet.items[i];
  if (column == kNewCol) {
    if (text.trimmed().isEmpty()) return;
    TallySheet next = _sheet;
    CustomColumn c;
    c.id = columnEdits().newColumnId();
    next.customColumns << c;
    const CellEdit edit(format_, FormulaText(layoutColumns_ + QStringList{c.key()}, formulaRows_));
    const CellEdit::Applied a = edit.apply(c.key(), current, text, settings().compactEntry, true);
    if (!a.ok()) throw FormulaError(a.error);
    next.items[i] = a.row;
    commit(std::move(next));
    chooseCell(row, c.key());
    return;
  }
  const StringItem changed = _applied(column, current, text, sheet);
  // Retyping what is already there writes the same JSON text and ends here without a commit.
  if (rowText(changed) == rowText(current)) return;
  TallySheet next = _sheet;
  next.items[i] = changed;
  commit(std::move(next));
}

// The whole block goes into one copy and one commit, so a refused cell throws before anything is
// changed. The returned keys are those of the added rows only; edits to existing rows do not show
// in them.
QStringList TallyEditorController::writeCells(const QMap<QString, QString>& texts, int newRows) {
  const bool sheet = sheetMode();
  // A block never adds more rows than the grid's paste does.
  const int adding = std::clamp(newRows, 0, kMaxPasteNewRows);
  TallySheet next = _sheet;
  QStringList added;
  for (int k = 0; k < adding; ++k) {
    StringItem r = StringItem::make(ItemType::joint);
    added << r.key;
    next.items << r;
  }
  QHash<QString, int> at = _indexOf;
  // Gives the paste's placeholder keys their places behind the present items: with 10 items and 2
  // new rows they stand for 10 and 11.
  for (int k = 0; k < adding; ++k) at.insert(pasteRowKey(k), static_cast<int>(_sheet.items.size()) + k);
  // New rows are numbered among the formula rows of the tally list, before the spares.
  QStringList formulaRows = formulaRows_;
  {
    qsizetype tallyEnd = 0;
    // Counts the tally rows to find where the new ones go: with 8 tally rows and 2 spares they are
    // numbered from place 8, and the spares move down.
    for (const StringItem& r : _sheet.items) tallyEnd += r.list() == TallyList::tally ? 1 : 0;
    for (int k = 0; k < adding; ++k) formulaRows.insert(tallyEnd + k, added[k]);
  }
  const CellEdit edit(format_, FormulaText(layoutColumns_, formulaRows));
  const FormulaText totals(layoutColumns_, formulaRows);
  bool changed = adding > 0;
  for (auto it = texts.constBegin(); it != texts.constEnd(); ++it) {
    const auto [row, column] = splitCellKey(it.key());
    if (row == kTotal) {
      // Totals can be written in sheet mode only; outside it their texts are skipped without an
      // error, as are columns that take no typing.
      if (!sheet) continue;
      const QString t = it.value().trimmed();
      const QString stored = FormulaText::isFormula(t) ? totals.store(t) : t;
      const auto before = next.totals.value(column);
      next.totals.remove(column);
      if (!stored.isEmpty()) next.totals.set(column, stored);
      if (next.totals.value(column) != before) changed = true;
      continue;
    }
    const auto found = at.constFind(row);
    if (found == at.constEnd()) continue;
    if (!sheet && !CellEdit::typed(column)) continue;
    if (column == kNewCol) continue;
    // The reference holds because all new rows were appended before this loop. Adding items inside
    // it could move the list.
    StringItem& target = next.items[found.value()];
    const CellEdit::Applied a = edit.apply(column, target, it.value(), settings().compactEntry, sheet);
    if (!a.ok()) throw FormulaError(a.error);
    if (rowText(a.row) == rowText(target)) continue;
    target = a.row;
    changed = true;
  }
  if (changed) commit(std::move(next));
  return added;
}

std::optional<SheetGridSource::PasteTarget> TallyEditorController::pasteWithoutCell(
    const std::vector<QStringList>& rows) const {
  // One column of texts that all read as lengths, as a crew copies a tally out of a
  // spreadsheet or a message: one joint per line, blank lines adding none.
  static const QString kLength = QStringLiteral("length");
  // Without a length column in the grid there is nowhere to send the block.
  if (!dataColumns().contains(kLength)) return std::nullopt;
  PasteTarget out{kLength, {}};
  for (QStringList line : rows) {
    while (line.size() > 1 && line.back().trimmed().isEmpty()) line.removeLast();  // a cell's trailing tab
    // One line with a second filled cell turns the whole block down, so a table is never taken for
    // a list of lengths.
    if (line.size() != 1) return std::nullopt;
    const QString text = line.first().trimmed();
    if (text.isEmpty()) continue;
    const auto ft = format_.parseLength(text, settings().compactEntry);
    // Zero, negative and unreadable lengths refuse the whole block instead of being dropped one by
    // one, which would lose joints unnoticed.
    if (!ft || !std::isfinite(*ft) || !(*ft > 0)) return std::nullopt;
    // The text is passed on as typed, not as the parsed number, so its unit and notation are left
    // for the write to read.
    out.rows.push_back({text});
  }
  if (out.rows.empty()) return std::nullopt;
  return out;
}

std::optional<SheetGridSource::PasteTarget> TallyEditorController::pasteFromCell(
    const QString& column, const std::vector<QStringList>& rows) const {
  if (column == QLatin1String("length")) return std::nullopt;
  // Numbers can belong in these columns themselves: a serial of digits alone could also read as a
  // length. From the other columns a list of lengths is sent to the length column.
  const bool holdsNumbers = column == QLatin1String("serial") || isCustomKey(column) ||
                            (CellEdit::typed(column) && CellEdit::numeric(column));
  if (holdsNumbers) return std::nullopt;
  return pasteWithoutCell(rows);
}

std::optional<GridFilter> TallyEditorController::filter() const {
  if (!filter_) return std::nullopt;
  return GridFilter{filter_->column, filter_->text};
}

void TallyEditorController::filterRows(const QString& column, const QString& title,
                                       const std::function<bool(const QString&)>& keep) {
  // The filter is stored and called later, so it checks that the controller still exists. It turns
  // an item index into the row key that the grid's test expects; with no test given, every row in
  // range stays.
  QPointer<TallyEditorController> self(this);
  setFilter(column, title, [self, keep](int index) {
    if (!self || index < 0 || index >= self->_sheet.items.size()) return false;
    return !keep || keep(self->_sheet.items[index].key);
  });
}

// Replaces any filter already set, and the rows are worked out again at once.
void TallyEditorController::setFilter(const QString& column, const QString& text, std::function<bool(int)> keep) {
  filter_ = RowFilter{column, text, std::move(keep)};
  _recompute(true);
}

void TallyEditorController::clearFilter() {
  if (!filter_) return;
  filter_.reset();
  _recompute(true);
}

void TallyEditorController::moveRow(int from, int to) {
  const int n = static_cast<int>(visible_.size());
  if (from < 0 || from >= n || to < 0 || to >= n) return;
  // The arguments are places among the visible rows and are turned into sheet indexes here. With
  // items 0, 2 and 5 visible, moving place 0 to 2 calls moveItem(0, 5).
  moveItem(visible_[from], visible_[to]);
}

void TallyEditorController::moveItem(int from, int to) {
  if (from < 0 || from >= _sheet.items.size()) return;
  TallySheet next = _sheet;
  const StringItem row = next.items.takeAt(from);
  // `to` counts in the list with the row already taken out, so the row ends at that index: moving
  // 0 to 2 in A, B, C, D gives B, C, A, D. The clamp uses the shortened list, whose size stands
  // for the end.
  next.items.insert(std::clamp(to, 0, static_cast<int>(next.items.size())), row);
  commit(std::move(next));
}

void TallyEditorController::reorderRows(const QStringList& order) {
  // Each shown row's key once, in the order given; repeats and keys of rows that are not
  // shown are passed over, so no row can stand in two places or leave its list.
  QList<int> places = visible_;
  std::sort(places.begin(), places.end());
  QSet<QString> shown(visibleKeys_.begin(), visibleKeys_.end());
  QStringList keys;
  QSet<QString> taken;
  for (const QString& k : order)
    if (shown.contains(k) && !taken.contains(k)) {
      keys << k;
      taken.insert(k);
    }
  // The first places take the given rows in order; the places after them keep the rows
  // that were not given, in their order.
  QList<StringItem> rest;
  for (int p : places)
    if (!taken.contains(_sheet.items[p].key)) rest << _sheet.items[p];
  TallySheet next = _sheet;
  QList<StringItem> placed = next.items;
  int k = 0, r = 0;
  // Rows are read from the untouched sheet, since `placed` is being overwritten. The given and
  // remaining rows together fill the places exactly, which relies on visible_ and visibleKeys_
  // naming the same rows.
  for (int p : places) placed[p] = k < keys.size() ? _sheet.items[indexOf(keys[k++])] : rest[r++];
  next.items = placed;
  commit(std::move(next));
}
