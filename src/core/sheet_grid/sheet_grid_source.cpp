#include "core/sheet_grid/sheet_grid_source.h"

#include <algorithm>
#include <cmath>

namespace {
const QString kNumber = QStringLiteral("number");
}

std::optional<QString> GridSelection::column() const {
  std::optional<QString> col;
  for (const QString& k : cells.items()) {
    const QString c = splitCellKey(k).second;
    if (col && *col != c) return std::nullopt;
    col = c;
  }
  return col;
}

void GridSelection::dropColumns(const QSet<QString>& columns) {
  const QStringList keys = cells.items();
  for (const QString& k : keys)
    if (columns.contains(splitCellKey(k).second)) cells.remove(k);
  if (active && columns.contains(splitCellKey(*active).second)) active.reset();
  if (emptyColumn && columns.contains(*emptyColumn)) emptyColumn.reset();
}

QStringList SheetGridSource::dataColumns() const {
  QStringList cols = layoutColumns();
  cols.removeAll(kNumber);
  return cols;
}

void SheetGridSource::paintCells(const QStringList& cells, const CellStyle& style) {
  SheetLayout l = layout();
  for (const QString& k : cells) {
    if (style.isEmpty()) l.cells.remove(k);
    else l.cells.insert(k, style);
  }
  setLayout(l);
}

bool SheetGridSource::rowChosen(const QString& row) const {
  const QStringList cols = layoutColumns();
  if (_sel.cells.size() != cols.size()) return false;
  return std::all_of(cols.begin(), cols.end(), [&](const QString& c) { return _sel.cells.contains(cellKey(row, c)); });
}

bool SheetGridSource::columnChosen(const QString& column) const {
  if (_sel.emptyColumn == column) return true;
  const QStringList rows = rowKeys();
  if (rows.isEmpty() || _sel.cells.size() != rows.size()) return false;
  return std::all_of(rows.begin(), rows.end(),
                     [&](const QString& r) { return _sel.cells.contains(cellKey(r, column)); });
}

std::optional<QString> SheetGridSource::takeTypedStart() {
  auto t = _sel.typedStart;
  _sel.typedStart.reset();
  return t;
}

void SheetGridSource::selectCell(const QString& row, const QString& column, bool extend, bool toggle) {
  const QString key = cellKey(row, column);
  if (extend && _sel.active) {
    const auto [aRow, aCol] = splitCellKey(*_sel.active);
    const QStringList rows = gridRows();
    const QStringList cols = QStringList{kNumber} + gridColumns();
    const int r0 = rows.indexOf(aRow), r1 = rows.indexOf(row);
    const int c0 = cols.indexOf(aCol), c1 = cols.indexOf(column);
    if (r0 >= 0 && r1 >= 0 && c0 >= 0 && c1 >= 0) {
      _sel.cells.clear();
      _chosenRows.clear();
      const bool withRows = cellChoiceChoosesRows();
      for (int r = std::min(r0, r1); r <= std::max(r0, r1); ++r) {
        for (int c = std::min(c0, c1); c <= std::max(c0, c1); ++c) _sel.cells.insert(cellKey(rows[r], cols[c]));
        if (withRows && !rows[r].startsWith(QLatin1Char('#'))) _chosenRows.insert(rows[r]);
      }
      _sel.editing.reset();
      _sel.rangeEnd = key;
      _notifySelection();
      return;
    }
  }
  _sel.rangeEnd.reset();
  _sel.editing.reset();
  if (toggle) {
    if (_sel.cells.contains(key)) _sel.cells.remove(key);
    else _sel.cells.insert(key);
  } else {
    _sel.cells.clear();
    _sel.cells.insert(key);
    _chosenRows.clear();
  }
  if (cellChoiceChoosesRows() && !row.startsWith(QLatin1Char('#'))) _chosenRows.insert(row);
  _sel.active = key;
  _applyPainter();
  _notifySelection();
}

std::optional<QString> SheetGridSource::moveActive(int rowStep, int columnStep, bool extend) {
  const std::optional<QString> start = extend ? (_sel.rangeEnd ? _sel.rangeEnd : _sel.active) : _sel.active;
  const QStringList rows = gridRows();
  const QStringList cols = gridColumns();
  if (rows.isEmpty() || cols.isEmpty()) return std::nullopt;
  int r = 0, c = 0;
  if (start) {
    const auto [sRow, sCol] = splitCellKey(*start);
    const int r0 = rows.indexOf(sRow), c0 = cols.indexOf(sCol);
    r = std::clamp(r0 < 0 ? rowStep : r0 + rowStep, 0, static_cast<int>(rows.size()) - 1);
    c = std::clamp(c0 < 0 ? columnStep : c0 + columnStep, 0, static_cast<int>(cols.size()) - 1);
  }
  selectCell(rows[r], cols[c], extend && _sel.active.has_value());
  return rows[r];
}

