/*
 * Keeps a sheet as lists of row and column keys plus two maps by cell key, one with the text as
 * typed and one with formulas in stored form. An edit that can be undone calls _remember, changes
 * the data, then calls _changed and last notifyChanged, so listeners read fresh values. Reads go
 * through _value, which parses a stored formula and hands it this object as its CellSource; the
 * formula asks cell and block, which lead back to _value. Filtering stands apart and leaves the
 * key lists, caches and undo history alone.
 */
#include "fakes/memory_grid_source.h"

#include "core/sheet_grid/formula.h"
#include "core/sheet_grid/formula_text.h"

namespace {
// These keys stand beside the real ones and are not looked up in the maps: shownText computes
// "number", setCell swaps "#new" for a fresh row key, and setTitle turns "#newcol" into a column.
const QString kNumber = QStringLiteral("number");
const QString kNewRow = QStringLiteral("#new");
const QString kNewCol = QStringLiteral("#newcol");
const QString kCycle = QStringLiteral("#CYCLE!");
}  // namespace

MemoryGridSource::MemoryGridSource(QStringList dataColumns, QStringList rows)
    : columns_(std::move(dataColumns)), rows_(std::move(rows)) {
  // Numbering goes on from the row count: after r1, r2 and r3 the next added row is r4.
  _nextRow = static_cast<int>(rows_.size());
}

MemoryGridSource::~MemoryGridSource() = default;

// Needed after a change to rows_ or columns_, as both the key lookups and the cached values go by
// position.
void MemoryGridSource::_changed() {
  _indexDirty = true;
  _forget();
}

void MemoryGridSource::_forget() {
  _worked.clear();
  _values.clear();
}

MemoryGridSource::Snapshot MemoryGridSource::_snapshot() const {
  return {columns_, rows_, _typed, _stored, layout_, hiddenColumns};
}

void MemoryGridSource::_restore(const Snapshot& s) {
  columns_ = s.columns;
  rows_ = s.rows;
  _typed = s.typed;
  _stored = s.stored;
  layout_ = s.layout;
  hiddenColumns = s.hiddenColumns;
  _changed();
  keepChosenRows();
  notifyChanged();
}

// Call this before the change, since it saves the state as it stands; a new edit also ends what
// could be redone.
void MemoryGridSource::_remember() {
  undo_.push_back(_snapshot());
  redo_.clear();
}

void MemoryGridSource::undo() {
  if (undo_.empty()) return;
  redo_.push_back(_snapshot());
  // Copied out, because pop_back destroys the element that back() refers to.
  const Snapshot s = undo_.back();
  undo_.pop_back();
  _restore(s);
}

void MemoryGridSource::redo() {
  if (redo_.empty()) return;
  undo_.push_back(_snapshot());
  const Snapshot s = redo_.back();
  redo_.pop_back();
  _restore(s);
}

void MemoryGridSource::setLayout(const SheetLayout& layout) {
  _remember();
  layout_ = layout;
  ++layoutCalls;
  _changed();
  notifyChanged();
}

QStringList MemoryGridSource::rowKeys() const {
  if (hidden.isEmpty()) return rows_;
  QStringList out;
  for (const QString& r : rows_)
    if (!hidden.contains(r)) out << r;
  return out;
}

QStringList MemoryGridSource::gridRows() const {
  QStringList rows = rowKeys();
  if (showsNewRow()) rows << kNewRow;
  return rows;
}

QStringList MemoryGridSource::gridColumns() const {
  QStringList cols = dataColumns();
  if (spreadsheet && newColumnSlot) cols << kNewCol;
  return cols;
}

// Takes the layout's order first, skipping unknown and repeated keys, then the columns it leaves
// out, and drops hidden ones last. With columns a, b, c, layout order c, x, a and b hidden, the
// result is number, c, a.
QStringList MemoryGridSource::layoutColumns() const {
  QStringList order;
  if (layout_.columns)
    for (const QString& c : *layout_.columns)
      if (columns_.contains(c) && !order.contains(c)) order << c;
  for (const QString& c : columns_)
    if (!order.contains(c)) order << c;
  QStringList out{kNumber};
  for (const QString& c : order)
    if (!hiddenColumns.contains(c)) out << c;
  return out;
}

