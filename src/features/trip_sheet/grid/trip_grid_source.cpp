/*
 * Reads and writes the controller's current document on behalf of the grid, keeping no sheet data
 * of its own. Reads go through sheet(), a cache of cells rebuilt when the controller holds another
 * document. Typed and pasted text ends in _put, inside a controller edit, where it is turned into
 * stored form and handed to the setter for its column; a type typed into the new row goes straight
 * to the controller. Layout changes clone the document's layout, alter the clone and pass it to
 * _commit. The controller's change signal then comes back through _changed to the views. The row
 * filter lives here, outside the document.
 */
#include "features/trip_sheet/grid/trip_grid_source.h"

#include "core/l10n/app_strings.h"
#include "core/sheet_grid/formula.h"
#include "core/units/unit_text.h"
#include "core/utils/number_parser.h"
#include "core/utils/number_text.h"
#include "core/utils/size_text.h"
#include "features/trip_sheet/controllers/trip_controller.h"
#include "features/trip_sheet/widgets/trip_words.h"
#include "l10n/trip_sheets_texts.h"

#include <QDateTime>
#include <QRegularExpression>
#include <cmath>

namespace {

// Fallback widths by column key, used by columnsFor only when there is neither a live width nor
// one saved in the layout. A key missing here gets 120.
const QHash<QString, double>& defaultWidths() {
  static const QHash<QString, double> w{{"size", 80},      {"type", 150},  {"units", 90},     {"num", 64},
                                        {"depth", 96},     {"tt", 120},    {"refill", 96},    {"theo", 86},
                                        {"theoTotal", 90}, {"meas", 86},   {"measTotal", 90}, {"intDiff", 90},
                                        {"cumDiff", 96},   {"status", 96}, {"flow", 110},     {"remarks", 200},
                                        {"dir", 76},       {"mode", 76},   {"time", 76}};
  return w;
}

// These keys hold volumes that the user may override by hand. editText and _put both branch on
// this list, so a key added here changes how its override is read and written.
bool isFigureKey(const QString& k) {
  static const QStringList keys{"theo", "theoTotal", "meas", "measTotal", "intDiff", "cumDiff"};
  return keys.contains(k);
}

// A figure in the user's unit for an editor: whole numbers plainly, else up to 4 decimals.
QString plain(double x) {
  // The tolerance hides rounding noise from unit conversion, so 11.9999999999 edits as 12. The
  // upper bound keeps the cast to long long in range.
  if (std::fabs(x - std::round(x)) < 1e-9 && std::fabs(x) < 1e15)
    return QString::number(static_cast<long long>(std::round(x)));
  // The decimal point stops the loop before it can eat zeros of the whole part: 2.5000 becomes
  // 2.5, while 100.0000 becomes "100." and loses its point in the next step.
  QString t = numtext::fixed(x, 4);
  while (t.endsWith(QLatin1Char('0'))) t.chop(1);
  if (t.endsWith(QLatin1Char('.'))) t.chop(1);
  return t;
}
QString inUserUnit(double stored, UnitKind kind) { return plain(UnitText::unit(kind).fromBase(stored)); }

// Tries the catalogue's full words first, then the exact words, then the prefixes, so a translated
// word wins even when it begins with another value's prefix. The exact words and prefixes are
// compared with lowered text and must be given in lower case. Empty or unknown text gives nothing,
// which callers treat as no change.
template <class T>
std::optional<T> matchWord(const QString& typed, const std::vector<std::pair<QString, T>>& words,
                           const std::vector<std::pair<QString, T>>& prefixes,
                           const std::vector<std::pair<QString, T>>& exact) {
  const QString t = typed.trimmed();
  if (t.isEmpty()) return std::nullopt;
  for (const auto& [w, v] : words)
    if (!w.isEmpty() && t.compare(w, Qt::CaseInsensitive) == 0) return v;
  const QString lower = t.toLower();
  for (const auto& [w, v] : exact)
    if (lower == w) return v;
  for (const auto& [p, v] : prefixes)
    if (lower.startsWith(p)) return v;
  return std::nullopt;
}

}  // namespace

