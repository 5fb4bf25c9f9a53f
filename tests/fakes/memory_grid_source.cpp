#include "fakes/memory_grid_source.h"

#include "core/sheet_grid/formula.h"
#include "core/sheet_grid/formula_text.h"

namespace {
const QString kNumber = QStringLiteral("number");
const QString kNewRow = QStringLiteral("#new");
const QString kNewCol = QStringLiteral("#newcol");
}  // namespace

MemoryGridSource::MemoryGridSource(QStringList dataColumns, QStringList rows)
    : _columns(std::move(dataColumns)),
      _rows(std::move(rows)),
      _eval(std::make_unique<SheetEvaluator>(static_cast<const EvaluatedSheet&>(*this))) {
  _nextRow = static_cast<int>(_rows.size());
}

MemoryGridSource::~MemoryGridSource() = default;

void MemoryGridSource::_changed() {
  _indexDirty = true;
  _eval->invalidate();
}

MemoryGridSource::Snapshot MemoryGridSource::_snapshot() const {
  return {_columns, _rows, _typed, _stored, _layout, hiddenColumns};
}

void MemoryGridSource::_restore(const Snapshot& s) {
  _columns = s.columns;
  _rows = s.rows;
  _typed = s.typed;
  _stored = s.stored;
  _layout = s.layout;
  hiddenColumns = s.hiddenColumns;
  _changed();
  keepChosenRows();
  notifyChanged();
}

void MemoryGridSource::_remember() {
  _undo.push_back(_snapshot());
  _redo.clear();
}

void MemoryGridSource::undo() {
  if (_undo.empty()) return;
  _redo.push_back(_snapshot());
  const Snapshot s = _undo.back();
  _undo.pop_back();
  _restore(s);
}

void MemoryGridSource::redo() {
  if (_redo.empty()) return;
  _undo.push_back(_snapshot());
  const Snapshot s = _redo.back();
  _redo.pop_back();
  _restore(s);
}

void MemoryGridSource::setLayout(const SheetLayout& layout) {
  _remember();
  _layout = layout;
  ++layoutCalls;
  _changed();
  notifyChanged();
}

QStringList MemoryGridSource::rowKeys() const {
  if (hidden.isEmpty()) return _rows;
  QStringList out;
  for (const QString& r : _rows)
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

QStringList MemoryGridSource::layoutColumns() const {
  QStringList order;
  if (_layout.columns)
    for (const QString& c : *_layout.columns)
      if (_columns.contains(c) && !order.contains(c)) order << c;
  for (const QString& c : _columns)
    if (!order.contains(c)) order << c;
  QStringList out{kNumber};
  for (const QString& c : order)
    if (!hiddenColumns.contains(c)) out << c;
  return out;
}

QList<SheetColumn> MemoryGridSource::columnsFor(const AppLocalizations& l10n) const {
  QList<SheetColumn> cols = SheetGridSource::columnsFor(l10n);
  for (SheetColumn& c : cols) c.formula = readOnly.contains(c.id);
  return cols;
}

QString MemoryGridSource::shownText(const QString& row, const QString& column) const {
  ++shownCalls;
  if (column == kNumber) return QString::number(rowKeys().indexOf(row) + 1);
  auto* self = const_cast<MemoryGridSource*>(this);
  return self->valueOf(row, column).shown();
}

std::optional<QString> MemoryGridSource::formulaOf(const QString& row, const QString& column) const {
  const auto it = _stored.constFind(cellKey(row, column));
  if (it == _stored.constEnd() || !it.value().trimmed().startsWith(QLatin1Char('='))) return std::nullopt;
  return it.value();
}

QString MemoryGridSource::typedText(const QString& row, const QString& column) const {
  return _typed.value(cellKey(row, column));
}

void MemoryGridSource::set(const QString& row, const QString& column, const QString& typed) {
  const QString key = cellKey(row, column);
  _stored.remove(key);
  _eval->invalidate();
  if (typed.isEmpty()) {
    _typed.remove(key);
    return;
  }
  _typed.insert(key, typed);
  if (FormulaText::isFormula(typed)) {
    try {
      _stored.insert(key, formulaText().store(typed));
    } catch (const FormulaError& e) {
      _stored.insert(key, e.code());
    }
  }
}

QString MemoryGridSource::_addRow() {
  const QString key = QStringLiteral("r") + QString::number(++_nextRow);
  _rows << key;
  _indexDirty = true;
  return key;
}

void MemoryGridSource::setCell(const QString& row, const QString& column, const QString& text) {
  ++setCalls;
  if (beforeSet) beforeSet(row, column, text);
  // A formula that cannot be stored is refused, and nothing changes.
  QString stored;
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
    const QString id = QStringLiteral("c:") + QString::number(++_nextColumn);
    _columns << id;
    _layout.titles.insert(id, t);
    _changed();
    notifyChanged();
    return;
  }
  SheetGridSource::setTitle(column, text);
}