QList<SheetColumn> MemoryGridSource::columnsFor(const AppLocalizations& l10n) const {
  QList<SheetColumn> cols = SheetGridSource::columnsFor(l10n);
  // The formula mark follows readOnly here, not whether the cells hold formulas.
  for (SheetColumn& c : cols) c.formula = readOnly.contains(c.id);
  return cols;
}

QString MemoryGridSource::shownText(const QString& row, const QString& column) const {
  ++shownCalls;
  // Counts among the rows shown: with r2 filtered out of r1, r2, r3, row r3 reads "2". A key that
  // is not among them, such as "#new", reads "0".
  if (column == kNumber) return QString::number(rowKeys().indexOf(row) + 1);
  // Working out a value fills the caches, which valueOf cannot do on a const object.
  auto* self = const_cast<MemoryGridSource*>(this);
  return self->valueOf(row, column).shown();
}

// Gives nothing for a formula that failed to store, since its entry is an error code without a
// leading "=".
std::optional<QString> MemoryGridSource::formulaOf(const QString& row, const QString& column) const {
  const auto it = _stored.constFind(cellKey(row, column));
  if (it == _stored.constEnd() || !it.value().trimmed().startsWith(QLatin1Char('='))) return std::nullopt;
  return it.value();
}

QString MemoryGridSource::typedText(const QString& row, const QString& column) const {
  return _typed.value(cellKey(row, column));
}

// Records no undo step and notifies nobody; setCell and writeCells do that around it. Rows and
// columns stay as they are, so forgetting the values is enough and the index is kept.
void MemoryGridSource::set(const QString& row, const QString& column, const QString& typed) {
  const QString key = cellKey(row, column);
  _stored.remove(key);
  _forget();
  if (typed.isEmpty()) {
    _typed.remove(key);
    return;
  }
  _typed.insert(key, typed);
  if (FormulaText::isFormula(typed)) {
    try {
      _stored.insert(key, formulaText().store(typed));
    } catch (const FormulaError& e) {
      // The typed text stays in _typed, so the cell shows the error while typedText still returns
      // what was entered.
      _stored.insert(key, e.code());
    }
  }
}

QString MemoryGridSource::_addRow() {
  const QString key = QStringLiteral("r") + QString::number(++_nextRow);
  rows_ << key;
  _indexDirty = true;
  return key;
}

void MemoryGridSource::setCell(const QString& row, const QString& column, const QString& text) {
  ++setCalls;
  if (beforeSet) beforeSet(row, column, text);
  // A formula that cannot be stored is refused, and nothing changes.
  QString stored;
  // Run for its throw: the FormulaError leaves setCell before _remember, so no undo step is made.
  // Without this, set would catch the error and keep its code in the cell.
  if (FormulaText::isFormula(text)) stored = formulaText().store(text);
  if (column == kNewCol || !canType(column)) return;
  _remember();
  QString target = row;
  if (row == kNewRow) {
    if (text.trimmed().isEmpty()) return;
    target = _addRow();
  }
  set(target, column, text);
  _changed();
  keepChosenRows();
  notifyChanged();
}

void MemoryGridSource::setTitle(const QString& column, const QString& text) {
  if (column == kNewCol) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return;
    _remember();
    // _nextColumn is not part of Snapshot, so an undo does not free the id: after c:1 is added and
    // undone, the next column is c:2.
    const QString id = QStringLiteral("c:") + QString::number(++_nextColumn);
    columns_ << id;
    layout_.titles.insert(id, t);
    _changed();
    notifyChanged();
    return;
  }
  SheetGridSource::setTitle(column, text);
}

// The whole write is one undo step. Unlike setCell, it does not ask canType, and a formula that
// fails to store becomes an error cell instead of stopping the write.
QStringList MemoryGridSource::writeCells(const QMap<QString, QString>& texts, int newRows) {
  ++writeCalls;
  lastWrite = texts;
  _remember();
  QStringList added;
  // Rows are added before any text is set, so that ordinals can be resolved and formulas are
  // stored against the full row list.
  for (int i = 0; i < newRows; ++i) added << _addRow();
  for (auto it = texts.begin(); it != texts.end(); ++it) {
    auto [row, col] = splitCellKey(it.key());
    if (const auto ord = pasteRowOrdinal(row)) {
      // With newRows 2, ordinals 0 and 1 name the added rows; a text for ordinal 2 is skipped.
      if (*ord >= added.size()) continue;
      row = added[*ord];
    }
    set(row, col, it.value());
  }
  _changed();
  notifyChanged();
  return added;
}

