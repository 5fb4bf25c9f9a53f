#include "features/tallies/calc/tally_engine.h"

#include "core/sheet_grid/formula.h"
#include "core/sheet_grid/formula_text.h"
#include "features/tallies/calc/string_weights.h"
#include "features/tallies/models/tally_settings.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

const QString kRef = QStringLiteral("#REF!");
const QString kTotalKey = QStringLiteral("#total");

// Native stack a chain of inline cells may use before the driver's stack takes over.
constexpr std::ptrdiff_t kStackBudget = 192 * 1024;

CellValue numberValue(std::optional<double> v) { return v ? CellValue::number(*v) : CellValue(); }
CellValue textValue(const QString& t) { return t.isEmpty() ? CellValue() : CellValue::text(t); }

QString statusWord(ItemStatus s) {
  switch (s) {
    case ItemStatus::inString: return QStringLiteral("In string");
    case ItemStatus::spare: return QStringLiteral("Spare");
    case ItemStatus::rejected: return QStringLiteral("Rejected");
    case ItemStatus::laidDown: return QStringLiteral("Laid down");
  }
  return {};
}

// The text a value shows in a row field written from a formula.
QString fieldText(const CellValue& v) {
  switch (v.kind()) {
    case CellKind::CellError: return v.textValue();
    case CellKind::CellText: return v.textValue();
    case CellKind::CellEmpty: return {};
    case CellKind::CellBool: return v.boolValue() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case CellKind::CellNumber: return CellValue::formatGeneral(v.numberValue());
  }
  return {};
}

// A row number text that is a whole number: an optional sign and ASCII digits, within
// the range the counters keep.
std::optional<long long> wholeNumber(const QString& t) {
  if (t.isEmpty() || t.size() > 19) return std::nullopt;
  int i = (t[0] == QLatin1Char('+') || t[0] == QLatin1Char('-')) ? 1 : 0;
  if (i == t.size()) return std::nullopt;
  for (int k = i; k < t.size(); ++k)
    if (t[k] < QLatin1Char('0') || t[k] > QLatin1Char('9')) return std::nullopt;
  bool ok = false;
  const long long v = t.toLongLong(&ok);
  if (!ok) return std::nullopt;
  return v;
}

}  // namespace

// ---- construction

int TallyEngine::addCol(const QString& key) {
  if (auto it = _colId.constFind(key); it != _colId.constEnd()) return it.value();
  Col c;
  c.key = key;
  if (key == QLatin1String("number")) {
    c.kind = ColKind::number;
  } else if (auto t = tallyColumnByName(key)) {
    c.kind = ColKind::builtin;
    c.column = *t;
  } else if (key.startsWith(QLatin1String("c:"))) {
    c.kind = ColKind::unknownCustom;
  }
  const int id = static_cast<int>(_cols.size());
  _cols.push_back(c);
  _colId.insert(key, id);
  return id;
}

TallyEngine::TallyEngine(const TallySheet& sheet, const std::optional<QStringList>& columns, double lengthBelow,
                         double totalCarry, double airCarry, double metalCarry, double fullCarry,
                         const TallyEngine* before)
    : _sheet(sheet), _lengthBelow(lengthBelow), _totalCarry(totalCarry), _airCarry(airCarry) {
  _count = static_cast<int>(_sheet.items.size());
  _columns = columns ? *columns : defaultColumns(_sheet);

  addCol(QStringLiteral("number"));
  for (TallyColumn c : allTallyColumns()) addCol(nameOf(c));
  Q_ASSERT(colIdOf(QStringLiteral("buoyedWeightTotal")) == kTallyColumnCount);
  for (int k = 0; k < _sheet.customColumns.size(); ++k) {
    const int id = addCol(_sheet.customColumns[k].key());
    _cols[static_cast<size_t>(id)].kind = ColKind::custom;
    _cols[static_cast<size_t>(id)].custom = k;  // a repeated id takes the last column
  }
  for (const QString& k : _columns) addCol(k);
  for (const auto& [k, v] : _sheet.totals) addCol(k);
  for (const StringItem& r : _sheet.items) {
    for (const auto& [k, v] : r.formulas) addCol(k);
    for (const auto& [k, v] : r.overrides) addCol(k);
  }
  for (int p = 0; p < _columns.size(); ++p) {
    const int id = colIdOf(_columns[p]);
    _columnIds.push_back(id);
    if (!_colPos.contains(id)) _colPos.insert(id, p);
  }
  _memo.resize(_cols.size());

  _idLength = colIdOf(QStringLiteral("length"));
  _idEffective = colIdOf(QStringLiteral("effectiveLength"));
  _idOd = colIdOf(QStringLiteral("od"));
  _idId = colIdOf(QStringLiteral("id"));
  _idWeight = colIdOf(QStringLiteral("weight"));
  _idRun = colIdOf(QStringLiteral("runningTotal"));
  _idMetal = colIdOf(QStringLiteral("metalDisp"));
  _idMetalTotal = colIdOf(QStringLiteral("metalDispTotal"));
  _idFull = colIdOf(QStringLiteral("fullDisp"));
  _idFullTotal = colIdOf(QStringLiteral("fullDispTotal"));
  _idAir = colIdOf(QStringLiteral("airWeightTotal"));
  _idBuoyed = colIdOf(QStringLiteral("buoyedWeightTotal"));

  const auto n = static_cast<size_t>(_count);
  _standSize = std::max(1, _sheet.standSize);
  if (!before || !takeRowsOf(*before)) {
    for (TallyList list : {TallyList::tally, TallyList::spares, TallyList::laidDown})
      for (int i = 0; i < _count; ++i)
        if (_sheet.items[i].list() == list) _rowOrder.push_back(i);
    _rowPos.assign(n + 1, _count);
    for (int p = 0; p < _count; ++p) _rowPos[static_cast<size_t>(_rowOrder[static_cast<size_t>(p)])] = p;
    _rowIndex.reserve(_count + 1);
    for (int i = 0; i < _count; ++i) {
      auto it = _rowIndex.find(_sheet.items[i].key);
      if (it != _rowIndex.end()) {
        _sharedKeys = true;  // a reference by key finds the last of them
        it.value() = i;
      } else {
        _rowIndex.insert(_sheet.items[i].key, i);
      }
    }
    _rowIndex.insert(kTotalKey, _count);

    _numbers = numbersOf(_sheet.items);
    _jointNumbers.assign(n, std::nullopt);
    _stands.assign(n, std::nullopt);
    int joint = 0;
    for (int i = 0; i < _count; ++i) {
      const StringItem& r = _sheet.items[i];
      if (r.status == ItemStatus::inString && isJoint(r.type)) {
        ++joint;
        _jointNumbers[static_cast<size_t>(i)] = joint;
        _stands[static_cast<size_t>(i)] = (joint - 1) / _standSize + 1;
      }
    }
  }
  if (_sheet.header.mudWeight && *_sheet.header.mudWeight > 0) _bf = buoyancyFactor(*_sheet.header.mudWeight);

  _resolved.assign(n, nullptr);
  _run.assign(n, std::nullopt);
  _runShown.assign(n, CellValue());
  _metalShown.assign(n, CellValue());
  _fullShown.assign(n, CellValue());
  _airShown.assign(n, CellValue());
  _buoyedShown.assign(n, CellValue());
  for (auto* after : {&_runAfter, &_metalAfter, &_fullAfter, &_airAfter, &_buoyedOffsetAfter}) after->assign(n, 0);
  _metalTotal = metalCarry;
  _fullTotal = fullCarry;
  _airTotal = airCarry;
}

