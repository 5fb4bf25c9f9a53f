#include "features/trip_sheet/grid/trip_sheet_cells.h"

#include "core/sheet_grid/formula.h"
#include "core/units/unit_text.h"
#include "core/utils/number_text.h"
#include "core/utils/size_text.h"
#include "features/trip_sheet/widgets/trip_words.h"

#include <QSet>
#include <algorithm>
#include <cmath>

namespace {

// Fixed decimals; a value that rounds to zero is written without a sign.
QString fixedText(double v, int decimals) {
  QString t = numtext::fixed(v, decimals);
  if (t.startsWith(QLatin1Char('-')) && t.mid(1).remove(QLatin1Char('0')).remove(QLatin1Char('.')).isEmpty())
    t.remove(0, 1);
  return t;
}

QString signedText(const std::optional<double>& v) {
  if (!v) return {};
  const QString t = fixedText(*v, 2);
  return *v > 0 ? QStringLiteral("+") + t : t;
}

int decimalsOf(const QString& key) { return key == QLatin1String("tt") || key == QLatin1String("refill") ? 1 : 2; }

const QString kNumber = QStringLiteral("number");
const QString kOwn = QStringLiteral("c:");

}  // namespace

const QStringList& TripSheetCells::defaultKeys() {
  static const QStringList keys{"size", "units",     "num",     "depth",   "tt",     "theo",   "theoTotal",
                                "meas", "measTotal", "intDiff", "cumDiff", "status", "remarks"};
  return keys;
}

const QStringList& TripSheetCells::extendedKeys() {
  static const QStringList keys{"size", "type",      "units", "num",       "depth",   "tt",      "refill",
                                "theo", "theoTotal", "meas",  "measTotal", "intDiff", "cumDiff", "status",
                                "flow", "remarks",   "dir",   "mode",      "time"};
  return keys;
}

bool TripSheetCells::isFixedKey(const QString& key) { return extendedKeys().contains(key); }

bool TripSheetCells::isNumericKey(const QString& key) {
  static const QSet<QString> keys{"num",       "depth", "tt",        "refill",  "theo",
                                  "theoTotal", "meas",  "measTotal", "intDiff", "cumDiff"};
  return keys.contains(key);
}

std::optional<UnitKind> TripSheetCells::unitKindOf(const QString& key) {
  if (key == QLatin1String("depth")) return UnitKind::length;
  if (isNumericKey(key) && key != QLatin1String("num")) return UnitKind::volume;
  return std::nullopt;
}

QString TripSheetCells::depthText(std::optional<double> feet) {
  if (!feet || !std::isfinite(*feet)) return {};
  if (*feet == std::round(*feet)) return fixedText(*feet, 0);
  return fixedText(*feet, 1);
}

TripSheetCells::TripSheetCells(TripDocumentP document) : doc_(std::move(document)) {
  results_ = TripCalc::compute(*doc_);
  nums_ = TripCalc::numsOf(*doc_);
  for (int i = 1; i < doc_->rows.size(); ++i) {
    index_.insert(doc_->rows[i]->id, i);
    rowKeys_ << doc_->rows[i]->id;
  }
  QStringList own;
  for (const auto& c : doc_->columns) own << kOwn + c.id;
  const auto& order = doc_->layout->columns;
  if (!order) {
    columns_ = defaultKeys();
    if (doc_->entryMore) {
      for (const auto& k : extendedKeys())
        if (!columns_.contains(k)) columns_ << k;
      columns_ << own;
    }
  } else {
    QSet<QString> seen;
    for (const auto& k : *order) {
      if (seen.contains(k) || !(isFixedKey(k) || own.contains(k))) continue;
      seen.insert(k);
      columns_ << k;
    }
    for (const auto& k : own)
      if (!seen.contains(k)) columns_ << k;
  }
}

int TripSheetCells::indexOf(const QString& rowKey) const { return index_.value(rowKey, -1); }

QStringList TripSheetCells::hidden() const {
  QStringList out;
  for (const auto& k : extendedKeys())
    if (!columns_.contains(k)) out << k;
  return out;
}

const TripColumn* TripSheetCells::custom(const QString& key) const {
  if (!key.startsWith(kOwn)) return nullptr;
  const QString id = key.mid(kOwn.size());
  for (const auto& c : doc_->columns)
    if (c.id == id) return &c;
  return nullptr;
}

QString TripSheetCells::title(const QString& key, const TripWords& words) const {
  if (const TripColumn* c = custom(key)) return c->title;
  const auto it = doc_->layout->titles.constFind(key);
  QString t = it != doc_->layout->titles.constEnd() ? *it : words.title(key);
  if (const auto kind = unitKindOf(key)) t = UnitText::relabel(t, *kind);
  return t;
}