TripGridSource::TripGridSource(TripController& controller, QObject* parent)
    : SheetGridSource(parent), controller_(controller) {
  // Lets a change made anywhere through the controller reach the grid, including undo and redo,
  // which are passed on without touching the view here.
  connect(&controller_, &ChangeNotifier::changed, this, &TripGridSource::_changed);
}

TripGridSource::~TripGridSource() = default;

const AppLocalizations& TripGridSource::strings() const { return strings_ ? *strings_ : AppStrings::current(); }

void TripGridSource::_changed() {
  keepChosenRows();
  notifyChanged();
}

// The cache is keyed on the document itself, so it relies on an edit putting a new document in the
// controller. A returned reference lasts only until a later call finds another document and
// replaces the cells; fetch it again after an edit.
const TripSheetCells& TripGridSource::sheet() const {
  if (!cells_ || cells_->document() != controller_.trip())
    cells_ = std::make_shared<const TripSheetCells>(controller_.trip());
  return *cells_;
}

const SheetLayout& TripGridSource::layout() const { return *controller_.trip()->layout; }

std::unique_ptr<SheetLayout> TripGridSource::_layoutCopy() const { return controller_.trip()->layout->clone(); }

void TripGridSource::_commit(std::unique_ptr<SheetLayout> layout) {
  controller_.setLayout(std::shared_ptr<const SheetLayout>(std::move(layout)));
}

void TripGridSource::setLayout(const SheetLayout& given) {
  // A copy of the document's own kind of layout (a tally-style one keeps its row colours).
  auto l = _layoutCopy();
  // Assigning through the base reference overwrites only the SheetLayout part of the clone; fields
  // added by a derived layout keep their values.
  static_cast<SheetLayout&>(*l) = given;
  _commit(std::move(l));
}

// Runs the filter's predicate on each row at every call and keeps the sheet's order. Code that
// needs true row positions must use sheet().rowKeys() instead.
QStringList TripGridSource::rowKeys() const {
  const QStringList& all = sheet().rowKeys();
  if (!filter_) return all;
  QStringList out;
  for (const QString& k : all)
    if (filter_->keep(k)) out << k;
  return out;
}

QStringList TripGridSource::gridRows() const { return rowKeys() << kNewRow; }
QStringList TripGridSource::gridColumns() const { return _shown() << kNewColumn; }
QStringList TripGridSource::layoutColumns() const { return QStringList{kNumber} + _shown(); }
QStringList TripGridSource::dataColumns() const { return _shown(); }

// Built from the unfiltered rows, so a reference keeps pointing at the same row while a filter
// hides others. The number column comes first in layoutColumns and therefore takes the first
// column position.
FormulaText TripGridSource::formulaText() const { return FormulaText(layoutColumns(), sheet().rowKeys()); }

QString TripGridSource::shownText(const QString& row, const QString& column) const {
  const TripWordsL10n words(strings());
  const QString t = sheet().shown(row, column, words);
  return column == QLatin1String("size") ? SizeText::ltr(t) : t;
}

std::optional<QString> TripGridSource::formulaOf(const QString& row, const QString& column) const {
  const TripColumn* own = sheet().custom(column);
  const int i = sheet().indexOf(row);
  // Grid rows start at document index 1, so this one test refuses both index 0 and a row that
  // isn't found. The same guard recurs in the other methods.
  if (!own || i < 1) return std::nullopt;
  const QString* entry = controller_.trip()->rows[i]->custom.find(own->id);
  if (entry && entry->startsWith(QLatin1Char('='))) return *entry;
  return std::nullopt;
}