bool TallyEngine::takeRowsOf(const TallyEngine& before) {
  if (before._count != _count || before._standSize != _standSize) return false;
  const QList<StringItem>& was = before._sheet.items;
  if (was.constData() != _sheet.items.constData())
    for (int i = 0; i < _count; ++i) {
      const StringItem &a = was[i], &b = _sheet.items[i];
      // What the order, the numbers and the joint count read of a row.
      if (a.key != b.key || a.type != b.type || a.status != b.status || a.number != b.number) return false;
    }
  _rowOrder = before._rowOrder;
  _rowPos = before._rowPos;
  _rowIndex = before._rowIndex;  // shared, not hashed again
  _sharedKeys = before._sharedKeys;
  _numbers = before._numbers;
  _jointNumbers = before._jointNumbers;
  _stands = before._stands;
  return true;
}

TallyEngine::ColMemo& TallyEngine::memoOf(int col) {
  ColMemo& m = _memo[static_cast<size_t>(col)];
  if (m.state.empty()) {
    m.values.assign(static_cast<size_t>(_count) + 1, CellValue());
    m.state.assign(static_cast<size_t>(_count) + 1, 0);
  }
  return m;
}

QStringList TallyEngine::numbersOf(const QList<StringItem>& rows) {
  QStringList out;
  out.reserve(rows.size());
  long long counters[3] = {0, 0, 0};
  for (const StringItem& r : rows) {
    const QString t = r.number.trimmed();
    if (r.type == ItemType::free) {
      out << t;
      continue;
    }
    long long& counter = counters[static_cast<int>(r.list())];
    if (!t.isEmpty()) {
      if (auto v = wholeNumber(t)) counter = *v;
      out << t;
      continue;
    }
    if (counter < std::numeric_limits<long long>::max()) ++counter;
    out << QString::number(counter);
  }
  return out;
}

QStringList TallyEngine::defaultColumns(const TallySheet& sheet) {
  QStringList out{QStringLiteral("number")};
  for (TallyColumn c : TallySettings::defaultColumns(sheet.kind)) out << nameOf(c);
  for (const CustomColumn& c : sheet.customColumns) out << c.key();
  return out;
}

QString TallyEngine::keyOf(int index) const {
  if (index >= 0 && index < _count) return _sheet.items[index].key;
  return kTotalKey;
}

std::optional<double> TallyEngine::runOf(int index) const {
  if (index < 0 || index >= _count) return std::nullopt;
  return _run[static_cast<size_t>(index)];
}

bool TallyEngine::hasFormula(int index, int col) const {
  return index < _count && _sheet.items[index].formulas.contains(_cols[static_cast<size_t>(col)].key);
}
bool TallyEngine::hasTyped(int index, int col) const {
  return index < _count && _sheet.items[index].overrides.contains(_cols[static_cast<size_t>(col)].key);
}

// ---- the driver

// Every public entry runs its work here. A Need thrown past the work's frames means a
// cell (or chain) had to wait: the frames under way move onto the driver's stack, the
// stack is worked off from the top, and the work starts again with those cells known.
template <typename F>
auto TallyEngine::drive(F&& body) -> decltype(body()) {
  if (_driving > 0) return body();
  char marker = 0;
  _stackTop = &marker;
  ++_driving;
  struct Done {
    TallyEngine* e;
    ~Done() {
      --e->_driving;
      e->_rootPending.clear();
      e->_stack.clear();
      e->_inline.clear();
    }
  } done{this};
  for (;;) {
    try {
      return body();
    } catch (Need& need) {
      absorb(need);
      runStack();
    }
  }
}

