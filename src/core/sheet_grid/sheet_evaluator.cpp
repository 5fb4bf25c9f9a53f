#include "core/sheet_grid/sheet_evaluator.h"

#include "core/sheet_grid/formula.h"

#include <QHash>
#include <algorithm>

namespace {
const QString kCycle = QStringLiteral("#CYCLE!");

// Thrown through the formula engine when a formula reads cells not yet worked out.
// The engine only catches FormulaError and its own errors, so this leaves the
// attempt at once; nothing of the attempt is kept.
struct NeedCells {
  std::vector<int> list;
};
}  // namespace

class SheetEvaluator::Reader final : public CellSource {
 public:
  explicit Reader(SheetEvaluator& e) : e_(e) {}

  CellValue cell(const CellRef& ref, int row) override {
    const int r = _row(ref, row), c = e_._sheet.columnIndex(ref.column);
    if (r < 0 || c < 0 || r >= e_.rows_ || c >= e_.columns_) throw FormulaError(QStringLiteral("#REF!"));
    const int slot = e_._slot(r, c);
    if (e_._state[slot] != State::done) throw NeedCells{{slot}};
    return e_.values_[slot];
  }

  CellRange block(const CellRef& from, const CellRef& to, int row) override {
    int r0, r1, c0, c1;
    if (from.wholeColumn || to.wholeColumn) {
      r0 = 0, r1 = e_.rows_ - 1;
    } else {
      r0 = _row(from, row), r1 = _row(to, row);
      if (r0 < 0 || r1 < 0 || r0 >= e_.rows_ || r1 >= e_.rows_) throw FormulaError(QStringLiteral("#REF!"));
    }
    if (from.wholeRow || to.wholeRow) {
      c0 = 0, c1 = e_.columns_ - 1;
    } else {
      c0 = e_._sheet.columnIndex(from.column), c1 = e_._sheet.columnIndex(to.column);
      if (c0 < 0 || c1 < 0 || c0 >= e_.columns_ || c1 >= e_.columns_) throw FormulaError(QStringLiteral("#REF!"));
    }
    if (r0 > r1) std::swap(r0, r1);
    if (c0 > c1) std::swap(c0, c1);
    CellRange out;
    if (r1 < r0 || c1 < c0) return out;
    // Every missing cell of the block is asked for at once, so a block of formulas
    // costs one retry, not one per cell.
    NeedCells need;
    for (int r = r0; r <= r1; ++r)
      for (int c = c0; c <= c1; ++c) {
        const int slot = e_._slot(r, c);
        if (e_._state[slot] != State::done) need.list.push_back(slot);
      }
    if (!need.list.empty()) throw need;
    out.rows = r1 - r0 + 1;
    out.columns = c1 - c0 + 1;
    out.values.reserve(static_cast<size_t>(out.rows) * out.columns);
    for (int r = r0; r <= r1; ++r)
      for (int c = c0; c <= c1; ++c) out.values.push_back(e_.values_[e_._slot(r, c)]);
    return out;
  }

 private:
  int _row(const CellRef& ref, int row) const {
    if (ref.rowKey) return e_._sheet.rowIndex(*ref.rowKey);
    if (ref.rowOffset) {
      const long long r = static_cast<long long>(row) + *ref.rowOffset;
      return (r >= 0 && r < e_.rows_) ? static_cast<int>(r) : -1;
    }
    return -1;
  }
  SheetEvaluator& e_;
};

SheetEvaluator::SheetEvaluator(const EvaluatedSheet& sheet) : _sheet(sheet) {}
SheetEvaluator::~SheetEvaluator() = default;

void SheetEvaluator::invalidate() {
  rows_ = 0;
  columns_ = 0;
  _state.clear();
  values_.clear();
  evaluations_ = 0;
}

void SheetEvaluator::_ensureSize() {
  const int rows = std::max(0, _sheet.rowCount()), cols = std::max(0, _sheet.columnCount());
  if (rows == rows_ && cols == columns_ && !_state.empty()) return;
  rows_ = rows;
  columns_ = cols;
  const size_t n = static_cast<size_t>(rows) * static_cast<size_t>(cols);
  _state.assign(n, State::none);
  values_.assign(n, CellValue());
}

CellValue SheetEvaluator::value(int row, int column) {
  _ensureSize();
  if (row < 0 || column < 0 || row >= rows_ || column >= columns_) return {};
  const int slot = _slot(row, column);
  if (_state[slot] != State::done) _work(slot);
  return values_[slot];
}

void SheetEvaluator::_work(int first) {
  // queued: on the stack, not tried yet; working: tried, waiting for cells above it.
  // Everything above a working cell is needed by it, so a cell that needs a working
  // cell closes a loop; `neededBy` leads from it back down to that cell.
  Reader reader(*this);
  std::vector<int> stack{first};
  QHash<int, int> neededBy;
  // A cell tried again keeps its parsed formula: the parse cache holds only a few
  // thousand texts, and a long sheet has more.
  QHash<int, std::shared_ptr<const Formula>> parsed;
  _state[first] = State::queued;
  while (!stack.empty()) {
    const int slot = stack.back();
    if (_state[slot] == State::done) {  // a stale entry: the cell was moved up or finished
      stack.pop_back();
      continue;
    }
    const int r = slot / columns_, c = slot % columns_;
    auto finish = [&](const CellValue& v) {
      values_[slot] = v;
      _state[slot] = State::done;
      stack.pop_back();
      parsed.remove(slot);
    };
    std::shared_ptr<const Formula> f = parsed.value(slot);
    if (!f) {
      const QString stored = _sheet.formulaAt(r, c);
      if (!stored.startsWith(QLatin1Char('='))) {
        finish(_sheet.plainAt(r, c));
        continue;
      }
      try {
        f = Formula::parse(stored);
      } catch (const FormulaError& e) {
        finish(CellValue::error(e.code()));
        continue;
      }
    }
    _state[slot] = State::working;
    try {
      ++evaluations_;
      finish(f->value(reader, r));
    } catch (const NeedCells& need) {
      parsed.insert(slot, f);
      for (const int n : need.list) {
        if (_state[n] == State::done) continue;
        if (_state[n] == State::working) {
          for (int at = slot;; at = neededBy.value(at, n)) {
            values_[at] = CellValue::error(kCycle);
            _state[at] = State::done;
            parsed.remove(at);
            if (at == n) break;
          }
          break;
        }
        _state[n] = State::queued;
        neededBy.insert(n, slot);
        stack.push_back(n);
      }
    }
  }
}