// Picks the text an editor opens with: an own column's entry, then an override, then the row's raw
// value in the user's unit, and last the shown text. It has to give back text that _put can read,
// since that is where the edited text goes.
QString TripGridSource::editText(const QString& row, const QString& column) const {
  const TripSheetCells& cells = sheet();
  const int i = cells.indexOf(row);
  if (row == kNewRow || column == kNewColumn || i < 1) return {};
  const TripRow& r = *controller_.trip()->rows[i];
  if (const TripColumn* own = cells.custom(column)) {
    const QString* entry = r.custom.find(own->id);
    if (!entry) return shownText(row, column);
    // Formula positions count from the first grid row, one less than the document index: document
    // row 3 is position 2.
    if (entry->startsWith(QLatin1Char('='))) return formulaText().show(*entry, i - 1);
    return *entry;
  }
  if (const QString* over = r.overrides.find(column)) {
    if (isFigureKey(column)) {
      // A figure's override is stored as number text in the base unit and needs converting for the
      // editor. Text that isn't a number is handed over as it stands.
      bool ok = false;
      const double v = over->toDouble(&ok);
      return ok ? inUserUnit(v, UnitKind::volume) : *over;
    }
    return *over;
  }
  const TripComponentP comp = controller_.trip()->componentById(r.componentId);
  if (column == QLatin1String("size")) return comp && comp->od > 0 ? plain(comp->od) : QString();
  if (column == QLatin1String("type")) return comp ? comp->name : QString();
  if (column == QLatin1String("depth")) return r.bitDepth ? inUserUnit(*r.bitDepth, UnitKind::length) : QString();
  if (column == QLatin1String("tt")) return r.tripTank ? inUserUnit(*r.tripTank, UnitKind::volume) : QString();
  // A refill of zero opens as an empty editor, whereas depth and trip tank are optional values and
  // a recorded zero does show.
  if (column == QLatin1String("refill")) return r.refill != 0 ? inUserUnit(r.refill, UnitKind::volume) : QString();
  return shownText(row, column);
}

// Unlike editText, an own column gives its raw entry here, with a formula left in stored form, and
// a cell without an entry gives empty text. For the other columns, a value that isn't overridden
// is given only when setStrings has supplied a catalogue.
QString TripGridSource::typedText(const QString& row, const QString& column) const {
  const TripSheetCells& cells = sheet();
  const int i = cells.indexOf(row);
  if (i < 1) return {};
  const TripRow& r = *controller_.trip()->rows[i];
  if (const TripColumn* own = cells.custom(column)) {
    const QString* entry = r.custom.find(own->id);
    return entry ? *entry : QString();
  }
  if (r.overrides.contains(column)) return editText(row, column);
  return strings_ ? editText(row, column) : QString();
}

QString TripGridSource::formulaBarText(const QString& row, const QString& column) const {
  const TripSheetCells& cells = sheet();
  const int i = cells.indexOf(row);
  if (const TripColumn* own = cells.custom(column); own && i >= 1) {
    // A cell without its own entry shows the formula of its column, worked out for this row. An
    // entry in the cell takes precedence and goes through editText.
    if (!controller_.trip()->rows[i]->custom.contains(own->id) && !own->formula.isEmpty())
      return formulaText().show(own->formula, i - 1, true);
  }
  return editText(row, column);
}

bool TripGridSource::isOverridden(const QString& row, const QString& column) const {
  const int i = sheet().indexOf(row);
  return i >= 1 && controller_.trip()->rows[i]->overrides.contains(column);
}

SheetAbilities TripGridSource::abilities() const {
  SheetAbilities a;
  // Matches the empty reorderRows and moveRow overrides: rows can't be reordered from the grid.
  a.moveRows = false;
  return a;
}

QList<SheetColumn> TripGridSource::columnsFor(const AppLocalizations& l10n) const {
  const TripWordsL10n words(l10n);
  const TripSheetCells& cells = sheet();
  const SheetLayout& l = layout();
  QList<SheetColumn> out;
  for (const QString& k : cells.columns()) {
    SheetColumn c;
    c.id = k;
    c.title = cells.title(k, words);
    // The live width of a drag wins over the saved width, which wins over the default.
    c.width = liveWidth(k).value_or(l.widths.value(k, defaultWidths().value(k, 120)));
    c.numeric = TripSheetCells::isNumericKey(k);
    const TripColumn* own = cells.custom(k);
    c.formula = own && !own->formula.isEmpty();
    c.custom = k.startsWith(QLatin1String("c:"));
    c.visible = true;
    out << c;
  }
  return out;
}