bool TallyEngine::canInline() const {
  if (static_cast<int>(_inline.size()) >= _inlineLimit) return false;
  char here = 0;
  return std::abs(_stackTop - &here) < kStackBudget;
}

void TallyEngine::absorb(Need& need) {
  for (const Frame& f : _inline) _stack.push_back(StackEntry{f, true, {}});
  _inline.clear();
  for (auto it = need.frames.rbegin(); it != need.frames.rend(); ++it) _stack.push_back(StackEntry{*it, false, {}});
}

const QString* TallyEngine::pendingFor(const Frame& f) const {
  const auto& pending = _stack.empty() ? _rootPending : _stack.back().pending;
  auto it = pending.constFind(frameKey(f));
  return it == pending.constEnd() ? nullptr : &it.value();
}

void TallyEngine::runStack() {
  while (!_stack.empty()) {
    try {
      runFrame(_stack.back());
      _stack.pop_back();
    } catch (Need& need) {
      absorb(need);
    } catch (const FormulaError& e) {
      // The frame failed as a recursive call would have: its asker, the nearest frame
      // under way below it, sees the error when it takes the cell up again.
      const Frame failed = _stack.back().frame;
      _stack.pop_back();
      auto* asker = &_rootPending;
      for (auto it = _stack.rbegin(); it != _stack.rend(); ++it)
        if (it->started) {
          asker = &it->pending;
          break;
        }
      asker->insert(frameKey(failed), e.code());
    }
  }
}

void TallyEngine::runFrame(StackEntry& entry) {
  const Frame f = entry.frame;
  if (f.kind == FrameKind::chain) {
    ChainState& c = _chains[f.col];
    if (f.index < c.next) return;
    if (!entry.started) {
      if (c.running) throw cycle();
      c.running = true;
      entry.started = true;
    }
    try {
      runChain(f.col, f.index);
    } catch (const FormulaError&) {
      c.running = false;
      throw;
    }
    c.running = false;
    return;
  }
  if (f.kind == FrameKind::totals) {
    if (_totalsReady) return;
    if (!entry.started) {
      if (_totalsBusy) throw cycle();
      _totalsBusy = true;
      entry.started = true;
    }
    computeTotals();
    _totalsBusy = false;
    return;
  }
  ColMemo& m = memoOf(f.col);
  auto& state = m.state[static_cast<size_t>(f.index)];
  if (state == 2) return;
  if (!entry.started) {
    if (state == 1) throw cycle();
    state = 1;
    entry.started = true;
  }
  CellValue v;
  try {
    v = computeCell(f.index, f.col);
  } catch (const FormulaError&) {
    memoOf(f.col).state[static_cast<size_t>(f.index)] = 0;
    throw;
  }
  ColMemo& after = memoOf(f.col);
  after.values[static_cast<size_t>(f.index)] = v;
  after.state[static_cast<size_t>(f.index)] = 2;
}

// ---- cells

CellValue TallyEngine::value(int index, const QString& column) {
  return drive([&] { return valueOf(index, colIdOf(column)); });
}

std::optional<double> TallyEngine::numberAt(int index, const QString& column) {
  return drive([&] { return numberOf(index, colIdOf(column)); });
}

// Built-in columns have fixed ids: "number" is 0 and the 26 columns follow in order.
std::optional<double> TallyEngine::numberAt(int index, TallyColumn column) {
  return drive([&] { return numberOf(index, 1 + static_cast<int>(column)); });
}

std::optional<double> TallyEngine::numberOf(int index, int col) {
  try {
    const CellValue v = valueOf(index, col);
    if (v.isNumber()) return v.numberValue();
  } catch (const FormulaError&) {
  }
  return std::nullopt;
}

std::optional<double> TallyEngine::effectiveOf(int index) { return numberOf(index, _idEffective); }

CellValue TallyEngine::valueOf(int index, int col) {
  if (index < 0 || index > _count) throw FormulaError(kRef);
  if (index == _count) return totalCell(col);
  if (col < 0) throw FormulaError(kRef);
  const Col& c = _cols[static_cast<size_t>(col)];
  if (c.kind == ColKind::builtin && isChained(c.column)) {
    const int chain = c.column == TallyColumn::runningTotal     ? kRun
                      : c.column == TallyColumn::metalDispTotal ? kMetal
                      : c.column == TallyColumn::fullDispTotal  ? kFull
                                                                : kAir;
    ensureChain(chain, index);
    return chainShown(c.column, index);
  }
  return memoCell(index, col);
}

CellValue TallyEngine::memoCell(int index, int col) {
  ColMemo& m = memoOf(col);
  const auto at = static_cast<size_t>(index);
  if (m.state[at] == 2) return m.values[at];
  if (m.state[at] == 1) throw cycle();
  const Frame f{FrameKind::cell, index, col};
  if (const QString* code = pendingFor(f)) throw FormulaError(*code);
  if (!canInline()) throw Need{{f}};
  m.state[at] = 1;
  _inline.push_back(f);
  CellValue v;
  try {
    v = computeCell(index, col);
  } catch (const FormulaError&) {
    memoOf(col).state[at] = 0;
    _inline.pop_back();
    throw;
  }
  // A Need passes by without this: the frame stays under way for the driver.
  _inline.pop_back();
  ColMemo& after = memoOf(col);
  after.values[at] = v;
  after.state[at] = 2;
  return v;
}