std::optional<double> TripSheetCells::_figure(int i, const QString& key) const {
  const TripRow& r = *doc_->rows[i];
  const TripRowResult& res = results_[static_cast<size_t>(i)];
  const auto finite = [](std::optional<double> v) { return v && std::isfinite(*v) ? v : std::nullopt; };
  if (key == QLatin1String("num")) {
    const auto n = nums_[static_cast<size_t>(i)];
    return n ? std::optional<double>(*n) : std::nullopt;
  }
  if (key == QLatin1String("depth")) return finite(r.bitDepth);
  if (key == QLatin1String("tt")) return finite(r.tripTank);
  if (key == QLatin1String("refill")) return std::isfinite(r.refill) ? r.refill : 0;
  if (key == QLatin1String("theo")) return res.theo;
  if (key == QLatin1String("theoTotal")) return res.theoTotal;
  if (key == QLatin1String("meas")) return res.meas;
  if (key == QLatin1String("measTotal")) return res.measTotal;
  if (key == QLatin1String("intDiff")) return res.intDiff;
  if (key == QLatin1String("cumDiff")) return res.cumDiff;
  return std::nullopt;
}

QString TripSheetCells::_stored(int i, const QString& key, const TripWords& words) const {
  const TripRow& r = *doc_->rows[i];
  const TripRowResult& res = results_[static_cast<size_t>(i)];
  if (key == QLatin1String("size") || key == QLatin1String("type")) {
    const auto c = doc_->componentById(r.componentId);
    if (!c) return {};
    return key == QLatin1String("size") ? SizeText::inches(c->od) : words.part(c->name);
  }
  if (key == QLatin1String("units")) {
    const auto u = TripCalc::unitOfRow(*doc_, i);
    return u ? words.unit(*u) : QString();
  }
  if (key == QLatin1String("num")) {
    const auto n = nums_[static_cast<size_t>(i)];
    return n ? QString::number(*n) : QString();
  }
  if (key == QLatin1String("depth")) return depthText(r.bitDepth);
  if (key == QLatin1String("tt"))
    return r.tripTank && std::isfinite(*r.tripTank) ? fixedText(*r.tripTank, 1) : QString();
  if (key == QLatin1String("refill"))
    return r.refill != 0 && std::isfinite(r.refill) ? fixedText(r.refill, 1) : QString();
  if (key == QLatin1String("theo")) return res.theoText();
  if (key == QLatin1String("theoTotal"))
    return fixedText(res.theoTotal, 2) + (res.theoExact ? QString() : QStringLiteral(" +?"));
  if (key == QLatin1String("meas")) return res.meas ? fixedText(*res.meas, 2) : QString();
  if (key == QLatin1String("measTotal")) return res.measTotal ? fixedText(*res.measTotal, 2) : QString();
  if (key == QLatin1String("intDiff")) return signedText(res.intDiff);
  if (key == QLatin1String("cumDiff")) return signedText(res.cumDiff);
  if (key == QLatin1String("status")) {
    const QString* typed = r.overrides.find(QStringLiteral("status"));
    return typed && !typed->isEmpty() ? *typed : words.status(res.status);
  }
  if (key == QLatin1String("flow")) return r.flowCheck;
  if (key == QLatin1String("remarks")) return r.remarks;
  if (key == QLatin1String("dir")) return words.direction(r.direction);
  if (key == QLatin1String("mode")) return words.mode(r.mode);
  if (key == QLatin1String("time"))
    return r.time ? r.time->at.toLocalTime().toString(QStringLiteral("HH:mm")) : QString();
  return {};
}

QString TripSheetCells::shown(const QString& rowKey, const QString& key, const TripWords& words, int depth) const {
  const int i = indexOf(rowKey);
  if (i < 1) return {};
  if (key == kNumber) return QString::number(i);
  if (key.startsWith(kOwn)) return value(rowKey, key, depth).shown();
  const QString stored = _stored(i, key, words);
  const auto kind = unitKindOf(key);
  if (!kind || stored.isEmpty()) return stored;
  const auto figure = _figure(i, key);
  const AppUnit unit = UnitText::unit(*kind);
  if (!figure || unit.isBase()) return stored;
  QString text = *kind == UnitKind::length ? UnitFormat::trimZeros(UnitFormat::fixed(2, unit.fromBase(*figure)))
                                           : UnitText::value(*kind, decimalsOf(key), *figure);
  if (stored.startsWith(QLatin1Char('+')) && !text.startsWith(QLatin1Char('-'))) text.prepend(QLatin1Char('+'));
  if (stored.endsWith(QLatin1String(" +?"))) text += QStringLiteral(" +?");
  return text;
}

namespace {
// The levels of a cell on a loop, or of one known to need more than the bound.
constexpr int kTooDeep = 1 << 20;
}  // namespace

void TripSheetCells::_noteRead(int levels) const {
  if (!busy_.empty()) busy_.back().readLevels = std::max(busy_.back().readLevels, levels);
}

