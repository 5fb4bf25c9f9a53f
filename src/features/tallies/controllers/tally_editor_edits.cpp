// The edits of a tally (rows, details, notes, files, custom columns and the column set),
// the view state around the grid and the side lists. Every change of the sheet is one
// commit; view changes only notify.

#include "features/tallies/controllers/tally_editor_controller.h"

#include "core/runtime/clock.h"
#include "features/tallies/services/tally_settings_store.h"

#include <QRegularExpression>
#include <algorithm>

namespace {

// Gives the status a row needs to belong to the given list. The tally itself and any list not
// named here fall to inString.
ItemStatus statusOfList(TallyList list) {
  switch (list) {
    case TallyList::spares: return ItemStatus::spare;
    case TallyList::laidDown: return ItemStatus::laidDown;
    default: return ItemStatus::inString;
  }
}

// The decimal digits plus one, padded to the length they had: "0099" gives "0100",
// "9" gives "10". Works on the text, so any number of digits is fine.
QString digitsPlusOne(const QString& digits) {
  // Adds one as on paper, from the last digit leftwards: in "1299" both nines turn to 0 and carry,
  // the 2 becomes 3, and "1300" is returned. The step on the character code holds for ASCII digits
  // only, so the caller checks that first.
  QString out = digits;
  for (qsizetype i = out.size() - 1; i >= 0; --i) {
    if (out[i] == QLatin1Char('9')) {
      out[i] = QLatin1Char('0');
      continue;
    }
    out[i] = QChar(out[i].unicode() + 1);
    return out;
  }
  // Reached when the carry runs past the first digit, so this is the one case where the text
  // grows: "99" has become "00" here and gives "100". An empty text gives "1".
  return QLatin1Char('1') + out;
}

}  // namespace

// ---------------------------------------------------------------- rows

void TallyEditorController::addItem(StringItem row, std::optional<int> index) {
  // A row left at inString while a side list is shown takes that list's status, so that it joins
  // the list on screen. A row that already carries another status keeps it.
  if (row.status == ItemStatus::inString && _list != TallyList::tally) row.status = statusOfList(_list);
  insertItems({row}, index);
}

void TallyEditorController::addItems(QList<StringItem> rows) {
  for (StringItem& row : rows)
    if (row.status == ItemStatus::inString && _list != TallyList::tally) row.status = statusOfList(_list);
  insertItems(rows);
}

// The common way in for new rows: however many are passed, they make one undo step, and an empty
// list makes none. The index counts rows of the whole sheet, not the shown ones.
void TallyEditorController::insertItems(const QList<StringItem>& rows, std::optional<int> index) {
  if (rows.isEmpty()) return;
  TallySheet next = _sheet;
  // No index means the end, and an index out of range is pulled to the nearest end: with 5 rows, 9
  // becomes 5 and -2 becomes 0.
  const int at = std::clamp(index.value_or(static_cast<int>(next.items.size())), 0, static_cast<int>(next.items.size()));
  for (int k = 0; k < rows.size(); ++k) next.items.insert(at + k, rows[k]);
  _commit(std::move(next));
}

// Looks the joint up in the computed rows and uses its place there as a place in the sheet, so the
// calculation must match the current sheet row for row. A number of zero or less puts the rows at
// the top; a number not found puts them at the end.
void TallyEditorController::insertAfterJoint(int jointNumber, const QList<StringItem>& rows) {
  if (jointNumber <= 0) {
    insertItems(rows, 0);
    return;
  }
  for (int i = 0; i < _calc.rows.size(); ++i)
    if (_calc.rows[i].jointNumber == jointNumber) {
      insertItems(rows, i + 1);
      return;
    }
  insertItems(rows);
}

// Only builds the row. It is not part of the sheet, and makes no undo step, until it is handed to
// one of the adding methods.
StringItem TallyEditorController::newJoint(std::optional<double> lengthFt, const QString& serial) const {
  StringItem r = StringItem::make(ItemType::joint);
  r.length = lengthFt;
  r.serial = serial;
  return r;
}