CellValue TallyEngine::computeCell(int index, int col) {
  if (index < _count) return cellOf(index, col);
  // A typed total: a formula with the total row as the current row, or a typed value.
  const QString text = _sheet.totals.valueOr(_cols[static_cast<size_t>(col)].key, QString());
  if (FormulaText::isFormula(text)) return formulaOf(index, col, text);
  const CellValue v = CellValue::fromTyped(text);
  putCell(index, col, v);
  return v;
}

CellValue TallyEngine::totalCell(int col) {
  if (col >= 0 && _sheet.totals.contains(_cols[static_cast<size_t>(col)].key)) return memoCell(_count, col);
  totalsNow();
  if (col < 0) return {};
  return _totals.valueOr(_cols[static_cast<size_t>(col)].key, CellValue());
}

// The computed total row, worked out once after every chain; asked for again while it
// is under way, it raises "#CYCLE!".
CellValue TallyEngine::totalsNow() {
  ensureAllChains();
  if (_totalsReady) return {};
  if (_totalsBusy) throw cycle();
  const Frame f{FrameKind::totals, _count, 0};
  if (const QString* code = pendingFor(f)) throw FormulaError(*code);
  if (!canInline()) throw Need{{f}};
  _totalsBusy = true;
  _inline.push_back(f);
  computeTotals();
  _totalsBusy = false;
  _inline.pop_back();
  return {};
}

CellValue TallyEngine::cellOf(int index, int col) {
  const Col& c = _cols[static_cast<size_t>(col)];
  const StringItem& row = _sheet.items[index];
  if (c.kind == ColKind::unknownCustom) throw FormulaError(kRef);
  if (c.kind == ColKind::custom) {
    if (const QString* f = row.formulas.find(c.key)) return formulaOf(index, col, *f);
    const CustomColumn& column = _sheet.customColumns[c.custom];
    if (!column.formula.isEmpty()) return formulaOf(index, col, column.formula);
    return CellValue::fromTyped(row.custom.valueOr(column.id, QString()));
  }
  if (const QString* f = row.formulas.find(c.key)) return formulaOf(index, col, *f);
  if (c.kind == ColKind::builtin && isComputed(c.column)) {
    const CellValue rule = ruleOf(index, col);
    if (const QString* typed = row.overrides.find(c.key)) {
      putNote(index, col, rule.isNumber() ? std::optional<double>(rule.numberValue()) : std::nullopt);
      return typedIn(index, col, *typed);
    }
    return rule;
  }
  return fieldOf(index, col);
}

CellValue TallyEngine::typedIn(int index, int col, const QString& text) {
  const CellValue v = CellValue::fromTyped(text);
  putCell(index, col, v);
  return v;
}

CellValue TallyEngine::ruleOf(int index, int col) {
  const StringItem& row = _sheet.items[index];
  switch (_cols[static_cast<size_t>(col)].column) {
    case TallyColumn::effectiveLength: {
      const auto length = numberOf(index, _idLength);
      if (!length) return {};
      const bool deducts = row.makeUpLoss || (_sheet.kind == TallyKind::casing && isPipeLike(row.type));
      if (!deducts) return CellValue::number(*length);
      const double loss = row.makeUpLoss ? *row.makeUpLoss : (_sheet.spec ? _sheet.spec->makeUpLoss.value_or(0) : 0);
      return CellValue::number(*length - loss);
    }
    case TallyColumn::depth:
      if (!row.inString()) return {};
      ensureChain(kRun, index);
      return CellValue::number(_lengthBelow + _run[static_cast<size_t>(index)].value_or(0));
    case TallyColumn::stand: return numberValue(_stands[static_cast<size_t>(index)]);
    case TallyColumn::metalDisp: {
      const auto e = effectiveOf(index);
      std::optional<StringItem> scratch;
      const auto m = StringWeights::metalPerFt(measuredRow(index, scratch), _sheet.spec);
      return e && m ? CellValue::number(*e * *m) : CellValue();
    }
    case TallyColumn::fullDisp: {
      const auto e = effectiveOf(index);
      std::optional<StringItem> scratch;
      const auto m = StringWeights::closedPerFt(measuredRow(index, scratch), _sheet.spec);
      return e && m ? CellValue::number(*e * *m) : CellValue();
    }
    default: return {};
  }
}

CellValue TallyEngine::fieldOf(int index, int col) {
  const Col& c = _cols[static_cast<size_t>(col)];
  const StringItem& row = _sheet.items[index];
  if (c.kind == ColKind::number) return CellValue::fromTyped(_numbers[index]);
  if (c.kind != ColKind::builtin) throw FormulaError(kRef);
  switch (c.column) {
    case TallyColumn::item: return textValue(row.name);
    case TallyColumn::length: return numberValue(row.length);
    case TallyColumn::serial: return textValue(row.serial);
    case TallyColumn::status: return CellValue::text(statusWord(row.status));
    case TallyColumn::od: return numberValue(StringWeights::odOf(row, _sheet.spec));
    case TallyColumn::id: return numberValue(StringWeights::idOf(row, _sheet.spec));
    case TallyColumn::weight: return numberValue(StringWeights::weightPerFt(row, _sheet.spec));
    case TallyColumn::grade:
      if (!row.grade.isEmpty()) return CellValue::text(row.grade);
      if (isJoint(row.type) && _sheet.spec) return textValue(_sheet.spec->grade);
      return {};
    case TallyColumn::bottomConnection: return row.bottom ? textValue(row.bottom->label()) : CellValue();
    case TallyColumn::topConnection: return row.top ? textValue(row.top->label()) : CellValue();
    case TallyColumn::fishNeckOd: return numberValue(row.fishNeckOd);
    case TallyColumn::fishNeckLength: return numberValue(row.fishNeckLength);
    case TallyColumn::gaugeOd: return numberValue(row.gaugeOd);
    case TallyColumn::centralizers: return row.centralizers ? CellValue::number(*row.centralizers) : CellValue();
    case TallyColumn::vendor: return textValue(row.vendor);
    case TallyColumn::remarks: return textValue(row.remarks);
    default: throw FormulaError(kRef);
  }
}