QList<std::pair<QString, QString>> TripGridSource::hiddenColumnsFor(const AppLocalizations& l10n) const {
  const TripWordsL10n words(l10n);
  QList<std::pair<QString, QString>> out;
  for (const QString& k : sheet().hidden()) out.append({k, sheet().title(k, words)});
  return out;
}

std::optional<QString> TripGridSource::titleOf(const QString& column) const {
  if (const TripColumn* own = sheet().custom(column)) return own->title;
  return SheetGridSource::titleOf(column);
}

// Naming the new-column slot creates a column, and blank text there does nothing. An own column
// stores its title in its definition and may be left blank; the other columns store it in the
// layout, where blank text removes the user's title.
void TripGridSource::setTitle(const QString& column, const QString& text) {
  const QString t = text.trimmed();
  if (column == kNewColumn) {
    if (!t.isEmpty()) addColumn(t);
    return;
  }
  if (const TripColumn* own = sheet().custom(column)) {
    if (own->title == t) return;
    std::vector<TripColumn> cols = controller_.trip()->columns.copy();
    for (TripColumn& c : cols)
      if (c.id == own->id) c.title = t;
    controller_.setColumns(std::move(cols));
    return;
  }
  auto l = _layoutCopy();
  QMap<QString, QString> titles = l->titles;
  titles.remove(column);
  if (!t.isEmpty()) titles.insert(column, t);
  // Comparing the finished map catches both a retyped title and the clearing of one that was never
  // set, so neither commits a layout.
  if (titles == l->titles) return;
  l->titles = titles;
  _commit(std::move(l));
}

void TripGridSource::setColumnWidth(const QString& column, double width, bool commit) {
  if (!std::isfinite(width)) return;
  if (!commit) {
    SheetGridSource::setColumnWidth(column, width, false);
    return;
  }
  SheetGridSource::setColumnWidth(column, width, true);  // drops the live width, commits through setLayout
}

// Places the column just before the target, whose index is taken after the column has been
// removed. With A B C D, moving A to D searches B C D, finds index 2 and gives B C A D. A target
// that isn't shown, such as the new-column slot, sends the column to the end.
void TripGridSource::moveColumnTo(const QString& column, const QString& target) {
  if (column == target) return;
  QStringList order = _shown();
  if (!order.contains(column)) return;
  order.removeAll(column);
  const qsizetype at = order.indexOf(target);
  if (at < 0) order << column;
  else order.insert(at, column);
  auto l = _layoutCopy();
  l->columns = order;
  _commit(std::move(l));
}

void TripGridSource::deleteColumn(const QString& column) {
  if (const TripColumn* own = sheet().custom(column)) controller_.removeColumn(own->id);
}

int TripGridSource::hideColumns(const QSet<QString>& columns) {
  QStringList order = _shown();
  int removed = 0;
  QSet<QString> taken;
  // Own columns and columns already hidden are passed over, so the returned count and the keys
  // given to dropColumns cover only what was really hidden.
  for (const QString& c : columns)
    if (TripSheetCells::isFixedKey(c) && order.removeAll(c) > 0) {
      ++removed;
      taken.insert(c);
    }
  if (removed == 0) return 0;
  dropColumns(taken);
  auto l = _layoutCopy();
  l->columns = order;
  _commit(std::move(l));
  return removed;
}

