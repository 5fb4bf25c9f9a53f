#include "fakes/memory_grid_source.h"

#include "core/sheet_grid/formula.h"
#include "core/sheet_grid/formula_text.h"

namespace {
// Formula cells that refer to formula cells are evaluated recursively; past this
// chain length the fake reports "#REF!" instead of risking the stack.
constexpr int kMaxChain = 256;
}

MemoryGridSource::MemoryGridSource(QStringList dataColumns, QStringList rows)
    : _columns(std::move(dataColumns)), _rows(std::move(rows)) {
  _nextRow = static_cast<int>(_rows.size());
}

void MemoryGridSource::setLayout(const SheetLayout& layout) {
  _layout = layout;
  ++layoutCalls;
  notifyChanged();
}

QStringList MemoryGridSource::rowKeys() const {
  if (hidden.isEmpty()) return _rows;
  QStringList out;
  for (const QString& r : _rows)
    if (!hidden.contains(r)) out << r;
  return out;
}

QString MemoryGridSource::shownText(const QString& row, const QString& column) const {
  if (column == QLatin1String("number")) return QString::number(rowKeys().indexOf(row) + 1);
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

QStringList MemoryGridSource::writeCells(const QMap<QString, QString>& texts, int newRows) {
  ++writeCalls;
  lastWrite = texts;
  QStringList added;
  for (int i = 0; i < newRows; ++i) {
    const QString key = QStringLiteral("r") + QString::number(++_nextRow);
    _rows << key;
    added << key;
  }
  for (auto it = texts.begin(); it != texts.end(); ++it) {
    auto [row, col] = splitCellKey(it.key());
    if (const auto ord = pasteRowOrdinal(row)) {
      if (*ord >= added.size()) continue;
      row = added[*ord];
    }
    set(row, col, it.value());
  }
  notifyChanged();
  return added;
}

void MemoryGridSource::reorderRows(const QStringList& order) {
  ++reorderCalls;
  QStringList rest;
  for (const QString& r : _rows)
    if (!order.contains(r)) rest << r;
  _rows = order + rest;
  notifyChanged();
}

int MemoryGridSource::_rowIndex(const CellRef& ref, int row) const {
  if (ref.rowKey) return static_cast<int>(_rows.indexOf(*ref.rowKey));
  if (ref.rowOffset) {
    const long long r = static_cast<long long>(row) + *ref.rowOffset;
    return (r >= 0 && r < _rows.size()) ? static_cast<int>(r) : -1;
  }
  return -1;
}

int MemoryGridSource::_columnIndex(const QString& column) const { return static_cast<int>(_columns.indexOf(column)); }

CellValue MemoryGridSource::_value(int row, int column) {
  const QString key = cellKey(_rows[row], _columns[column]);
  const auto stored = _stored.constFind(key);
  if (stored == _stored.constEnd()) return CellValue::fromTyped(_typed.value(key));
  if (!stored.value().startsWith(QLatin1Char('='))) return CellValue::error(stored.value());
  if (_evaluating.contains(key)) return CellValue::error(QStringLiteral("#CYCLE!"));
  if (_depth >= kMaxChain) return CellValue::error(QStringLiteral("#REF!"));
  std::shared_ptr<const Formula> f;
  try {
    f = Formula::parse(stored.value());
  } catch (const FormulaError& e) {
    return CellValue::error(e.code());
  }
  _evaluating.insert(key);
  ++_depth;
  const CellValue v = f->value(*this, row);
  --_depth;
  _evaluating.remove(key);
  return v;
}

CellValue MemoryGridSource::valueOf(const QString& row, const QString& column) {
  const int r = static_cast<int>(_rows.indexOf(row)), c = _columnIndex(column);
  if (r < 0 || c < 0) return {};
  return _value(r, c);
}

CellValue MemoryGridSource::cell(const CellRef& ref, int row) {
  const int r = _rowIndex(ref, row), c = _columnIndex(ref.column);
  if (r < 0 || c < 0) throw FormulaError(QStringLiteral("#REF!"));
  return _value(r, c);
}

CellRange MemoryGridSource::block(const CellRef& from, const CellRef& to, int row) {
  int r0, r1, c0, c1;
  if (from.wholeColumn || to.wholeColumn) {
    r0 = 0, r1 = static_cast<int>(_rows.size()) - 1;
  } else {
    r0 = _rowIndex(from, row), r1 = _rowIndex(to, row);
    if (r0 < 0 || r1 < 0) throw FormulaError(QStringLiteral("#REF!"));
  }
  if (from.wholeRow || to.wholeRow) {
    c0 = 0, c1 = static_cast<int>(_columns.size()) - 1;
  } else {
    c0 = _columnIndex(from.column), c1 = _columnIndex(to.column);
    if (c0 < 0 || c1 < 0) throw FormulaError(QStringLiteral("#REF!"));
  }
  if (r0 > r1) std::swap(r0, r1);
  if (c0 > c1) std::swap(c0, c1);
  CellRange out;
  out.rows = r1 - r0 + 1;
  out.columns = c1 - c0 + 1;
  if (r1 < r0 || c1 < c0) return {};
  for (int r = r0; r <= r1; ++r)
    for (int c = c0; c <= c1; ++c) out.values.push_back(_value(r, c));
  return out;
}