class TallyEngine::Source final : public CellSource {
 public:
  explicit Source(TallyEngine& e) : _e(e) {}
  CellValue cell(const CellRef& ref, int row) override { return _e.sourceCell(ref, row); }
  CellRange block(const CellRef& from, const CellRef& to, int row) override { return _e.blockOf(from, to, row); }

 private:
  TallyEngine& _e;
};

const Formula& TallyEngine::parsed(const QString& text) {
  if (!_parsed) _parsed = std::make_shared<ParsedFormulas>();
  if (auto it = _parsed->constFind(text); it != _parsed->constEnd()) return *it.value();
  auto formula = Formula::parse(text);  // a text that does not parse is not kept
  if (_parsed->size() >= 4096) _parsed->clear();
  return **_parsed->insert(text, std::move(formula));
}

CellValue TallyEngine::formulaOf(int index, int col, const QString& text) {
  CellValue v;
  // A random number is drawn afresh by every calculation, so no row keeps it.
  if (!_volatile && text.contains(QLatin1String("RAND"), Qt::CaseInsensitive)) _volatile = true;
  try {
    const Formula& formula = parsed(text);
    Source source(*this);
    v = formula.value(source, index);
  } catch (const FormulaError& e) {
    v = CellValue::error(e.code());
  }
  putCell(index, col, v);
  return v;
}

std::optional<CellValue> TallyEngine::ownOf(int index, int col) {
  const StringItem& row = _sheet.items[index];
  const QString& key = _cols[static_cast<size_t>(col)].key;
  if (const QString* f = row.formulas.find(key)) return formulaOf(index, col, *f);
  if (const QString* typed = row.overrides.find(key)) return typedIn(index, col, *typed);
  return std::nullopt;
}

CellValue TallyEngine::sourceCell(const CellRef& ref, int current) {
  if (ref.wholeColumn || ref.wholeRow) return blockOf(ref, ref, current).first();
  return valueOf(rowOfRef(ref, current), colIdOf(ref.column));
}

int TallyEngine::rowOfRef(const CellRef& ref, int current) const {
  // A row's cell that reads a row below it (or a key no row above has) depends on rows
  // an edit further down may change.
  const bool ofRow = current >= 0 && current < _count;
  if (ref.rowKey) {
    auto it = _rowIndex.constFind(*ref.rowKey);
    if (it == _rowIndex.constEnd()) {
      if (ofRow) _readsDown = true;
      throw FormulaError(kRef);
    }
    if (ofRow && it.value() > current) _readsDown = true;
    return it.value();
  }
  const long long r = static_cast<long long>(current) + ref.rowOffset.value_or(0);
  if (ofRow && r > current) _readsDown = true;
  if (r < 0 || r > _count) throw FormulaError(kRef);
  return static_cast<int>(r);
}

CellRange TallyEngine::block(const CellRef& from, const CellRef& to, int current) {
  return drive([&] { return blockOf(from, to, current); });
}

CellRange TallyEngine::blockOf(const CellRef& from, const CellRef& to, int current) {
  std::vector<int> rows;
  const bool ofRow = current >= 0 && current < _count;
  if (from.wholeColumn || to.wholeColumn) {
    if (ofRow) _readsDown = true;
    rows = _rowOrder;
  } else {
    const int ra = rowOfRef(from, current), rb = rowOfRef(to, current);
    // A block between rows of two lists takes in rows of the first list below both ends.
    if (ofRow && ra < _count && rb < _count && _sheet.items[ra].list() != _sheet.items[rb].list()) _readsDown = true;
    const int a = _rowPos[static_cast<size_t>(ra)];
    const int b = _rowPos[static_cast<size_t>(rb)];
    for (int p = std::min(a, b); p <= std::max(a, b); ++p)
      rows.push_back(p < _count ? _rowOrder[static_cast<size_t>(p)] : _count);
  }
  std::vector<int> cols;
  if (from.wholeRow || to.wholeRow) {
    cols = _columnIds;
  } else if (from.column == to.column) {
    cols = {colIdOf(from.column)};
  } else {
    const int a = colIdOf(from.column), b = colIdOf(to.column);
    if (a < 0 || b < 0 || !_colPos.contains(a) || !_colPos.contains(b)) {
      cols = {a, b};
    } else {
      const int pa = _colPos.value(a), pb = _colPos.value(b);
      for (int p = std::min(pa, pb); p <= std::max(pa, pb); ++p) cols.push_back(_columnIds[static_cast<size_t>(p)]);
    }
  }

  CellRange out{static_cast<int>(rows.size()), static_cast<int>(cols.size()), {}};
  out.values.reserve(rows.size() * cols.size());
  const size_t depth = _inline.size();
  for (size_t r = 0; r < rows.size(); ++r)
    for (size_t c = 0; c < cols.size(); ++c) {
      try {
        out.values.push_back(valueOf(rows[r], cols[c]));
      } catch (const FormulaError& e) {
        out.values.push_back(CellValue::error(e.code()));
      } catch (Need& need) {
        // Asked for straight from this block: gather every other cell of the block that
        // is still to be worked out, so that the block waits once rather than per cell.
        if (_inline.size() != depth) throw;
        for (size_t r2 = r, c2 = c + 1; r2 < rows.size(); ++r2, c2 = 0)
          for (; c2 < cols.size(); ++c2) {
            const int i = rows[r2], col = cols[c2];
            if (i >= _count) throw;
            if (col < 0) continue;
            const Col& k = _cols[static_cast<size_t>(col)];
            Frame f{FrameKind::cell, i, col};
            if (k.kind == ColKind::builtin && isChained(k.column)) {
              const int chain = k.column == TallyColumn::runningTotal     ? kRun
                                : k.column == TallyColumn::metalDispTotal ? kMetal
                                : k.column == TallyColumn::fullDispTotal  ? kFull
                                                                          : kAir;
              if (i < _chains[chain].next || _chains[chain].running) continue;
              f = Frame{FrameKind::chain, i, chain};
            } else {
              const ColMemo& m = memoOf(col);
              if (m.state[static_cast<size_t>(i)] != 0) continue;
            }
            if (!pendingFor(f)) need.frames.push_back(f);
          }
        throw;
      }
    }
  return out;
}