void MemoryGridSource::reorderRows(const QStringList& order) {
  ++reorderCalls;
  _remember();
  // Rows the order leaves out follow it in their old sequence: r1, r2, r3, r4 with order r3, r1
  // becomes r3, r1, r2, r4.
  QStringList rest;
  const QSet<QString> given(order.begin(), order.end());
  for (const QString& r : rows_)
    if (!given.contains(r)) rest << r;
  rows_ = order + rest;
  _changed();
  notifyChanged();
}

void MemoryGridSource::deleteColumn(const QString& column) {
  // Columns whose id begins with "c:", the form setTitle gives to added ones, can be deleted; the
  // others can be hidden instead.
  if (!column.startsWith(QLatin1String("c:")) || !columns_.contains(column)) return;
  _remember();
  columns_.removeAll(column);
  layout_.titles.remove(column);
  dropColumns({column});
  _changed();
  notifyChanged();
}

int MemoryGridSource::hideColumns(const QSet<QString>& columns) {
  int n = 0;
  for (const QString& c : columns)
    if (columns_.contains(c) && !c.startsWith(QLatin1String("c:")) && !hiddenColumns.contains(c)) ++n;
  // Nothing new to hide, so no undo step is made and no listener is told.
  if (n == 0) return 0;
  _remember();
  for (const QString& c : columns)
    if (!c.startsWith(QLatin1String("c:"))) hiddenColumns.insert(c);
  dropColumns(columns);
  _changed();
  notifyChanged();
  return n;
}

QList<std::pair<QString, QString>> MemoryGridSource::hiddenColumnsFor(const AppLocalizations&) const {
  QList<std::pair<QString, QString>> out;
  for (const QString& c : columns_)
    if (hiddenColumns.contains(c)) out.append({c, layout_.titles.value(c, c)});
  return out;
}

void MemoryGridSource::showColumn(const QString& column) {
  if (!hiddenColumns.contains(column)) return;
  _remember();
  hiddenColumns.remove(column);
  _changed();
  notifyChanged();
}

// Tests all rows, not just those shown, so a new filter replaces the last one. Positions in rows_
// do not move, which is why the caches stay valid and formulas still count hidden rows.
void MemoryGridSource::filterRows(const QString& column, const QString& title,
                                  const std::function<bool(const QString&)>& keep) {
  hidden.clear();
  for (const QString& r : rows_)
    if (!keep(r)) hidden.insert(r);
  filter_ = GridFilter{column, title};
  keepChosenRows();
  notifyChanged();
}

void MemoryGridSource::clearFilter() {
  if (!filter_ && hidden.isEmpty()) return;
  filter_.reset();
  hidden.clear();
  keepChosenRows();
  notifyChanged();
}

int MemoryGridSource::rowIndex(const QString& rowKey) const {
  if (_indexDirty) {
    rowAt_.clear();
    _columnAt.clear();
    for (int i = 0; i < rows_.size(); ++i) rowAt_.insert(rows_[i], i);
    for (int i = 0; i < columns_.size(); ++i) _columnAt.insert(columns_[i], i);
    _indexDirty = false;
  }
  return rowAt_.value(rowKey, -1);
}

int MemoryGridSource::columnIndex(const QString& column) const {
  // Called for its side effect: it rebuilds both lookups when they are out of date.
  rowIndex(QString());
  return _columnAt.value(column, -1);
}

CellValue MemoryGridSource::plainAt(int row, int column) const {
  const QString key = cellKey(rows_[row], columns_[column]);
  // A formula that failed to store keeps its error code; it reads as that error.
  if (const auto stored = _stored.constFind(key); stored != _stored.constEnd()) return CellValue::error(stored.value());
  return CellValue::fromTyped(_typed.value(key));
}

