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
  if (sel_.cells.size() != cols.size()) return false;
  return std::all_of(cols.begin(), cols.end(), [&](const QString& c) { return sel_.cells.contains(cellKey(row, c)); });
}

bool SheetGridSource::columnChosen(const QString& column) const {
  if (sel_.emptyColumn == column) return true;
  const QStringList rows = rowKeys();
  if (rows.isEmpty() || sel_.cells.size() != rows.size()) return false;
  return std::all_of(rows.begin(), rows.end(),
                     [&](const QString& r) { return sel_.cells.contains(cellKey(r, column)); });
}

std::optional<QString> SheetGridSource::takeTypedStart() {
  auto t = sel_.typedStart;
  sel_.typedStart.reset();
  return t;
}

void SheetGridSource::selectCell(const QString& row, const QString& column, bool extend, bool toggle) {
  const QString key = cellKey(row, column);
  if (extend && sel_.active) {
    const auto [aRow, aCol] = splitCellKey(*sel_.active);
    const QStringList rows = gridRows();
    const QStringList cols = QStringList{kNumber} + gridColumns();
    const int r0 = rows.indexOf(aRow), r1 = rows.indexOf(row);
    const int c0 = cols.indexOf(aCol), c1 = cols.indexOf(column);
    if (r0 >= 0 && r1 >= 0 && c0 >= 0 && c1 >= 0) {
      sel_.cells.clear();
      chosenRows_.clear();
      const bool withRows = cellChoiceChoosesRows();
      for (int r = std::min(r0, r1); r <= std::max(r0, r1); ++r) {
        for (int c = std::min(c0, c1); c <= std::max(c0, c1); ++c) sel_.cells.insert(cellKey(rows[r], cols[c]));
        if (withRows && !rows[r].startsWith(QLatin1Char('#'))) chosenRows_.insert(rows[r]);
      }
      sel_.editing.reset();
      sel_.rangeEnd = key;
      _notifySelection();
      return;
    }
  }
  sel_.rangeEnd.reset();
  sel_.editing.reset();
  if (toggle) {
    if (sel_.cells.contains(key)) sel_.cells.remove(key);
    else sel_.cells.insert(key);
  } else {
    sel_.cells.clear();
    sel_.cells.insert(key);
    chosenRows_.clear();
  }
  if (cellChoiceChoosesRows() && !row.startsWith(QLatin1Char('#'))) chosenRows_.insert(row);
  sel_.active = key;
  _applyPainter();
  _notifySelection();
}

std::optional<QString> SheetGridSource::moveActive(int rowStep, int columnStep, bool extend) {
  const std::optional<QString> start = extend ? (sel_.rangeEnd ? sel_.rangeEnd : sel_.active) : sel_.active;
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
  selectCell(rows[r], cols[c], extend && sel_.active.has_value());
  return rows[r];
}

void SheetGridSource::startCellDrag(const QString& row, const QString& column) {
  sel_.dragStart = CellPos{row, column};
  sel_.dragMoved = false;
}

void SheetGridSource::dragCellTo(const QString& row, const QString& column) {
  if (!sel_.dragStart) return;
  const CellPos start = *sel_.dragStart;
  if (!sel_.dragMoved && start == CellPos{row, column}) return;
  if (!sel_.dragMoved) {
    sel_.dragMoved = true;
    selectCell(start.first, start.second);
  }
  selectCell(row, column, true);
}

void SheetGridSource::typeIntoActive(const QString& text) {
  if (!sel_.active) return;
  const auto [row, col] = splitCellKey(*sel_.active);
  if (col == kNumber) return;
  sel_.typedStart = text;
  editCell(row, col);
}

void SheetGridSource::editCell(const QString& row, const QString& column) {
  if (!sel_.editing || *sel_.editing != CellPos{row, column}) sel_.draft.setValue(std::nullopt);
  sel_.editing = CellPos{row, column};
  const QString key = cellKey(row, column);
  if (!sel_.cells.contains(key)) {
    sel_.cells.clear();
    sel_.cells.insert(key);
  }
  sel_.active = key;
  _notifySelection();
}

void SheetGridSource::stopEditing() {
  if (!sel_.editing) return;
  sel_.editing.reset();
  sel_.draft.setValue(std::nullopt);
  _notifySelection(true);
}

void SheetGridSource::editTitle(const std::optional<QString>& column) {
  sel_.editingTitle = column;
  if (column) sel_.editing.reset();
  _notifySelection(true);
}