// Continues the last serial that ends in digits, searching backwards through the pending rows
// first and then the sheet. Serials without trailing digits are passed over. The result is empty
// when none qualifies.
QString TallyEditorController::nextSerial(const QList<StringItem>& pending) const {
  // The lazy first group leaves the whole trailing run of digits to the second: "A12-0099" splits
  // into "A12-" and "0099" and so yields "A12-0100". A greedy group would leave just the last
  // digit, and the carry would be lost.
  static const QRegularExpression trailing(QStringLiteral("^(.*?)(\\d+)$"));
  const qsizetype total = _sheet.items.size() + pending.size();
  for (qsizetype i = total - 1; i >= 0; --i) {
    // One index runs over both lists, with pending rows counted after the sheet's: with 3 sheet
    // rows and 2 pending, 4 is the second pending row and 2 the last sheet row.
    const StringItem& row = i < _sheet.items.size() ? _sheet.items[i] : pending[i - _sheet.items.size()];
    const QString serial = row.serial.trimmed();
    const auto m = trailing.match(serial);
    if (!m.hasMatch()) continue;
    // Only ASCII digits count; another script's digits end the run as any letter does.
    const QString digits = m.captured(2);
    if (std::any_of(digits.begin(), digits.end(), [](QChar c) { return c < QLatin1Char('0') || c > QLatin1Char('9'); }))
      continue;
    return m.captured(1) + digitsPlusOne(digits);
  }
  return {};
}

// Finds the number a new joint would get by putting a probe row into a copy of the rows and
// numbering that copy. The sheet is untouched, and the answer follows the same numbering rules as
// real rows.
QString TallyEditorController::numberAt(std::optional<int> index, ItemStatus status) const {
  QList<StringItem> rows = _sheet.items;
  const int at = std::clamp(index.value_or(static_cast<int>(rows.size())), 0, static_cast<int>(rows.size()));
  StringItem probe(StringItem::Unkeyed{});
  probe.key = QStringLiteral("_new");
  probe.type = ItemType::joint;
  probe.status = status;
  rows.insert(at, probe);
  return TallyEngine::numbersOf(rows).value(at);
}

long long TallyEditorController::nextNumber() const { return TallyMath::nextNumber(_sheet.items, _list); }

// The row's key decides which row is replaced, so the caller must keep the key when it edits a
// copy. A key that is not in the sheet is ignored without an undo step.
void TallyEditorController::updateItem(const StringItem& row) {
  const int i = indexOf(row.key);
  if (i < 0) return;
  TallySheet next = _sheet;
  next.items[i] = row;
  _commit(std::move(next));
}

int TallyEditorController::removeItems(const QSet<QString>& keys) {
  TallySheet next = _sheet;
  const qsizetype before = next.items.size();
  next.items.removeIf([&](const StringItem& r) { return keys.contains(r.key); });
  const int removed = static_cast<int>(before - next.items.size());
  // Commits only when a row really went, so that keys without a match leave no empty undo step.
  if (removed > 0) _commit(std::move(next));
  return removed;
}

// Changes the status alone: the rows keep their places in the sheet order, whereas moveToTally
// also moves them.
void TallyEditorController::setStatus(const QSet<QString>& keys, ItemStatus status) {
  TallySheet next = _sheet;
  for (StringItem& r : next.items)
    if (keys.contains(r.key)) r.status = status;
  _commit(std::move(next));
}

// Moves the chosen rows one place among the shown rows; only the sign of the step counts, and zero
// goes down like a positive one. Swaps go through the sheet indices in the visible list, so rows
// that are not shown stay where they are.
bool TallyEditorController::moveKeys(const QSet<QString>& keys, int step) {
  QList<StringItem> rows = _sheet.items;
  const QList<int>& v = _visible;
  const int n = static_cast<int>(v.size());
  bool moved = false;
  // Reads the rows as already swapped, which the loops below rely on to see where earlier chosen
  // rows have gone.
  auto chosen = [&](int i) { return keys.contains(rows[v[i]].key); };
  if (step < 0) {
    // Walks from the edge the rows move towards, so a block stays together: in A B C D with B and
    // C chosen, B passes A, then C passes A, giving B C A D. A chosen row behind another chosen
    // one at the edge does not pass it.
    for (int i = 1; i < n; ++i)
      if (chosen(i) && !chosen(i - 1)) {
        rows.swapItemsAt(v[i], v[i - 1]);
        moved = true;
      }
  } else {
    for (int i = n - 2; i >= 0; --i)
      if (chosen(i) && !chosen(i + 1)) {
        rows.swapItemsAt(v[i], v[i + 1]);
        moved = true;
      }
  }
  if (!moved) return false;
  TallySheet next = _sheet;
  next.items = rows;
  _commit(std::move(next));
  return true;
}