// Row and column must be valid positions in rows_ and columns_; callers check them first. Errors
// are cached like other values, so a failing formula is worked out once.
CellValue MemoryGridSource::_value(int row, int column) {
  const size_t columns = static_cast<size_t>(columns_.size());
  const size_t cells = static_cast<size_t>(rows_.size()) * columns;
  // The sizes differ on first use and after _forget has emptied the vectors; all cells then start
  // as not worked out.
  if (_worked.size() != cells) {
    _worked.assign(cells, Worked::no);
    _values.assign(cells, CellValue());
  }
  // Cells lie row by row: with 4 columns, row 2 and column 3 land at 2 * 4 + 3 = 11.
  const size_t at = static_cast<size_t>(row) * columns + static_cast<size_t>(column);
  if (_worked[at] == Worked::done) return _values[at];
  // Raised at the reference that closes a loop; the formula engine makes it that
  // reference's value.
  if (_worked[at] == Worked::underWay) throw FormulaError(kCycle);
  const auto stored = _stored.constFind(cellKey(rows_[row], columns_[column]));
  CellValue v;
  if (stored == _stored.constEnd() || !stored.value().startsWith(QLatin1Char('='))) {
    v = plainAt(row, column);
  } else {
    // Marked before the formula runs, so that a reference leading back here meets the check above
    // instead of recursing without end.
    _worked[at] = Worked::underWay;
    try {
      v = Formula::parse(stored.value())->value(*this, row);
    } catch (const FormulaError& e) {
      v = CellValue::error(e.code());
    }
  }
  _values[at] = v;
  _worked[at] = Worked::done;
  return v;
}

CellValue MemoryGridSource::valueOf(const QString& row, const QString& column) {
  const int r = rowIndex(row), c = columnIndex(column);
  if (r < 0 || c < 0) return {};
  return _value(r, c);
}

// A row key names a fixed row, while an offset counts from the formula's own row: row 4 with
// offset -1 reads row 3. A reference with neither keeps r at -1 and ends as "#REF!".
CellValue MemoryGridSource::cell(const CellRef& ref, int row) {
  int r = -1;
  if (ref.rowKey) r = rowIndex(*ref.rowKey);
  else if (ref.rowOffset) r = row + *ref.rowOffset;
  const int c = columnIndex(ref.column);
  if (r < 0 || r >= rows_.size() || c < 0) throw FormulaError(QStringLiteral("#REF!"));
  return _value(r, c);
}

CellRange MemoryGridSource::block(const CellRef& from, const CellRef& to, int row) {
  auto rowOf = [&](const CellRef& ref) {
    if (ref.rowKey) return rowIndex(*ref.rowKey);
    if (ref.rowOffset) {
      // Added in 64 bits, so a large offset cannot overflow before the range check.
      const long long r = static_cast<long long>(row) + *ref.rowOffset;
      return (r >= 0 && r < rows_.size()) ? static_cast<int>(r) : -1;
    }
    return -1;
  };
  int r0, r1, c0, c1;
  // One whole-column end is enough to make the block span all rows, and the rows of both
  // references are then ignored.
  if (from.wholeColumn || to.wholeColumn) {
    r0 = 0, r1 = static_cast<int>(rows_.size()) - 1;
  } else {
    r0 = rowOf(from), r1 = rowOf(to);
    if (r0 < 0 || r1 < 0) throw FormulaError(QStringLiteral("#REF!"));
  }
  if (from.wholeRow || to.wholeRow) {
    c0 = 0, c1 = static_cast<int>(columns_.size()) - 1;
  } else {
    c0 = columnIndex(from.column), c1 = columnIndex(to.column);
    if (c0 < 0 || c1 < 0) throw FormulaError(QStringLiteral("#REF!"));
  }
  // Corners may come in either order: rows 5 to 2 become 2 to 5, giving 5 - 2 + 1 = 4 rows.
  if (r0 > r1) std::swap(r0, r1);
  if (c0 > c1) std::swap(c0, c1);
  CellRange out;
  if (r1 < r0 || c1 < c0) return out;
  out.rows = r1 - r0 + 1;
  out.columns = c1 - c0 + 1;
  for (int r = r0; r <= r1; ++r)
    for (int c = c0; c <= c1; ++c) {
      // Caught cell by cell, so one loop does not lose the rest of the block and values keeps rows
      // * columns entries.
      try {
        out.values.push_back(_value(r, c));
      } catch (const FormulaError& e) {  // a loop cell inside the block
        out.values.push_back(CellValue::error(e.code()));
      }
    }
  return out;
}
