#include "agent/audit/sheet_cells.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

std::pair<int, int> placeOf(const SheetCell& c) { return {c.row, c.column}; }

bool before(const SheetCell& c, const std::pair<int, int>& at) { return placeOf(c) < at; }

// The first cell at or after the place.
qsizetype firstFrom(const QList<SheetCell>& cells, int row, int column) {
  return std::lower_bound(cells.cbegin(), cells.cend(), std::pair(row, column), before) - cells.cbegin();
}

}  // namespace

AuditCell SheetCells::value(int row, int column) const {
  const qsizetype at = firstFrom(cells, row, column);
  if (at < cells.size() && cells[at].row == row && cells[at].column == column) return cells[at].value;
  return {};
}

QList<std::span<const SheetCell>> SheetCells::rows() const {
  QList<std::span<const SheetCell>> out;
  for (qsizetype from = 0; from < cells.size();) {
    qsizetype to = from + 1;
    while (to < cells.size() && cells[to].row == cells[from].row) ++to;
    out.append(std::span<const SheetCell>(cells.constData() + from, static_cast<size_t>(to - from)));
    from = to;
  }
  return out;
}

int SheetCells::rowCount() const { return cells.isEmpty() ? 0 : cells.last().row + 1; }

int SheetCells::columnCount() const {
  int out = 0;
  for (const SheetCell& c : cells) out = std::max(out, c.column + 1);
  return out;
}

void SheetCells::put(int row, int column, AuditCell value) {
  const bool empty = isEmptyCell(value);
  if (!empty && (cells.isEmpty() || placeOf(cells.last()) < std::pair(row, column))) {
    cells.append(SheetCell{row, column, std::move(value)});
    return;
  }
  const qsizetype at = firstFrom(cells, row, column);
  const bool there = at < cells.size() && cells[at].row == row && cells[at].column == column;
  if (empty) {
    if (there) cells.removeAt(at);
  } else if (there) {
    cells[at].value = std::move(value);
  } else {
    cells.insert(at, SheetCell{row, column, std::move(value)});
  }
}

void SheetCells::order() {
  const auto ahead = [](const SheetCell& a, const SheetCell& b) { return placeOf(a) < placeOf(b); };
  if (std::adjacent_find(cells.cbegin(), cells.cend(),
                         [&](const SheetCell& a, const SheetCell& b) { return !ahead(a, b); }) == cells.cend())
    return;
  // Sorted by place and, within a place, by the order written, through their indices: of
  // two cells in one place the later one is kept. (Sorting the cells themselves moves their
  // variants through a rotation that g++ 12's optimiser wrongly says may read them unset.)
  std::vector<std::pair<std::pair<int, int>, qsizetype>> keys;
  keys.reserve(static_cast<size_t>(cells.size()));
  for (qsizetype i = 0; i < cells.size(); ++i) keys.emplace_back(placeOf(cells[i]), i);
  std::sort(keys.begin(), keys.end());
  QList<SheetCell> sorted;
  sorted.reserve(cells.size());
  for (size_t k = 0; k < keys.size(); ++k) {
    if (k + 1 < keys.size() && keys[k].first == keys[k + 1].first) continue;
    sorted.append(std::move(cells[keys[k].second]));
  }
  cells = std::move(sorted);
}

AuditTable SheetCells::table(qint64 maxPlaces) const {
  AuditTable out;
  qint64 places = 0;
  for (const std::span<const SheetCell> cellsOfRow : rows()) {
    const int row = cellsOfRow.front().row;
    const int width = cellsOfRow.back().column + 1;
    places += (row - out.size()) + width;
    if (places > maxPlaces) break;
    out.resize(row);
    AuditRow& line = out.emplace_back(width);
    for (const SheetCell& c : cellsOfRow) line[c.column] = c.value;
  }
  return out;
}