void SheetGridSource::startCellDrag(const QString& row, const QString& column) {
  _sel.dragStart = CellPos{row, column};
  _sel.dragMoved = false;
}

void SheetGridSource::dragCellTo(const QString& row, const QString& column) {
  if (!_sel.dragStart) return;
  const CellPos start = *_sel.dragStart;
  if (!_sel.dragMoved && start == CellPos{row, column}) return;
  if (!_sel.dragMoved) {
    _sel.dragMoved = true;
    selectCell(start.first, start.second);
  }
  selectCell(row, column, true);
}

void SheetGridSource::typeIntoActive(const QString& text) {
  if (!_sel.active) return;
  const auto [row, col] = splitCellKey(*_sel.active);
  if (col == kNumber) return;
  _sel.typedStart = text;
  editCell(row, col);
}

void SheetGridSource::editCell(const QString& row, const QString& column) {
  if (!_sel.editing || *_sel.editing != CellPos{row, column}) _sel.draft.setValue(std::nullopt);
  _sel.editing = CellPos{row, column};
  const QString key = cellKey(row, column);
  if (!_sel.cells.contains(key)) {
    _sel.cells.clear();
    _sel.cells.insert(key);
  }
  _sel.active = key;
  _notifySelection();
}

void SheetGridSource::stopEditing() {
  if (!_sel.editing) return;
  _sel.editing.reset();
  _sel.draft.setValue(std::nullopt);
  _notifySelection(true);
}

void SheetGridSource::editTitle(const std::optional<QString>& column) {
  _sel.editingTitle = column;
  if (column) _sel.editing.reset();
  _notifySelection(true);
}

void SheetGridSource::selectRowCells(const QString& row, bool toggle) {
  if (!toggle) {
    _sel.cells.clear();
    _chosenRows.clear();
  }
  _chosenRows.insert(row);
  for (const QString& c : layoutColumns()) _sel.cells.insert(cellKey(row, c));
  const QStringList data = dataColumns();
  _sel.active = cellKey(row, data.isEmpty() ? kNumber : data.first());
  _sel.editing.reset();
  _applyPainter();
  _notifySelection();
}

void SheetGridSource::selectColumn(const QString& column) {
  _sel.cells.clear();
  _chosenRows.clear();
  _sel.editing.reset();
  const QStringList rows = rowKeys();
  for (const QString& r : rows) _sel.cells.insert(cellKey(r, column));
  if (rows.isEmpty()) _sel.active.reset();
  else _sel.active = cellKey(rows.first(), column);
  // With no rows nothing else tells which column was chosen.
  if (rows.isEmpty()) _sel.emptyColumn = column;
  else _sel.emptyColumn.reset();
  _applyPainter();
  _notifySelection(true);
}

void SheetGridSource::chooseCell(const QString& row, const QString& column) {
  const QString key = cellKey(row, column);
  _sel.cells.clear();
  _sel.cells.insert(key);
  _sel.active = key;
  _sel.editing.reset();
  _notifySelection();
}

void SheetGridSource::selectOnly(const QString& row) {
  _sel.editing.reset();
  _chosenRows.clear();
  _chosenRows.insert(row);
  _sel.cells.clear();
  _sel.active.reset();
  _notifySelection();
}

void SheetGridSource::toggleSelected(const QString& row) {
  _sel.editing.reset();
  if (_chosenRows.contains(row)) _chosenRows.remove(row);
  else _chosenRows.insert(row);
  _notifySelection();
}

void SheetGridSource::selectAll() {
  _sel.editing.reset();
  _sel.cells.clear();
  _sel.active.reset();
  for (const QString& r : rowKeys()) _chosenRows.insert(r);
  _notifySelection();
}

void SheetGridSource::clearSelection() {
  if (_chosenRows.isEmpty() && _sel.cells.isEmpty() && !_sel.editing && !_sel.emptyColumn) return;
  _sel.editing.reset();
  _chosenRows.clear();
  _sel.cells.clear();
  _sel.active.reset();
  _notifySelection();
}

void SheetGridSource::setPainter(const std::optional<CellStyle>& style) {
  _sel.painter = style;
  _notifySelection(true);
}

void SheetGridSource::_applyPainter() {
  if (!_sel.painter) return;
  const CellStyle style = *_sel.painter;
  _sel.painter.reset();
  paintCells(_sel.cells.items(), style);
}