void TripGridSource::showColumn(const QString& column) {
  QStringList order = _shown();
  if (order.contains(column) || !TripSheetCells::isFixedKey(column)) return;
  const QStringList& ext = TripSheetCells::extendedKeys();
  const qsizetype mine = ext.indexOf(column);
  qsizetype at = -1;
  // Looks for the first shown column that follows this one in the extended order and inserts
  // before it. Own columns have index -1 there and never match. With the order a b c d and a, own,
  // d shown, showing b gives a, own, b, d.
  for (qsizetype i = 0; i < order.size() && at < 0; ++i) {
    const qsizetype e = ext.indexOf(order[i]);
    if (e > mine) at = i;
  }
  if (at < 0) order << column;
  else order.insert(at, column);
  auto l = _layoutCopy();
  l->columns = order;
  _commit(std::move(l));
}

void TripGridSource::paintCells(const QStringList& cells, const CellStyle& style) {
  auto l = _layoutCopy();
  for (const QString& k : cells) {
    // An empty style removes the entry, so cleared cells leave nothing behind in the layout. The
    // whole block is one commit.
    if (style.isEmpty()) l->cells.remove(k);
    else l->cells.insert(k, style);
  }
  _commit(std::move(l));
}

std::optional<GridFilter> TripGridSource::filter() const {
  if (!filter_) return std::nullopt;
  return GridFilter{filter_->column, filter_->title};
}

void TripGridSource::filterRows(const QString& column, const QString& title,
                                const std::function<bool(const QString&)>& keep) {
  // The predicate is kept and called again on later reads, so whatever it captures must stay valid
  // until the filter is replaced or cleared.
  filter_ = Filter{column, title, keep};
  keepChosenRows();
  notifyChanged();
}

void TripGridSource::clearFilter() {
  if (!filter_) return;
  filter_.reset();
  // keepChosenRows isn't needed here as it is in filterRows, because lifting a filter takes no row
  // away.
  notifyChanged();
}

bool TripGridSource::canUndo() const { return controller_.canUndo(); }
bool TripGridSource::canRedo() const { return controller_.canRedo(); }
void TripGridSource::undo() { controller_.undo(); }
void TripGridSource::redo() { controller_.redo(); }

QString TripGridSource::addColumn(const QString& title, const QString& formula) {
  // "c" and the microsecond clock; never the same twice in one run, nor one the sheet has.
  static long long last = 0;
  // Taking at least last + 1 separates columns added within one millisecond: at 5 ms the first
  // gets 5000 and the second 5001. The loop then steps past ids already in the sheet, and last
  // remembers the final choice.
  long long us = std::max(Clock::instance().now().toMSecsSinceEpoch() * 1000, last + 1);
  while (sheet().custom(QStringLiteral("c:c") + QString::number(us))) ++us;
  last = us;
  const QString unique = QStringLiteral("c") + QString::number(us);
  controller_.edit([&] {
    std::vector<TripColumn> cols = controller_.trip()->columns.copy();
    cols.push_back(TripColumn{unique, title, formula});
    controller_.setColumns(std::move(cols));
    if (!controller_.trip()->layout->columns) controller_.setEntryMore(true);
  });
  return QStringLiteral("c:") + unique;
}

// Blank text in the new row or new column creates nothing. Otherwise the row or column is made and
// filled inside one edit; addColumn opens another edit within it, so edits must be able to nest. A
// FormulaError from _put passes through to the caller.
void TripGridSource::setCell(const QString& row, const QString& column, const QString& text) {
  if (row == kNewRow) {
    if (text.trimmed().isEmpty()) return;
    QString target = column;
    controller_.edit([&] {
      if (column == QLatin1String("type")) {
        controller_.addRowOfType(text);
        return;
      }
      const int index = controller_.appendRow();
      if (column == kNewColumn) target = addColumn();
      if (controller_.trip()->rows.valid(index)) _put(controller_.trip()->rows[index]->id, target, text);
    });
    const auto& rows = controller_.trip()->rows;
    // Index 0 isn't a grid row, so there must be a second one before a cell can be chosen. The
    // new-column slot is replaced by the last shown column.
    if (rows.size() > 1) {
      const QString col = column == kNewColumn ? (_shown().isEmpty() ? column : _shown().back()) : column;
      chooseCell(rows.back()->id, col);
    }
    return;
  }
  const int i = sheet().indexOf(row);
  if (i < 1) return;
  if (column == kNewColumn) {
    if (text.trimmed().isEmpty()) return;
    controller_.edit([&] { _put(row, addColumn(), text); });
    return;
  }
  controller_.edit([&] { _put(row, column, text); });
}