void TallyEditorController::moveToTally(const QSet<QString>& keys, std::optional<int> before) {
  if (keys.isEmpty()) return;
  std::optional<QString> target;
  // The target is remembered by key because its index shifts once the moved rows are taken out. In
  // A B C D, moving A before index 2 remembers C, finds it at 1 in B C D, and gives B A C D.
  if (before && *before >= 0 && *before < _sheet.items.size()) target = _sheet.items[*before].key;
  QList<StringItem> moved, kept;
  for (const StringItem& r : _sheet.items) {
    if (keys.contains(r.key)) {
      StringItem m = r;
      m.status = ItemStatus::inString;
      moved << m;
    } else {
      kept << r;
    }
  }
  // The end is the fallback: it stands when no valid target was given or when the target is itself
  // among the moved rows.
  int at = static_cast<int>(kept.size());
  if (target && !keys.contains(*target))
    for (int i = 0; i < kept.size(); ++i)
      if (kept[i].key == *target) {
        at = i;
        break;
      }
  for (int k = 0; k < moved.size(); ++k) kept.insert(at + k, moved[k]);
  // The moved rows leave the side list, so their keys leave its selection too, before the commit
  // tells listeners.
  for (const QString& k : keys) _sideSelected.remove(k);
  TallySheet next = _sheet;
  next.items = kept;
  _commit(std::move(next));
}

void TallyEditorController::duplicateItems(const QSet<QString>& keys) {
  TallySheet next = _sheet;
  QList<StringItem> out;
  out.reserve(next.items.size());
  for (const StringItem& r : next.items) {
    out << r;
    // Each copy goes straight after its original and needs a key of its own, since rows are looked
    // up by key.
    if (keys.contains(r.key)) out << r.withNewKey();
  }
  next.items = out;
  _commit(std::move(next));
}

int TallyEditorController::insertCopies(const QList<StringItem>& rows, std::optional<int> index) {
  if (rows.isEmpty()) return 0;
  QList<StringItem> copies;
  copies.reserve(rows.size());
  for (const StringItem& r : rows) {
    StringItem c = r.withNewKey();
    c.status = ItemStatus::inString;
    // The copies join the tally with the values they had but without the formulas behind them.
    c.formulas.clear();
    copies << c;
  }
  const int n = static_cast<int>(_sheet.items.size());
  // Any index outside the sheet means the end here. This must be settled before insertItems, which
  // would pull -1 to the top instead.
  const int at = index && *index >= 0 && *index <= n ? *index : n;
  insertItems(copies, at);
  return static_cast<int>(copies.size());
}

int TallyEditorController::countIn(TallyList list) const {
  int n = 0;
  for (const StringItem& r : _sheet.items) n += r.list() == list ? 1 : 0;
  return n;
}

void TallyEditorController::dismissCheck(const TallyCheck& check) {
  TallySheet next = _sheet;
  next.dismiss(check.idIn(_sheet.items));
  _commit(std::move(next));
}

// ---------------------------------------------------------------- details

void TallyEditorController::setDetails(const TallyHeader& header, const std::optional<PipeSpec>& spec, int standSize) {
  // Header, spec and stand size go into one commit, so a single undo takes all three back. The
  // stand size is held to 1 to 10: 0 becomes 1 and 12 becomes 10.
  TallySheet next = _sheet;
  next.header = header;
  next.spec = spec;
  next.standSize = std::clamp(standSize, 1, 10);
  _commit(std::move(next));
}

void TallyEditorController::setHeader(const TallyHeader& header) {
  TallySheet next = _sheet;
  next.header = header;
  _commit(std::move(next));
}

void TallyEditorController::setSpec(const std::optional<PipeSpec>& spec) {
  TallySheet next = _sheet;
  next.spec = spec;
  _commit(std::move(next));
}

void TallyEditorController::setMakeUpLoss(std::optional<double> lossFt) {
  PipeSpec spec = _sheet.spec.value_or(PipeSpec());
  spec = spec.withMakeUpLoss(lossFt);
  // A spec left with nothing in it is removed rather than stored empty, so clearing the loss can
  // take the sheet back to having no spec.
  if (spec.isEmpty()) setSpec(std::nullopt);
  else setSpec(spec);
}

void TallyEditorController::setStandSize(int size) {
  TallySheet next = _sheet;
  next.standSize = std::clamp(size, 1, 10);
  _commit(std::move(next));
}

void TallyEditorController::setLengthBelow(std::optional<double> ft) {
  TallySheet next = _sheet;
  next.header.lengthBelow = ft;
  _commit(std::move(next));
}

// ---------------------------------------------------------------- notes and files

namespace {
void sortNotes(QList<DepthNote>& notes) {
  // The stable sort keeps notes at the same depth in the order they were given, so an added note
  // lands after those already at its depth. Indices passed to removeNote refer to this sorted
  // order.
  std::stable_sort(notes.begin(), notes.end(), [](const DepthNote& a, const DepthNote& b) { return a.depth < b.depth; });
}
}  // namespace