// ---- resolved and measured rows

StringItem TallyEngine::measured(int index) {
  return drive([&] {
    std::optional<StringItem> scratch;
    return StringItem(measuredRow(index, scratch));
  });
}

const StringItem& TallyEngine::measuredRow(int index, std::optional<StringItem>& out) {
  const StringItem& row = _sheet.items[index];
  const bool length = row.formulas.contains(QStringLiteral("length")), od = row.formulas.contains(QStringLiteral("od")),
             id = row.formulas.contains(QStringLiteral("id")), weight = row.formulas.contains(QStringLiteral("weight"));
  if (!length && !od && !id && !weight) return row;
  StringItem& m = out.emplace(row);
  if (length) m.length = numberOf(index, _idLength);
  if (od) m.od = numberOf(index, _idOd);
  if (id) m.id = numberOf(index, _idId);
  if (weight) m.weight = numberOf(index, _idWeight);
  return m;
}

const StringItem& TallyEngine::resolved(int index) {
  return drive([&]() -> const StringItem& {
    const auto at = static_cast<size_t>(index);
    if (_resolved[at]) return *_resolved[at];
    const StringItem& row = _sheet.items[index];
    bool changes = false;
    for (const auto& [key, text] : row.formulas) {
      if (key.startsWith(QLatin1String("c:"))) continue;
      const auto t = tallyColumnByName(key);
      if (t && isComputed(*t)) continue;
      changes = true;
    }
    if (!changes) {
      _resolved[at] = &row;
      return row;
    }
    StringItem r = row;
    for (const auto& [key, text] : row.formulas) {
      if (key.startsWith(QLatin1String("c:"))) continue;
      const auto t = tallyColumnByName(key);
      if (!t || isComputed(*t)) continue;
      CellValue v;
      try {
        v = valueOf(index, colIdOf(key));
      } catch (const FormulaError& e) {
        v = CellValue::error(e.code());
      }
      const std::optional<double> n = v.isNumber() ? std::optional<double>(v.numberValue()) : std::nullopt;
      const QString shown = fieldText(v);
      switch (*t) {
        case TallyColumn::length: r.length = n; break;
        case TallyColumn::od: r.od = n; break;
        case TallyColumn::id: r.id = n; break;
        case TallyColumn::weight: r.weight = n; break;
        case TallyColumn::fishNeckOd: r.fishNeckOd = n; break;
        case TallyColumn::fishNeckLength: r.fishNeckLength = n; break;
        case TallyColumn::gaugeOd: r.gaugeOd = n; break;
        case TallyColumn::centralizers:
          r.centralizers = n ? std::optional<int>(static_cast<int>(
                                   std::clamp(std::round(*n), static_cast<double>(std::numeric_limits<int>::min()),
                                              static_cast<double>(std::numeric_limits<int>::max()))))
                             : std::nullopt;
          break;
        case TallyColumn::item: r.name = shown; break;
        case TallyColumn::serial: r.serial = shown; break;
        case TallyColumn::grade: r.grade = shown; break;
        case TallyColumn::vendor: r.vendor = shown; break;
        case TallyColumn::remarks: r.remarks = shown; break;
        default: break;
      }
    }
    _ownedRows.push_back(std::move(r));
    _resolved[at] = &_ownedRows.back();
    return *_resolved[at];
  });
}

// ---- chains

void TallyEngine::ensureAll() {
  drive([&] {
    ensureAllChains();
    return 0;
  });
}

void TallyEngine::ensureAllChains() {
  if (_count == 0) return;
  for (int c : {kRun, kMetal, kFull, kAir}) ensureChain(c, _count - 1);
}

void TallyEngine::ensureChain(int chain, int index) {
  ChainState& c = _chains[chain];
  if (index < c.next) return;
  if (c.running) throw cycle();
  const Frame f{FrameKind::chain, index, chain};
  if (const QString* code = pendingFor(f)) throw FormulaError(*code);
  if (!canInline()) throw Need{{f}};
  c.running = true;
  _inline.push_back(f);
  try {
    runChain(chain, index);
  } catch (const FormulaError&) {
    c.running = false;
    _inline.pop_back();
    throw;
  }
  c.running = false;
  _inline.pop_back();
}

