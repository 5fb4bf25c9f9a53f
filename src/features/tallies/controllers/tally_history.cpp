#include "features/tallies/controllers/tally_history.h"

#include <QHash>
#include <unordered_set>

TallySheet TallySnapshot::sheet() const {
  TallySheet s = shell;
  s.items.clear();
  s.items.reserve(static_cast<qsizetype>(rows.size()));
  for (const auto& r : rows) s.items.append(*r);
  return s;
}

SharedRows shareRows(const QList<StringItem>& items, const SharedRows& before) {
  // The rows by key are gathered only once a row is found away from its place: an edit of
  // a few rows in a long tally then hashes none.
  QHash<QString, const std::shared_ptr<const StringItem>*> byKey;
  bool indexed = false;
  SharedRows out;
  out.reserve(static_cast<size_t>(items.size()));
  for (qsizetype i = 0; i < items.size(); ++i) {
    const StringItem& row = items[i];
    // Most edits keep the row at its place: try that one first.
    if (static_cast<size_t>(i) < before.size() && before[static_cast<size_t>(i)]->key == row.key) {
      if (sameRow(*before[static_cast<size_t>(i)], row)) {
        out.push_back(before[static_cast<size_t>(i)]);
        continue;
      }
    } else {
      if (!indexed) {
        byKey.reserve(static_cast<qsizetype>(before.size()));
        for (const auto& p : before) byKey.insert(p->key, &p);
        indexed = true;
      }
      if (const auto it = byKey.constFind(row.key); it != byKey.constEnd() && sameRow(**it.value(), row)) {
        out.push_back(*it.value());
        continue;
      }
    }
    out.push_back(std::make_shared<const StringItem>(row));
  }
  return out;
}

void TallyHistory::push(TallySnapshot s) {
  undo_.push_back(std::move(s));
  while (static_cast<int>(undo_.size()) > kDepth) undo_.pop_front();
  redo_.clear();
}

TallySnapshot TallyHistory::undo(TallySnapshot current) {
  TallySnapshot out = std::move(undo_.back());
  undo_.pop_back();
  redo_.push_back(std::move(current));
  return out;
}

TallySnapshot TallyHistory::redo(TallySnapshot current) {
  TallySnapshot out = std::move(redo_.back());
  redo_.pop_back();
  undo_.push_back(std::move(current));
  return out;
}

void TallyHistory::clear() {
  undo_.clear();
  redo_.clear();
}

namespace {
qint64 textBytes(const QString& s) { return s.isEmpty() ? 0 : 24 + s.size() * 2; }
qint64 mapBytes(const OrderedMap<QString, QString>& m) {
  qint64 b = 0;
  for (const auto& [k, v] : m) b += 64 + textBytes(k) + textBytes(v);
  return b;
}
}  // namespace

qint64 TallyHistory::approximateBytes() const {
  std::unordered_set<const StringItem*> seen;
  qint64 bytes = 0;
  auto count = [&](const TallySnapshot& s) {
    bytes += static_cast<qint64>(sizeof(TallySnapshot)) +
             static_cast<qint64>(s.rows.capacity() * sizeof(std::shared_ptr<const StringItem>));
    for (const auto& r : s.rows) {
      if (!seen.insert(r.get()).second) continue;
      // The row, its control block and the text it holds (texts shared with the live
      // sheet are counted too: the figure errs on the high side).
      bytes += static_cast<qint64>(sizeof(StringItem)) + 32 + textBytes(r->key) + textBytes(r->name) +
               textBytes(r->serial) + textBytes(r->remarks) + mapBytes(r->custom) + mapBytes(r->formulas) +
               mapBytes(r->overrides);
    }
  };
  for (const auto& s : undo_) count(s);
  for (const auto& s : redo_) count(s);
  return bytes;
}