void TallyEditorController::addNote(const DepthNote& note) {
  TallySheet next = _sheet;
  next.notes << note;
  sortNotes(next.notes);
  _commit(std::move(next));
}

void TallyEditorController::setNotes(const QList<DepthNote>& notes) {
  TallySheet next = _sheet;
  next.notes = notes;
  sortNotes(next.notes);
  _commit(std::move(next));
}

void TallyEditorController::removeNote(int index) {
  if (index < 0 || index >= _sheet.notes.size()) return;
  TallySheet next = _sheet;
  next.notes.removeAt(index);
  _commit(std::move(next));
}

void TallyEditorController::addSheetFiles(const QList<TallyFile>& files) {
  if (files.isEmpty()) return;
  TallySheet next = _sheet;
  next.files += files;
  _commit(std::move(next));
}

void TallyEditorController::removeSheetFile(const QString& id) {
  TallySheet next = _sheet;
  next.files.removeIf([&](const TallyFile& f) { return f.id == id; });
  _commit(std::move(next));
}

void TallyEditorController::updateSheetFile(const TallyFile& file) {
  TallySheet next = _sheet;
  for (TallyFile& f : next.files)
    if (f.id == file.id) f = file;
  _commit(std::move(next));
}

void TallyEditorController::setItemFiles(const QString& key, const QList<TallyFile>& files) {
  const int i = indexOf(key);
  if (i < 0) return;
  StringItem row = _sheet.items[i];
  row.files = files;
  updateItem(row);
}

// ---------------------------------------------------------------- columns

QString TallyEditorController::newColumnId() const {
  // The clock gives milliseconds, so the factor leaves 1000 values to count through within each
  // one: if "c5000" is taken, "c5001" is tried next. Only columns already in the sheet count as
  // taken, so add a column before asking for another id.
  long long micros = Clock::instance().now().toMSecsSinceEpoch() * 1000;
  auto taken = [&](const QString& id) {
    return std::any_of(_sheet.customColumns.begin(), _sheet.customColumns.end(),
                       [&](const CustomColumn& c) { return c.id == id; });
  };
  QString id = QStringLiteral("c") + QString::number(micros);
  while (taken(id)) id = QStringLiteral("c") + QString::number(++micros);
  return id;
}

QString TallyEditorController::addColumn(const CustomColumn& column) {
  TallySheet next = _sheet;
  next.customColumns << column;
  _commit(std::move(next));
  return column.id;
}

void TallyEditorController::updateColumn(const CustomColumn& column) {
  TallySheet next = _sheet;
  for (CustomColumn& c : next.customColumns)
    if (c.id == column.id) c = column;
  _commit(std::move(next));
}

void TallyEditorController::removeCustomColumn(const QString& id) {
  TallySheet next = _sheet;
  next.customColumns.removeIf([&](const CustomColumn& c) { return c.id == id; });
  // The column's cells go in the same commit as the column, so one undo brings both back.
  for (StringItem& r : next.items) r.custom.remove(id);
  _commit(std::move(next));
}

void TallyEditorController::setColumns(const QList<TallyColumn>& columns) {
  QStringList names;
  for (TallyColumn c : columns) names << nameOf(c);
  // In sheet mode, or once the sheet has its own column set, the choice is stored in the sheet and
  // can be undone. Otherwise it goes to the settings for this kind of tally, with no commit of the
  // sheet.
  if (sheetMode() || _sheet.layout.columns) {
    TallySheet next = _sheet;
    next.layout.columns = keepOwnPlaces(_sheet.layout.columns, names);
    _commit(std::move(next));
    return;
  }
  TallySettingsStore& store = TallySettingsStore::instance();
  store.update(store.settings().withColumns(_kind, columns));
}

void TallyEditorController::useUsualColumns() {
  if (!_sheet.layout.columns) return;
  TallySheet next = _sheet;
  next.layout.columns.reset();
  _commit(std::move(next));
}

// Puts custom columns that the new order leaves out back beside their old neighbours. Custom ones
// already in the new order stay where it has them.
QStringList TallyEditorController::keepOwnPlaces(const std::optional<QStringList>& before, const QStringList& after) {
  const auto isCustom = [](const QString& k) { return k.startsWith(QLatin1String("c:")); };
  if (!before || std::none_of(before->begin(), before->end(), isCustom)) return after;
  QStringList out = after;
  for (int i = 0; i < before->size(); ++i) {
    const QString& key = (*before)[i];
    if (!isCustom(key) || out.contains(key)) continue;
    int at = 0;
    // Looks left through the old order for the nearest column that is still present and goes right
    // after it, or first when there is none. With a, c:1, c:2, b before and only b after, c:1 goes
    // first, then c:2 finds c:1 and follows it: c:1, c:2, b.
    for (int j = i - 1; j >= 0; --j) {
      const qsizetype p = out.indexOf((*before)[j]);
      if (p >= 0) {
        at = static_cast<int>(p) + 1;
        break;
      }
    }
    out.insert(at, key);
  }
  return out;
}