void TallyEngine::runChain(int chain, int target) {
  ChainState& c = _chains[chain];
  while (c.next <= target && c.next < _count) {
    switch (chain) {
      case kRun: runStep(c.next); break;
      case kMetal: sumStep(c.next, _idMetal, _idMetalTotal, _metalTotal, _metalShown); break;
      case kFull: sumStep(c.next, _idFull, _idFullTotal, _fullTotal, _fullShown); break;
      default: airStep(c.next); break;
    }
    const auto at = static_cast<size_t>(c.next);
    switch (chain) {
      case kRun: _runAfter[at] = _runSum; break;
      case kMetal: _metalAfter[at] = _metalTotal; break;
      case kFull: _fullAfter[at] = _fullTotal; break;
      default:
        _airAfter[at] = _airTotal;
        _buoyedOffsetAfter[at] = _buoyedOffset;
        break;
    }
    ++c.next;
  }
}

const CellValue& TallyEngine::chainShown(TallyColumn column, int index) const {
  const auto at = static_cast<size_t>(index);
  switch (column) {
    case TallyColumn::runningTotal: return _runShown[at];
    case TallyColumn::metalDispTotal: return _metalShown[at];
    case TallyColumn::fullDispTotal: return _fullShown[at];
    case TallyColumn::airWeightTotal: return _airShown[at];
    default: return _buoyedShown[at];
  }
}

// Each step reads everything it needs before it changes any state, so that a step that
// has to wait for a cell can simply be run again.
void TallyEngine::runStep(int i) {
  const auto at = static_cast<size_t>(i);
  if (!inString(i)) {
    const auto own = ownOf(i, _idRun);
    if ((own && !own->isEmpty()) || hasTyped(i, _idRun)) putNote(i, _idRun, std::nullopt);
    _runShown[at] = own ? *own : CellValue();
    return;
  }
  const double e = effectiveOf(i).value_or(0);
  const auto own = ownOf(i, _idRun);
  _runSum += e;
  _run[at] = _runSum;
  if (!own) {
    _runShown[at] = CellValue::number(_totalCarry + _runSum);
    return;
  }
  putNote(i, _idRun, _totalCarry + _runSum);
  _runShown[at] = *own;
  if (own->isNumber()) {
    _runSum = own->numberValue() - _totalCarry;
    _run[at] = _runSum;
  }
}

void TallyEngine::sumStep(int i, int perCol, int totalCol, double& sum, std::vector<CellValue>& shown) {
  const auto at = static_cast<size_t>(i);
  if (!inString(i)) {
    const auto own = ownOf(i, totalCol);
    if (hasFormula(i, totalCol) || hasTyped(i, totalCol)) putNote(i, totalCol, std::nullopt);
    shown[at] = own ? *own : CellValue();
    return;
  }
  const double p = numberOf(i, perCol).value_or(0);
  const auto own = ownOf(i, totalCol);
  sum += p;
  if (!own) {
    shown[at] = CellValue::number(sum);
    return;
  }
  putNote(i, totalCol, sum);
  shown[at] = *own;
  if (own->isNumber()) sum = own->numberValue();
}

void TallyEngine::airStep(int i) {
  const auto at = static_cast<size_t>(i);
  if (!inString(i)) {
    const auto air = ownOf(i, _idAir);
    const auto buoyed = ownOf(i, _idBuoyed);
    if (hasFormula(i, _idAir) || hasTyped(i, _idAir)) putNote(i, _idAir, std::nullopt);
    if (hasFormula(i, _idBuoyed) || hasTyped(i, _idBuoyed)) putNote(i, _idBuoyed, std::nullopt);
    _airShown[at] = air ? *air : CellValue();
    _buoyedShown[at] = buoyed ? *buoyed : CellValue();
    return;
  }
  std::optional<StringItem> scratch;
  const double wpf = StringWeights::weightPerFt(measuredRow(i, scratch), _sheet.spec).value_or(0);
  const double e = effectiveOf(i).value_or(0);
  const auto airOwn = ownOf(i, _idAir);
  double air = _airTotal + wpf * e;
  CellValue airShown = CellValue::number(air);
  std::optional<double> airNote;
  if (airOwn) {
    airNote = air;
    airShown = *airOwn;
    if (airOwn->isNumber()) air = airOwn->numberValue();
  }
  const std::optional<double> buoyed = _bf ? std::optional<double>(air * *_bf + _buoyedOffset) : std::nullopt;
  const auto buoyedOwn = ownOf(i, _idBuoyed);
  // Everything read; now the chain moves on.
  if (airOwn) putNote(i, _idAir, airNote);
  _airTotal = air;
  _airShown[at] = airShown;
  if (!buoyedOwn) {
    _buoyedShown[at] = numberValue(buoyed);
    return;
  }
  putNote(i, _idBuoyed, buoyed);
  _buoyedShown[at] = *buoyedOwn;
  if (buoyedOwn->isNumber() && _bf) _buoyedOffset = buoyedOwn->numberValue() - air * *_bf;
}

// ---- totals