// The common path for cell text; callers wrap it in a controller edit. Order matters: own columns
// leave early with their text or formula stored, then a formula is reduced to its result, then
// units are converted, and only then is the column's setter chosen. Text that a column can't
// interpret is mostly ignored, but a bad formula or an impossible tank level throws FormulaError.
void TripGridSource::_put(const QString& row, const QString& column, QString text) {
  const TripSheetCells& cells = sheet();
  const int i = cells.indexOf(row);
  if (i < 1) return;
  text = text.trimmed();
  if (const TripColumn* own = cells.custom(column)) {
    if (text.startsWith(QLatin1Char('='))) text = formulaText().store(text);  // throws FormulaError
    controller_.setCustom(i, own->id, text);
    return;
  }
  if (!TripSheetCells::isFixedKey(column)) return;
  if (text.startsWith(QLatin1Char('='))) {
    // A formula typed into one of the sheet's own columns is worked out once; its result stays.
    const QString stored = formulaText().store(text);
    TripCellSource source(cells, 1);
    // Looked up in the unfiltered rows, the same base that formulaText uses, so relative
    // references agree with the stored formula.
    const int position = std::max<int>(0, static_cast<int>(cells.rowKeys().indexOf(row)));
    const CellValue v = Formula::parse(stored)->value(source, position);
    // Throwing here keeps an error value from being written into the cell as if it were typed
    // text.
    if (v.isError()) throw FormulaError(v.textValue());
    text = v.shown();
  }
  // The result of a formula passes through here too, so it is read in the user's unit just like
  // typed text. The setters below receive stored units.
  if (const auto kind = TripSheetCells::unitKindOf(column)) text = UnitText::toStored(text, *kind);
  const TripDocumentP& d = controller_.trip();
  const AppLocalizations* s = strings_;
  if (column == QLatin1String("size")) controller_.setRowSize(i, text);
  else if (column == QLatin1String("type")) controller_.setRowType(i, text);
  else if (column == QLatin1String("units")) {
    const auto u = matchWord<TripUnit>(
        text,
        s ? std::vector<std::pair<QString, TripUnit>>{{tripSheetsTexts(*s).tripStandsWord(), TripUnit::stand},
                                                      {tripSheetsTexts(*s).tripJointsWord(), TripUnit::joint},
                                                      {tripSheetsTexts(*s).tripToolsWord(), TripUnit::tool}}
          : std::vector<std::pair<QString, TripUnit>>{},
        {{"st", TripUnit::stand}, {"j", TripUnit::joint}, {"to", TripUnit::tool}}, {});
    if (u) controller_.setRowUnit(i, *u);
  } else if (column == QLatin1String("num")) {
    const auto n = NumberParser::parseInt(text);
    if (!n) return;
    const std::vector<std::optional<int>> nums = TripCalc::numsOf(*d);
    const int held = TripCalc::unitsOfRow(*d, i).value_or(0);
    const int running = static_cast<size_t>(i) < nums.size() ? nums[static_cast<size_t>(i)].value_or(0) : 0;
    // The user types the running number, but the row stores how many units it holds, so the count
    // is shifted by the difference. If the row holds 3 and runs to 12, typing 10 gives 10 + 3 - 12
    // = 1. The sum is done in long long to avoid overflow, and results outside 1 to 1000000 are
    // ignored.
    const long long count = static_cast<long long>(*n) + held - running;
    if (count > 0 && count <= 1000000) controller_.setUnits(i, static_cast<int>(count));
  } else if (column == QLatin1String("depth")) controller_.setDepth(i, text);
  else if (column == QLatin1String("tt")) {
    _refuseImpossibleLevel(text);
    controller_.setReading(i, text);
  } else if (column == QLatin1String("refill")) controller_.setRefill(i, text);
  else if (column == QLatin1String("status"))
    controller_.setOverride(i, column, text.isEmpty() ? std::nullopt : std::optional(text));
  else if (column == QLatin1String("flow")) controller_.setFlowCheck(i, text);
  else if (column == QLatin1String("remarks")) controller_.setRowRemarks(i, text);
  else if (column == QLatin1String("dir")) {
    // "in" and "out" count only as whole words, while any text starting with p or r is enough for
    // a direction.
    const auto dir = matchWord<TripDirection>(
        text,
        s ? std::vector<std::pair<QString, TripDirection>>{{tripSheetsTexts(*s).tripJobPooh(), TripDirection::pooh},
                                                           {tripSheetsTexts(*s).tripJobRih(), TripDirection::rih}}
          : std::vector<std::pair<QString, TripDirection>>{},
        {{"p", TripDirection::pooh}, {"r", TripDirection::rih}},
        {{"out", TripDirection::pooh}, {"in", TripDirection::rih}});
    if (dir && *dir != d->rows[i]->direction) controller_.setDirection(i, *dir);
  } else if (column == QLatin1String("mode")) {
    const auto mode = matchWord<TripMode>(
        text,
        s ? std::vector<std::pair<QString, TripMode>>{{tripSheetsTexts(*s).tripModeWet(), TripMode::wet},
                                                      {tripSheetsTexts(*s).tripModeDry(), TripMode::dry}}
          : std::vector<std::pair<QString, TripMode>>{},
        {{"w", TripMode::wet}, {"d", TripMode::dry}}, {});
    if (mode && *mode != d->rows[i]->mode) controller_.setMode(i, *mode);
  } else if (column == QLatin1String("time")) {
    if (text.isEmpty()) {
      controller_.setRowTime(i, std::nullopt);
      return;
    }
    static const QRegularExpression clock(QStringLiteral("^\\s*(\\d{1,2})[:.](\\d{2})\\s*$"));
    // Digits are normalised first because \d matches only 0 to 9 here. Both 7:05 and 7.05 are
    // accepted, and out-of-range parts are clamped, so 25:75 becomes 23:59.
    const auto m = clock.match(NumberParser::normalizeDigits(text));
    if (!m.hasMatch()) return;
    const int h = std::clamp(m.captured(1).toInt(), 0, 23), mins = std::clamp(m.captured(2).toInt(), 0, 59);
    // Only the clock is typed, so the row keeps the local date it already had; a row without a
    // valid time gets today's.
    const auto& had = d->rows[i]->time;
    const QDate day =
        had && had->isValid() ? had->at.toLocalTime().date() : Clock::instance().now().toLocalTime().date();
    IsoStamp at;
    at.at = QDateTime(day, QTime(h, mins), Qt::LocalTime);
    controller_.setRowTime(i, at);
  } else if (isFigureKey(column)) {
    // Empty text lifts the override, whereas text that isn't a finite number leaves the existing
    // one in place.
    if (text.isEmpty()) {
      controller_.setOverride(i, column, std::nullopt);
      return;
    }
    const auto v = NumberParser::parse(text);
    if (!v || !std::isfinite(*v)) return;
    controller_.setOverride(i, column, numtext::shortest(*v));
  }
}