void SheetGridSource::selectRowCells(const QString& row, bool toggle) {
  if (!toggle) {
    sel_.cells.clear();
    chosenRows_.clear();
  }
  chosenRows_.insert(row);
  for (const QString& c : layoutColumns()) sel_.cells.insert(cellKey(row, c));
  const QStringList data = dataColumns();
  sel_.active = cellKey(row, data.isEmpty() ? kNumber : data.first());
  sel_.editing.reset();
  _applyPainter();
  _notifySelection();
}

void SheetGridSource::selectColumn(const QString& column) {
  sel_.cells.clear();
  chosenRows_.clear();
  sel_.editing.reset();
  const QStringList rows = rowKeys();
  for (const QString& r : rows) sel_.cells.insert(cellKey(r, column));
  if (rows.isEmpty()) sel_.active.reset();
  else sel_.active = cellKey(rows.first(), column);
  // With no rows nothing else tells which column was chosen.
  if (rows.isEmpty()) sel_.emptyColumn = column;
  else sel_.emptyColumn.reset();
  _applyPainter();
  _notifySelection(true);
}

void SheetGridSource::chooseCell(const QString& row, const QString& column) {
  const QString key = cellKey(row, column);
  sel_.cells.clear();
  sel_.cells.insert(key);
  sel_.active = key;
  sel_.editing.reset();
  _notifySelection();
}

void SheetGridSource::selectOnly(const QString& row) {
  sel_.editing.reset();
  chosenRows_.clear();
  chosenRows_.insert(row);
  sel_.cells.clear();
  sel_.active.reset();
  _notifySelection();
}

void SheetGridSource::toggleSelected(const QString& row) {
  sel_.editing.reset();
  if (chosenRows_.contains(row)) chosenRows_.remove(row);
  else chosenRows_.insert(row);
  _notifySelection();
}

void SheetGridSource::selectAll() {
  sel_.editing.reset();
  sel_.cells.clear();
  sel_.active.reset();
  for (const QString& r : rowKeys()) chosenRows_.insert(r);
  _notifySelection();
}

void SheetGridSource::clearSelection() {
  if (chosenRows_.isEmpty() && sel_.cells.isEmpty() && !sel_.editing && !sel_.emptyColumn) return;
  sel_.editing.reset();
  chosenRows_.clear();
  sel_.cells.clear();
  sel_.active.reset();
  _notifySelection();
}

void SheetGridSource::setPainter(const std::optional<CellStyle>& style) {
  sel_.painter = style;
  _notifySelection(true);
}

void SheetGridSource::_applyPainter() {
  if (!sel_.painter) return;
  const CellStyle style = *sel_.painter;
  sel_.painter.reset();
  paintCells(sel_.cells.items(), style);
}

void SheetGridSource::keepChosenRows() {
  // The shown rows are gathered only when something is chosen: most edits come with nothing
  // chosen, and a long sheet would otherwise hash every row on each of them.
  if (chosenRows_.isEmpty() && sel_.cells.isEmpty() && !sel_.editing) {
    sel_.active.reset();
    if (sel_.emptyColumn && !rowKeys().isEmpty()) sel_.emptyColumn.reset();
    return;
  }
  QSet<QString> known;
  for (const QString& r : rowKeys()) known.insert(r);
  for (const QString& r : gridRows()) known.insert(r);
  const QStringList rows = chosenRows_.items();
  for (const QString& r : rows)
    if (!known.contains(r)) chosenRows_.remove(r);
  const QStringList keys = sel_.cells.items();
  for (const QString& k : keys)
    if (!known.contains(splitCellKey(k).first)) sel_.cells.remove(k);
  if (sel_.active && !sel_.cells.contains(*sel_.active)) sel_.active.reset();
  if (sel_.editing && !known.contains(sel_.editing->first)) sel_.editing.reset();
  if (sel_.emptyColumn && !rowKeys().isEmpty()) sel_.emptyColumn.reset();  // the column has rows now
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
  const auto it = liveWidths_.constFind(column);
  if (it == liveWidths_.constEnd()) return std::nullopt;
  return it.value();
}

void SheetGridSource::setColumnWidth(const QString& column, double width, bool commit) {
  if (!std::isfinite(width)) return;
  if (!commit) {
    liveWidths_.insert(column, width);
    notifyChanged();
    return;
  }
  liveWidths_.remove(column);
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
  if (!keepsEmptyColumn) sel_.emptyColumn.reset();
  // Listeners see that only the selection changed: the rows, columns and looks are as
  // they were, so a view need not rebuild them.
  const bool outer = selectionOnly_;
  selectionOnly_ = true;
  notifyChanged();
  selectionOnly_ = outer;
}