void TallyEngine::computeTotals() {
  int items = 0, joints = 0;
  double length = 0, effective = 0;
  TallySheet measuredSheet = _sheet;
  QList<std::optional<double>> lengths;
  lengths.reserve(_count);
  for (int i = 0; i < _count; ++i) {
    std::optional<StringItem> scratch;
    const StringItem& m = measuredRow(i, scratch);
    if (&m != &_sheet.items[i]) measuredSheet.items[i] = m;
    const auto e = effectiveOf(i);
    lengths.append(e);
    if (!inString(i)) continue;
    ++items;
    length += m.length.value_or(0);
    effective += e.value_or(0);
    if (_jointNumbers[static_cast<size_t>(i)]) ++joints;
  }
  const StringWeights w = StringWeights::of(measuredSheet, lengths);
  OrderedMap<QString, CellValue> t;
  t.set(QStringLiteral("number"), CellValue::number(items));
  t.set(QStringLiteral("item"), CellValue::text(QStringLiteral("Total")));
  t.set(QStringLiteral("length"), CellValue::number(length));
  t.set(QStringLiteral("effectiveLength"), CellValue::number(effective));
  t.set(QStringLiteral("runningTotal"), CellValue::number(_totalCarry + _runSum));
  t.set(QStringLiteral("depth"), CellValue::number(_lengthBelow + _runSum));
  const int stands = joints / _standSize;
  t.set(QStringLiteral("stand"), stands >= 1 ? CellValue::number(stands) : CellValue());
  t.set(QStringLiteral("metalDisp"), CellValue::number(w.displacement));
  t.set(QStringLiteral("metalDispTotal"), CellValue::number(w.displacement));
  t.set(QStringLiteral("fullDisp"), CellValue::number(w.capacity + w.displacement));
  t.set(QStringLiteral("fullDispTotal"), CellValue::number(w.capacity + w.displacement));
  const double airTotal = _airCarry + w.airWeight;
  t.set(QStringLiteral("airWeightTotal"), CellValue::number(airTotal));
  t.set(QStringLiteral("buoyedWeightTotal"), w.buoyancy ? CellValue::number(airTotal * *w.buoyancy) : CellValue());
  _totals = std::move(t);
  _totalsReady = true;
}

const OrderedMap<QString, CellValue>& TallyEngine::totalsOf() {
  drive([&] { return totalsNow(); });
  return _totals;
}

void TallyEngine::totalsTyped() {
  for (const auto& [key, text] : _sheet.totals) {
    const int col = colIdOf(key);
    try {
      drive([&] { return totalCell(col); });
    } catch (const FormulaError& e) {
      putCell(_count, col, CellValue::error(e.code()));
    }
  }
}

OrderedMap<QString, QString> TallyEngine::errors() const {
  OrderedMap<QString, QString> out;
  for (const auto& [key, v] : _cells)
    if (v.isError()) out.set(key, v.textValue());
  return out;
}

// ---- cells by row, and taking over from an earlier engine

void TallyEngine::putCell(int index, int col, const CellValue& v) {
  const int before = _cells.size();
  _cells.set(cellKey(index, col), v);
  if (_cells.size() != before) _cellAt.emplace_back(index, col);
}

void TallyEngine::putNote(int index, int col, std::optional<double> v) {
  const int before = _notes.size();
  _notes.set(cellKey(index, col), v);
  if (_notes.size() != before) _noteAt.emplace_back(index, col);
}

template <typename Map>
Map TallyEngine::byRow(const Map& map, const std::vector<std::pair<int, int>>& at, int from,
                       std::vector<int>* rows) const {
  std::vector<int> order;
  order.reserve(at.size());
  for (size_t k = 0; k < at.size(); ++k)
    if (at[k].first >= from) order.push_back(static_cast<int>(k));
  std::sort(order.begin(), order.end(),
            [&](int a, int b) { return at[static_cast<size_t>(a)] < at[static_cast<size_t>(b)]; });
  Map out;
  const auto& entries = map.entries();
  for (int k : order) {
    out.set(entries[static_cast<size_t>(k)].first, entries[static_cast<size_t>(k)].second);
    if (rows) rows->push_back(at[static_cast<size_t>(k)].first);
  }
  return out;
}

CellMap TallyEngine::cellsByRow(int from, std::vector<int>* rows) const { return byRow(_cells, _cellAt, from, rows); }
NoteMap TallyEngine::notesByRow(int from, std::vector<int>* rows) const { return byRow(_notes, _noteAt, from, rows); }

void TallyEngine::resumeFrom(const TallyEngine& prev, int from) {
  _parsed = prev._parsed;
  from = std::min({from, _count, prev._count});
  if (from <= 0) return;
  const auto kept = static_cast<size_t>(from);
  for (size_t c = 0; c < prev._memo.size(); ++c) {
    const ColMemo& was = prev._memo[c];
    if (was.state.empty()) continue;
    const int id = colIdOf(prev._cols[c].key);
    if (id < 0) continue;
    ColMemo& m = memoOf(id);
    for (size_t i = 0; i < kept; ++i)
      if (was.state[i] == 2) {
        m.values[i] = was.values[i];
        m.state[i] = 2;
      }
  }
  const auto copy = [](auto& to, const auto& from, size_t n) {
    std::copy(from.begin(), from.begin() + static_cast<std::ptrdiff_t>(n), to.begin());
  };
  for (int c : {kRun, kMetal, kFull, kAir}) {
    const int next = std::min(from, prev._chains[c].next);
    _chains[c].next = next;
    if (next == 0) continue;
    const auto n = static_cast<size_t>(next), last = n - 1;
    switch (c) {
      case kRun:
        _runSum = prev._runAfter[last];
        copy(_run, prev._run, n);
        copy(_runShown, prev._runShown, n);
        copy(_runAfter, prev._runAfter, n);
        break;
      case kMetal:
        _metalTotal = prev._metalAfter[last];
        copy(_metalShown, prev._metalShown, n);
        copy(_metalAfter, prev._metalAfter, n);
        break;
      case kFull:
        _fullTotal = prev._fullAfter[last];
        copy(_fullShown, prev._fullShown, n);
        copy(_fullAfter, prev._fullAfter, n);
        break;
      default:
        _airTotal = prev._airAfter[last];
        _buoyedOffset = prev._buoyedOffsetAfter[last];
        copy(_airShown, prev._airShown, n);
        copy(_buoyedShown, prev._buoyedShown, n);
        copy(_airAfter, prev._airAfter, n);
        copy(_buoyedOffsetAfter, prev._buoyedOffsetAfter, n);
        break;
    }
  }
}