void TripGridSource::_refuseImpossibleLevel(const QString& storedText) const {
  const auto level = NumberParser::parse(storedText);
  // Text that isn't a finite number isn't judged here and passes on to setReading.
  if (!level || !std::isfinite(*level) || controller_.fitsTank(*level)) return;
  const auto capacity = controller_.activeTripTank().capacity;
  throw FormulaError(tripLevelRefused(strings_ ? *strings_ : AppStrings::current(), *level, capacity));
}

QStringList TripGridSource::writeCells(const QMap<QString, QString>& texts, int newRows) {
  // A block with a reading no tank can hold is refused whole, before anything changes.
  for (auto it = texts.constBegin(); it != texts.constEnd(); ++it) {
    // The check expects stored units, hence the conversion. Formulas are left out because their
    // result is known only when _put works them out.
    const QString text = it.value().trimmed();
    if (splitCellKey(it.key()).second == QLatin1String("tt") && !text.startsWith(QLatin1Char('=')))
      _refuseImpossibleLevel(UnitText::toStored(text, UnitKind::volume));
  }
  QStringList added;
  controller_.edit([&] {
    if (newRows > 0) {
      const int first = controller_.appendRows(newRows);
      const auto& rows = controller_.trip()->rows;
      // Collects the ids of the rows really appended, which may be fewer than asked for; the guard
      // keeps index 0 out if appendRows returns less than 1.
      for (int i = std::max(first, 1); i < rows.size() && added.size() < newRows; ++i) added << rows[i]->id;
    }
    for (auto it = texts.constBegin(); it != texts.constEnd(); ++it) {
      auto [row, column] = splitCellKey(it.key());
      if (row.startsWith(QLatin1String("#paste"))) {
        bool ok = false;
        // The number after the six characters of "#paste" is an index into the new rows: "#paste0"
        // becomes the first added id. An index without a row is skipped.
        const int n = row.mid(6).toInt(&ok);
        if (!ok || n < 0 || n >= added.size()) continue;
        row = added[n];
      }
      // sheet() is asked again for each cell because the previous _put may have replaced the
      // document.
      if (sheet().indexOf(row) < 1) continue;
      _put(row, column, it.value());
    }
  });
  return added;
}