TripSheetCells::Own TripSheetCells::_own(int i, const QString& key) const {
  {
    std::vector<Own>& column = memo_[key];
    if (column.empty()) column.resize(static_cast<size_t>(doc_->rows.size()));
    if (column[static_cast<size_t>(i)].known) return column[static_cast<size_t>(i)];
  }
  const Own cycle{CellValue::error(kCycle), kTooDeep, true};
  for (size_t p = 0; p < busy_.size(); ++p) {
    if (busy_[p].index != i || busy_[p].key != key) continue;
    // Asked for while it is being worked out: it and every cell it is waiting on read each
    // other in a loop.
    for (size_t q = p; q < busy_.size(); ++q) busy_[q].cycle = true;
    return cycle;
  }
  if (busy_.size() > static_cast<size_t>(kMaxDepth)) {
    // Following this chain further only deepens it: the cells far enough down already need
    // more levels than the bound allows; the rest are answered again when asked themselves.
    for (size_t q = 0; q < busy_.size(); ++q) {
      if (busy_.size() - q + 1 > static_cast<size_t>(kMaxDepth)) busy_[q].cycle = true;
      else busy_[q].cut = true;
    }
    return cycle;
  }
  const TripColumn* c = custom(key);
  const QString* typed = doc_->rows[i]->custom.find(c->id);
  const QString source = typed ? *typed : c->formula;
  busy_.push_back(Busy{i, key});
  CellValue v;
  if (source.startsWith(QLatin1Char('='))) {
    try {
      TripCellSource cells(*this, 1);
      v = Formula::parse(source)->value(cells, i - 1);
    } catch (const FormulaError& e) {
      v = CellValue::error(e.code());
    }
  } else if (!source.isEmpty()) {
    v = CellValue::fromTyped(source);
  }
  const Busy done = busy_.back();
  busy_.pop_back();
  Own out = done.cycle ? cycle : Own{v, done.readLevels < 0 ? 0 : std::min(kTooDeep, done.readLevels + 1), true};
  // Looked up again: the cells read meanwhile may have added columns to the memo.
  if (!done.cut || done.cycle) memo_[key][static_cast<size_t>(i)] = out;
  return out;
}

CellValue TripSheetCells::value(const QString& rowKey, const QString& key, int depth) const {
  if (depth > kMaxDepth) return CellValue::error(kCycle);
  const int i = indexOf(rowKey);
  if (i <= 0) return {};
  _noteRead(0);
  if (key == kNumber) return CellValue::number(i);
  if (key.startsWith(kOwn)) {
    if (!custom(key)) return {};
    const Own own = _own(i, key);
    _noteRead(own.levels);
    if (depth + own.levels > kMaxDepth) return CellValue::error(kCycle);
    return own.value;
  }
  if (isNumericKey(key)) {
    const auto f = _figure(i, key);
    return f ? CellValue::number(*f) : CellValue();
  }
  if (key == QLatin1String("size")) {
    if (const auto c = doc_->componentById(doc_->rows[i]->componentId)) return CellValue::number(c->od);
  }
  const QString text = shown(rowKey, key, TripWordsEn::instance(), depth);
  return text.isEmpty() ? CellValue() : CellValue::fromTyped(text);
}

// ---- the formula engine's view ----

int TripCellSource::_position(const CellRef& ref, int row) const {
  const int count = cells_.rowKeys().size();
  if (ref.rowKey) {
    const int i = cells_.indexOf(*ref.rowKey);
    return i >= 1 ? i - 1 : -1;
  }
  const long long p = static_cast<long long>(row) + ref.rowOffset.value_or(0);
  return p >= 0 && p < count ? static_cast<int>(p) : -1;
}

CellValue TripCellSource::cell(const CellRef& ref, int row) {
  QString key;
  if (ref.rowKey) {
    key = *ref.rowKey;  // a row deleted since reads as an empty cell
  } else {
    const int p = _position(ref, row);
    if (p < 0) return CellValue::error(QStringLiteral("#REF!"));
    key = cells_.rowKeys()[p];
  }
  return cells_.value(key, ref.column, depth_);
}

CellRange TripCellSource::block(const CellRef& from, const CellRef& to, int row) {
  const QStringList& keys = cells_.rowKeys();
  if (keys.isEmpty()) return CellRange{0, 1, {}};
  const int first = from.wholeColumn ? 0 : _position(from, row);
  const int last = to.wholeColumn ? static_cast<int>(keys.size()) - 1 : _position(to, row);
  if (first < 0 || last < 0) return CellRange::single(CellValue::error(QStringLiteral("#REF!")));
  const QStringList& shownColumns = cells_.columns();
  const int a = static_cast<int>(shownColumns.indexOf(from.column));
  const int b = static_cast<int>(shownColumns.indexOf(to.column));
  QStringList cols;
  if (a < 0 || b < 0) cols << from.column;
  else
    for (int k = std::min(a, b); k <= std::max(a, b); ++k) cols << shownColumns[k];
  CellRange out;
  out.rows = std::abs(last - first) + 1;
  out.columns = static_cast<int>(cols.size());
  out.values.reserve(static_cast<size_t>(out.rows) * static_cast<size_t>(out.columns));
  for (int r = std::min(first, last); r <= std::max(first, last); ++r)
    for (const auto& c : cols) out.values.push_back(cells_.value(keys[r], c, depth_));
  return out;
}