void SheetGridSource::keepChosenRows() {
  // The shown rows are gathered only when something is chosen: most edits come with nothing
  // chosen, and a long sheet would otherwise hash every row on each of them.
  if (_chosenRows.isEmpty() && _sel.cells.isEmpty() && !_sel.editing) {
    _sel.active.reset();
    if (_sel.emptyColumn && !rowKeys().isEmpty()) _sel.emptyColumn.reset();
    return;
  }
  QSet<QString> known;
  for (const QString& r : rowKeys()) known.insert(r);
  for (const QString& r : gridRows()) known.insert(r);
  const QStringList rows = _chosenRows.items();
  for (const QString& r : rows)
    if (!known.contains(r)) _chosenRows.remove(r);
  const QStringList keys = _sel.cells.items();
  for (const QString& k : keys)
    if (!known.contains(splitCellKey(k).first)) _sel.cells.remove(k);
  if (_sel.active && !_sel.cells.contains(*_sel.active)) _sel.active.reset();
  if (_sel.editing && !known.contains(_sel.editing->first)) _sel.editing.reset();
  if (_sel.emptyColumn && !rowKeys().isEmpty()) _sel.emptyColumn.reset();  // the column has rows now
}

// ---- defaults of the view-facing members ----

QList<SheetColumn> SheetGridSource::columnsFor(const AppLocalizations& l10n) const {
  Q_UNUSED(l10n);
  QList<SheetColumn> out;
  const SheetLayout& l = layout();
  for (const QString& id : dataColumns()) {
    SheetColumn c;
    c.id = id;
    c.title = l.titles.value(id, id);
    c.width = liveWidth(id).value_or(l.widths.value(id, id.startsWith(QLatin1String("c:")) ? 120 : 110));
    c.numeric = isNumeric(id);
    c.custom = id.startsWith(QLatin1String("c:"));
    out << c;
  }
  return out;
}

QString SheetGridSource::editText(const QString& row, const QString& column) const {
  if (const auto f = formulaOf(row, column)) {
    const FormulaText ft = formulaText();
    return ft.show(*f, static_cast<int>(std::max<qsizetype>(0, ft.rows().indexOf(row))));
  }
  return typedText(row, column);
}

void SheetGridSource::setCell(const QString& row, const QString& column, const QString& text) {
  writeCells({{cellKey(row, column), text}});
}

void SheetGridSource::moveRow(int from, int to) {
  QStringList rows = rowKeys();
  if (from < 0 || from >= rows.size() || to < 0 || to >= rows.size() || from == to) return;
  rows.move(from, to);
  reorderRows(rows);
}

std::optional<QString> SheetGridSource::titleOf(const QString& column) const {
  const auto it = layout().titles.constFind(column);
  if (it == layout().titles.constEnd()) return std::nullopt;
  return it.value();
}

void SheetGridSource::setTitle(const QString& column, const QString& text) {
  SheetLayout l = layout();
  const QString t = text.trimmed();
  if (t.isEmpty()) l.titles.remove(column);
  else l.titles.insert(column, t);
  setLayout(l);
}

std::optional<double> SheetGridSource::liveWidth(const QString& column) const {
  const auto it = _liveWidths.constFind(column);
  if (it == _liveWidths.constEnd()) return std::nullopt;
  return it.value();
}

void SheetGridSource::setColumnWidth(const QString& column, double width, bool commit) {
  if (!std::isfinite(width)) return;
  if (!commit) {
    _liveWidths.insert(column, width);
    notifyChanged();
    return;
  }
  _liveWidths.remove(column);
  SheetLayout l = layout();
  l.widths.insert(column, width);
  setLayout(l);
}

void SheetGridSource::moveColumnTo(const QString& column, const QString& target) {
  if (column == target) return;
  SheetLayout l = layout();
  QStringList order = l.columns.value_or(dataColumns());
  if (!order.contains(column)) return;
  order.removeAll(column);
  const qsizetype at = order.indexOf(target);
  if (at < 0) order << column;
  else order.insert(at, column);
  l.columns = order;
  setLayout(l);
}

void SheetGridSource::_notifySelection(bool keepsEmptyColumn) {
  if (!keepsEmptyColumn) _sel.emptyColumn.reset();
  // Listeners see that only the selection changed: the rows, columns and looks are as
  // they were, so a view need not rebuild them.
  const bool outer = _selectionOnly;
  _selectionOnly = true;
  notifyChanged();
  _selectionOnly = outer;
}