std::optional<QString> TripGridSource::rowInHand() const {
  const QStringList chosen = selected();
  // With several rows chosen there is no single one in hand, so the active cell decides.
  if (chosen.size() == 1) return chosen.front();
  if (const auto active = activeCell()) return splitCellKey(*active).first;
  return std::nullopt;
}

void TripGridSource::insertNextTo(bool above) {
  const auto row = rowInHand();
  const int i = row ? sheet().indexOf(*row) : -1;
  if (i >= 1) controller_.insertRow(i, above);
  else controller_.appendRow();
}

int TripGridSource::deleteRows() {
  QStringList rows = selected();
  // Chosen rows take precedence; chosen cells count only when no row is chosen, and several cells
  // of one row add it once.
  if (rows.isEmpty())
    for (const QString& k : cells()) {
      const QString r = splitCellKey(k).first;
      if (!rows.contains(r)) rows << r;
    }
  QSet<QString> ids;
  // Drops keys that aren't document rows, such as the new-row slot, so the returned count matches
  // the ids passed to removeRows.
  for (const QString& r : rows)
    if (sheet().indexOf(r) >= 1) ids.insert(r);
  if (ids.isEmpty()) return 0;
  controller_.removeRows(ids);
  clearSelection();
  return static_cast<int>(ids.size());
}

// Sums the chosen cells or, without any, the cells of the chosen rows. Row numbers, text and
// non-finite values are left out: 2, a word and 4 give sum 6, count 2 and average 3. Fewer than
// two numbers give no summary, which also rules out dividing by zero.
std::optional<TripSelectionSummary> TripGridSource::selectionSummary() const {
  QStringList keys = cells();
  if (keys.isEmpty())
    for (const QString& r : selected())
      for (const QString& c : layoutColumns()) keys << cellKey(r, c);
  TripSelectionSummary s;
  for (const QString& k : keys) {
    const auto [row, column] = splitCellKey(k);
    if (column == kNumber) continue;
    const CellValue v = sheet().value(row, column);
    if (!v.isNumber() || !std::isfinite(v.numberValue())) continue;
    s.sum += v.numberValue();
    ++s.count;
  }
  if (s.count < 2) return std::nullopt;
  s.average = s.sum / s.count;
  return s;
}
