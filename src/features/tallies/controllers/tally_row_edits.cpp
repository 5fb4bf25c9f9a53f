#include "features/tallies/controllers/tally_row_edits.h"

#include "core/utils/digit_text.h"
#include "features/tallies/calc/tally_engine.h"
#include "features/tallies/calc/tally_math.h"

#include <QRegularExpression>
#include <algorithm>

ItemStatus TallyRowEdits::statusOf(TallyList list) {
  switch (list) {
    case TallyList::spares: return ItemStatus::spare;
    case TallyList::laidDown: return ItemStatus::laidDown;
    default: return ItemStatus::inString;
  }
}

void TallyRowEdits::addItem(StringItem row, std::optional<int> index) {
  if (row.status == ItemStatus::inString && reads_.shownList != TallyList::tally)
    row.status = statusOf(reads_.shownList);
  insertItems({row}, index);
}

void TallyRowEdits::addItems(QList<StringItem> rows) {
  for (StringItem& row : rows)
    if (row.status == ItemStatus::inString && reads_.shownList != TallyList::tally)
      row.status = statusOf(reads_.shownList);
  insertItems(rows);
}

void TallyRowEdits::insertItems(const QList<StringItem>& rows, std::optional<int> index) {
  if (rows.isEmpty()) return;
  TallySheet next = reads_.sheet;
  const int at =
      std::clamp(index.value_or(static_cast<int>(next.items.size())), 0, static_cast<int>(next.items.size()));
  for (int k = 0; k < rows.size(); ++k) next.items.insert(at + k, rows[k]);
  emit sheetEdited(next);
}

void TallyRowEdits::insertAfterJoint(int jointNumber, const QList<StringItem>& rows) {
  if (jointNumber <= 0) {
    insertItems(rows, 0);
    return;
  }
  for (int i = 0; i < reads_.calc.rows.size(); ++i)
    if (reads_.calc.rows[i].jointNumber == jointNumber) {
      insertItems(rows, i + 1);
      return;
    }
  insertItems(rows);
}

StringItem TallyRowEdits::newJoint(std::optional<double> lengthFt, const QString& serial) const {
  StringItem r = StringItem::make(ItemType::joint);
  r.length = lengthFt;
  r.serial = serial;
  return r;
}

QString TallyRowEdits::nextSerial(const QList<StringItem>& pending) const {
  static const QRegularExpression trailing(QStringLiteral("^(.*?)(\\d+)$"));
  const qsizetype total = reads_.sheet.items.size() + pending.size();
  for (qsizetype i = total - 1; i >= 0; --i) {
    const StringItem& row =
        i < reads_.sheet.items.size() ? reads_.sheet.items[i] : pending[i - reads_.sheet.items.size()];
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

QString TallyRowEdits::numberAt(std::optional<int> index, ItemStatus status) const {
  QList<StringItem> rows = reads_.sheet.items;
  const int at = std::clamp(index.value_or(static_cast<int>(rows.size())), 0, static_cast<int>(rows.size()));
  StringItem probe(StringItem::Unkeyed{});
  probe.key = QStringLiteral("_new");
  probe.type = ItemType::joint;
  probe.status = status;
  rows.insert(at, probe);
  return TallyEngine::numbersOf(rows).value(at);
}

long long TallyRowEdits::nextNumber() const { return TallyMath::nextNumber(reads_.sheet.items, reads_.shownList); }

void TallyRowEdits::updateItem(const StringItem& row) {
  const int i = indexOf(row.key);
  if (i < 0) return;
  emit rowEdited(i, row);
}

int TallyRowEdits::removeItems(const QSet<QString>& keys) {
  TallySheet next = reads_.sheet;
  const qsizetype before = next.items.size();
  next.items.removeIf([&](const StringItem& r) { return keys.contains(r.key); });
  const int removed = static_cast<int>(before - next.items.size());
  if (removed > 0) emit sheetEdited(next);
  return removed;
}

void TallyRowEdits::setStatus(const QSet<QString>& keys, ItemStatus status) {
  TallySheet next = reads_.sheet;
  for (StringItem& r : next.items)
    if (keys.contains(r.key)) r.status = status;
  emit sheetEdited(next);
}

bool TallyRowEdits::moveKeys(const QSet<QString>& keys, int step) {
  QList<StringItem> rows = reads_.sheet.items;
  const QList<int>& v = reads_.visible;
  const int n = static_cast<int>(v.size());
  bool moved = false;
  auto chosen = [&](int i) { return keys.contains(rows[v[i]].key); };
  if (step < 0) {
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
  TallySheet next = reads_.sheet;
  next.items = rows;
  emit sheetEdited(next);
  return true;
}

void TallyRowEdits::moveToTally(const QSet<QString>& keys, std::optional<int> before) {
  if (keys.isEmpty()) return;
  std::optional<QString> target;
  if (before && *before >= 0 && *before < reads_.sheet.items.size()) target = reads_.sheet.items[*before].key;
  QList<StringItem> moved, kept;
  for (const StringItem& r : reads_.sheet.items) {
    if (keys.contains(r.key)) {
      StringItem m = r;
      m.status = ItemStatus::inString;
      moved << m;
    } else {
      kept << r;
    }
  }
  int at = static_cast<int>(kept.size());
  if (target && !keys.contains(*target))
    for (int i = 0; i < kept.size(); ++i)
      if (kept[i].key == *target) {
        at = i;
        break;
      }
  for (int k = 0; k < moved.size(); ++k) kept.insert(at + k, moved[k]);
  emit leavingSide(keys);
  TallySheet next = reads_.sheet;
  next.items = kept;
  emit sheetEdited(next);
}

void TallyRowEdits::duplicateItems(const QSet<QString>& keys) {
  TallySheet next = reads_.sheet;
  QList<StringItem> out;
  out.reserve(next.items.size());
  for (const StringItem& r : next.items) {
    out << r;
    if (keys.contains(r.key)) out << r.withNewKey();
  }
  next.items = out;
  emit sheetEdited(next);
}

int TallyRowEdits::insertCopies(const QList<StringItem>& rows, std::optional<int> index) {
  if (rows.isEmpty()) return 0;
  QList<StringItem> copies;
  copies.reserve(rows.size());
  for (const StringItem& r : rows) {
    StringItem c = r.withNewKey();
    c.status = ItemStatus::inString;
    c.formulas.clear();
    copies << c;
  }
  const int n = static_cast<int>(reads_.sheet.items.size());
  const int at = index && *index >= 0 && *index <= n ? *index : n;
  insertItems(copies, at);
  return static_cast<int>(copies.size());
}

int TallyRowEdits::countIn(TallyList list) const {
  int n = 0;
  for (const StringItem& r : reads_.sheet.items) n += r.list() == list ? 1 : 0;
  return n;
}