// ---------------------------------------------------------------- view state

void TallyEditorController::setView(TallyList list) {
  if (list == _list) return;
  _list = list;
  // The selection and the filter belong to the list being left, so both go before the rows are
  // worked out for the new one.
  clearSelection();
  _filter.reset();
  _recompute(true);
}

void TallyEditorController::showFiles(std::optional<bool> open) {
  // No value toggles the panel. The files, the saved tallies and the side list exclude one
  // another, so opening one closes the others, and the search text is cleared either way.
  _filesOpen = open.value_or(!_filesOpen);
  if (_filesOpen) {
    _savedOpen = false;
    _side.reset();
    _sideSelected.clear();
  } else {
    _sideFull = false;
  }
  _sideQuery.clear();
  _notify();
}

void TallyEditorController::showSaved(std::optional<bool> open) {
  _savedOpen = open.value_or(!_savedOpen);
  if (_savedOpen) {
    _filesOpen = false;
    _side.reset();
    _sideSelected.clear();
  } else {
    _sideFull = false;
  }
  _sideQuery.clear();
  _notify();
}

int TallyEditorController::displayOf(int index) const {
  const qsizetype place = _visible.indexOf(index);
  if (place < 0) return -1;
  // With the top row first the grid shows the sheet order reversed: of 5 shown rows, the one at
  // place 1 is displayed at 3.
  return topFirst() ? static_cast<int>(_visible.size() - 1 - place) : static_cast<int>(place);
}

std::optional<int> TallyEditorController::dropBefore(int slot) const {
  const int n = static_cast<int>(_visible.size());
  if (n == 0 || slot < 0) return std::nullopt;
  if (!topFirst()) {
    if (slot < n) return _visible[slot];
    return std::nullopt;
  }
  // In the reversed display the slot above the top row is the end of the sheet, and the slot below
  // the last one lies before the first shown row. With 4 shown rows, slot 1 goes before the last
  // of them, slot 4 before the first, and slot 0 gives none.
  if (slot >= n) return _visible[0];
  if (slot > 0) return _visible[n - slot];
  return std::nullopt;
}

// ---------------------------------------------------------------- side lists

void TallyEditorController::showSide(std::optional<TallyList> list) {
  _filesOpen = false;
  _savedOpen = false;
  // Asking for the list that is already open closes it, and so does asking for the tally, which is
  // never a side list.
  if (list && (list == _side || *list == TallyList::tally)) list.reset();
  // Must run before the new list is stored, since a real change is what clears the selection and
  // the search.
  if (list != _side) {
    _sideSelected.clear();
    _sideQuery.clear();
  }
  _side = list;
  if (!_side) _sideFull = false;
  _notify();
}

void TallyEditorController::setSideFull(bool full) {
  _sideFull = full;
  _notify();
}

void TallyEditorController::setSideQuery(const QString& query) {
  _sideQuery = query;
  _notify();
}

void TallyEditorController::setSideSelected(const QSet<QString>& keys) {
  _sideSelected = keys;
  _notify();
}

void TallyEditorController::toggleSideSelected(const QString& key) {
  // The removal reports whether the key was there, so a key that was not selected is added and one
  // that was stays out.
  if (!_sideSelected.remove(key)) _sideSelected.insert(key);
  _notify();
}

// Gives sheet indices in sheet order, not positions in the side list. With no side list open the
// result is empty, and a blank query keeps every row of the list.
QList<int> TallyEditorController::sideRows() const {
  QList<int> out;
  if (!_side) return out;
  const QString q = _sideQuery.trimmed().toLower();
  const TallySettings& s = settings();
  for (int i = 0; i < _sheet.items.size(); ++i) {
    const StringItem& r = _sheet.items[i];
    if (r.list() != *_side) continue;
    if (q.isEmpty()) {
      out << i;
      continue;
    }
    // The length is searched as formatted text with the decimals from the settings, so a query
    // matches the digits of that text and not the stored figure.
    const QString length = _format.length(r.length, s.decimals);
    const QString texts[] = {_numbers.value(i), r.serial, r.name, length, r.remarks, r.vendor};
    for (const QString& t : texts)
      if (t.toLower().contains(q)) {
        out << i;
        // One matching text is enough; stopping here keeps a row from being listed twice.
        break;
      }
  }
  return out;
}