QStringList MemoryGridSource::writeCells(const QMap<QString, QString>& texts, int newRows) {
  ++writeCalls;
  lastWrite = texts;
  _remember();
  QStringList added;
  for (int i = 0; i < newRows; ++i) added << _addRow();
  for (auto it = texts.begin(); it != texts.end(); ++it) {
    auto [row, col] = splitCellKey(it.key());
    if (const auto ord = pasteRowOrdinal(row)) {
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
  QStringList rest;
  const QSet<QString> given(order.begin(), order.end());
  for (const QString& r : _rows)
    if (!given.contains(r)) rest << r;
  _rows = order + rest;
  _changed();
  notifyChanged();
}

void MemoryGridSource::deleteColumn(const QString& column) {
  if (!column.startsWith(QLatin1String("c:")) || !_columns.contains(column)) return;
  _remember();
  _columns.removeAll(column);
  _layout.titles.remove(column);
  dropColumns({column});
  _changed();
  notifyChanged();
}

int MemoryGridSource::hideColumns(const QSet<QString>& columns) {
  int n = 0;
  for (const QString& c : columns)
    if (_columns.contains(c) && !c.startsWith(QLatin1String("c:")) && !hiddenColumns.contains(c)) ++n;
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
  for (const QString& c : _columns)
    if (hiddenColumns.contains(c)) out.append({c, _layout.titles.value(c, c)});
  return out;
}

void MemoryGridSource::showColumn(const QString& column) {
  if (!hiddenColumns.contains(column)) return;
  _remember();
  hiddenColumns.remove(column);
  _changed();
  notifyChanged();
}

void MemoryGridSource::filterRows(const QString& column, const QString& title,
                                  const std::function<bool(const QString&)>& keep) {
  hidden.clear();
  for (const QString& r : _rows)
    if (!keep(r)) hidden.insert(r);
  _filter = GridFilter{column, title};
  keepChosenRows();
  notifyChanged();
}

void MemoryGridSource::clearFilter() {
  if (!_filter && hidden.isEmpty()) return;
  _filter.reset();
  hidden.clear();
  keepChosenRows();
  notifyChanged();
}

int MemoryGridSource::rowIndex(const QString& rowKey) const {
  if (_indexDirty) {
    _rowAt.clear();
    _columnAt.clear();
    for (int i = 0; i < _rows.size(); ++i) _rowAt.insert(_rows[i], i);
    for (int i = 0; i < _columns.size(); ++i) _columnAt.insert(_columns[i], i);
    _indexDirty = false;
  }
  return _rowAt.value(rowKey, -1);
}

int MemoryGridSource::columnIndex(const QString& column) const {
  rowIndex(QString());
  return _columnAt.value(column, -1);
}

QString MemoryGridSource::formulaAt(int row, int column) const {
  const auto stored = _stored.constFind(cellKey(_rows[row], _columns[column]));
  if (stored == _stored.constEnd() || !stored.value().startsWith(QLatin1Char('='))) return {};
  return stored.value();
}

CellValue MemoryGridSource::plainAt(int row, int column) const {
  const QString key = cellKey(_rows[row], _columns[column]);
  // A formula that failed to store keeps its error code; it reads as that error.
  if (const auto stored = _stored.constFind(key); stored != _stored.constEnd()) return CellValue::error(stored.value());
  return CellValue::fromTyped(_typed.value(key));
}

CellValue MemoryGridSource::valueOf(const QString& row, const QString& column) {
  const int r = rowIndex(row), c = columnIndex(column);
  if (r < 0 || c < 0) return {};
  return _eval->value(r, c);
}

CellValue MemoryGridSource::cell(const CellRef& ref, int row) {
  int r = -1;
  if (ref.rowKey) r = rowIndex(*ref.rowKey);
  else if (ref.rowOffset) r = row + *ref.rowOffset;
  const int c = columnIndex(ref.column);
  if (r < 0 || r >= _rows.size() || c < 0) throw FormulaError(QStringLiteral("#REF!"));
  return _eval->value(r, c);
}

CellRange MemoryGridSource::block(const CellRef& from, const CellRef& to, int row) {
  auto rowOf = [&](const CellRef& ref) {
    if (ref.rowKey) return rowIndex(*ref.rowKey);
    if (ref.rowOffset) {
      const long long r = static_cast<long long>(row) + *ref.rowOffset;
      return (r >= 0 && r < _rows.size()) ? static_cast<int>(r) : -1;
    }
    return -1;
  };
  int r0, r1, c0, c1;
  if (from.wholeColumn || to.wholeColumn) {
    r0 = 0, r1 = static_cast<int>(_rows.size()) - 1;
  } else {
    r0 = rowOf(from), r1 = rowOf(to);
    if (r0 < 0 || r1 < 0) throw FormulaError(QStringLiteral("#REF!"));
  }
  if (from.wholeRow || to.wholeRow) {
    c0 = 0, c1 = static_cast<int>(_columns.size()) - 1;
  } else {
    c0 = columnIndex(from.column), c1 = columnIndex(to.column);
    if (c0 < 0 || c1 < 0) throw FormulaError(QStringLiteral("#REF!"));
  }
  if (r0 > r1) std::swap(r0, r1);
  if (c0 > c1) std::swap(c0, c1);
  CellRange out;
  if (r1 < r0 || c1 < c0) return out;
  out.rows = r1 - r0 + 1;
  out.columns = c1 - c0 + 1;
  for (int r = r0; r <= r1; ++r)
    for (int c = c0; c <= c1; ++c) out.values.push_back(_eval->value(r, c));
  return out;
}
