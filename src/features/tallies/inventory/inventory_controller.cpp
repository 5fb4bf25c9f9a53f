/*
 * Edits the open inventory by building a changed copy of it and handing that to one commit step,
 * which snapshots the old state, swaps in the copy and notifies listeners. Undo and redo exchange
 * whole snapshots of the document and its pending changes. Search text, filter and sheet name stay
 * outside that history. For a save, withLogEntry builds the document to store, and markSaved then
 * takes it in and empties the pending list.
 */
#include "features/tallies/inventory/inventory_controller.h"

#include "core/runtime/clock.h"
#include "core/utils/json.h"

InventoryController::InventoryController(QObject* parent) : ChangeNotifier(parent) {}

// Both histories and the pending list belong to the document being replaced, so they go with it.
// The search text is kept.
void InventoryController::load(const Inventory& inventory, const QString& sheetName) {
  inventory_ = inventory;
  sheetName_ = sheetName;
  _dirty = false;
  pending_.clear();
  undo_.clear();
  redo_.clear();
  // The filter survives only if the new document has a field with the same id; it must be checked
  // after inventory_ is replaced.
  if (filter_ && !inventory_.field(*filter_)) filter_.reset();
  notifyChanged();
}

void InventoryController::startNew(const QList<InventoryField>& fields) {
  inventory_ = Inventory{};
  inventory_.fields = fields;
  sheetName_.reset();
  _dirty = false;
  pending_.clear();
  undo_.clear();
  redo_.clear();
  filter_.reset();
  notifyChanged();
}

// Undo and redo are kept across a save. Undoing past it returns to a document without the new log
// entry, together with the changes that were pending then.
void InventoryController::markSaved(const QString& sheetName, const Inventory& saved) {
  inventory_ = saved;
  sheetName_ = sheetName;
  _dirty = false;
  pending_.clear();
  notifyChanged();
}

void InventoryController::_commit(const Inventory& next, const QList<InventoryChange>& changes) {
  // The snapshot must be taken before inventory_ and pending_ change. With 100 steps held, the
  // next commit drops the oldest.
  undo_.append(Step{inventory_, pending_});
  while (undo_.size() > kMaxUndo) undo_.removeFirst();
  // Redo steps lead on from a state that this commit has just left, so they no longer apply.
  redo_.clear();
  inventory_ = next;
  pending_.append(changes);
  _dirty = true;
  notifyChanged();
}

QString InventoryController::_fieldName(const QString& id) const {
  const InventoryField* f = inventory_.field(id);
  return f ? f->name : QString();
}

void InventoryController::addItem(const InventoryItem& item) {
  QList<InventoryItem> items = inventory_.items;
  items.append(item);
  InventoryChange c{InventoryAction::added, item.label(), item.totals(inventory_.fields).all, std::nullopt, {}, {}};
  _commit(inventory_.copyWith({.items = items}), {c});
}

// Finds the item by key and does nothing when the key is unknown. One call can log several
// changes, all undone as one step.
void InventoryController::updateItem(const InventoryItem& edited) {
  QList<InventoryItem> items = inventory_.items;
  qsizetype at = -1;
  for (qsizetype i = 0; i < items.size(); ++i)
    if (items[i].key == edited.key) {
      at = i;
      break;
    }
  if (at < 0) return;
  const InventoryItem old = items[at];
  // Items with the same stored form count as unchanged, so no undo step is made.
  if (old.toJson() == edited.toJson()) return;
  const QString subject = edited.label();
  QList<InventoryChange> changes;
  // An absent override differs from any number, so clearing is logged too: from 120 to none gives
  // no joints and 120 as before.
  if (old.totalAll != edited.totalAll)
    changes.append({InventoryAction::total, subject, edited.totalAll, old.totalAll, {}, QStringLiteral("#all")});
  if (old.onLocation != edited.onLocation)
    changes.append(
        {InventoryAction::total, subject, edited.onLocation, old.onLocation, {}, QStringLiteral("#location")});
  for (const InventoryField& f : inventory_.fields) {
    const qint64 was = old.quantity(f.id), now = edited.quantity(f.id);
    if (was != now) changes.append({InventoryAction::quantity, subject, now, was, {}, f.name});
  }
  // The parts compared above are copied from the edited item, so a difference that remains lies
  // elsewhere, such as in the grade or a note. Changing a count and a remark logs both a quantity
  // and an edited entry; changing a field's count alone logs only the quantity.
  InventoryItem compared = old;
  compared.totalAll = edited.totalAll;
  compared.onLocation = edited.onLocation;
  compared.quantities = edited.quantities;
  if (compared.toJson() != edited.toJson())
    changes.append({InventoryAction::edited, subject, std::nullopt, std::nullopt, {}, {}});
  items[at] = edited;
  _commit(inventory_.copyWith({.items = items}), changes);
}

void InventoryController::removeItem(const QString& key) {
  const InventoryItem* found = nullptr;
  for (const InventoryItem& i : inventory_.items)
    if (i.key == key) {
      found = &i;
      break;
    }
  if (!found) return;
  const InventoryChange c{
      InventoryAction::removed, found->label(), found->totals(inventory_.fields).all, std::nullopt, {}, {}};
  QList<InventoryItem> items = inventory_.items;
  items.removeIf([&](const InventoryItem& i) { return i.key == key; });
  _commit(inventory_.copyWith({.items = items}), {c});
}

void InventoryController::moveJoints(const QString& key, qint64 joints, const QString& fromField,
                                     const QString& toField) {
  // Equal fields must be refused: with 6 held and 2 moved, the two writes below would set 4 and
  // then 8, creating joints.
  if (joints < 1 || fromField == toField) return;
  QList<InventoryItem> items = inventory_.items;
  for (InventoryItem& item : items) {
    if (item.key != key) continue;
    const qint64 held = item.quantity(fromField);
    // A move is capped at what the field holds: asking for 10 of 6 moves 6, and that number is
    // logged.
    const qint64 moved = std::min(joints, held);
    if (moved <= 0) return;
    const qint64 target = item.quantity(toField);
    item = item.withQuantity(fromField, held - moved).withQuantity(toField, target + moved);
    const InventoryChange c{InventoryAction::moved, item.label(),          moved,
                            std::nullopt,           _fieldName(fromField), _fieldName(toField)};
    _commit(inventory_.copyWith({.items = items}), {c});
    return;
  }
}

// Returns the new field's id, or none when the name is blank.
std::optional<QString> InventoryController::addField(const QString& name, CountsIn countsIn) {
  const QString n = name.trimmed();
  if (n.isEmpty()) return std::nullopt;
  const InventoryField f = InventoryField::make(n, countsIn);
  QList<InventoryField> fields = inventory_.fields;
  fields.append(f);
  _commit(inventory_.copyWith({.fields = fields}), {{InventoryAction::fieldAdded, {}, {}, {}, {}, n}});
  return f.id;
}

// The id stays the same, so counts, notes and the filter remain attached to the field.
void InventoryController::renameField(const QString& fieldId, const QString& name) {
  const QString n = name.trimmed();
  const InventoryField* f = inventory_.field(fieldId);
  if (!f || n.isEmpty() || n == f->name) return;
  const QString old = f->name;
  QList<InventoryField> fields = inventory_.fields;
  for (InventoryField& x : fields)
    if (x.id == fieldId) x.name = n;
  _commit(inventory_.copyWith({.fields = fields}), {{InventoryAction::fieldRenamed, {}, {}, {}, old, n}});
}

InventoryItem InventoryController::withoutField(const InventoryItem& item, const QString& fieldId,
                                                const std::optional<QString>& targetId) {
  InventoryItem out = item;
  const qint64 held = item.quantity(fieldId);
  // Only a positive count is carried over: 7 held and 5 in the target give 12. The field's note is
  // dropped, not moved.
  if (targetId && held > 0) out = out.withQuantity(*targetId, out.quantity(*targetId) + held);
  out.quantities.remove(fieldId);
  out.notes.remove(fieldId);
  return out;
}

void InventoryController::removeField(const QString& fieldId, const std::optional<QString>& targetId) {
  const InventoryField* f = inventory_.field(fieldId);
  // A target equal to the field is refused, because the joints would be added to it and then
  // dropped with it.
  if (!f || (targetId && *targetId == fieldId)) return;
  const QString removedName = f->name;
  const QString targetName = targetId ? _fieldName(*targetId) : QString();
  QList<InventoryField> fields = inventory_.fields;
  fields.removeIf([&](const InventoryField& x) { return x.id == fieldId; });
  QList<InventoryItem> items;
  items.reserve(inventory_.items.size());
  for (const InventoryItem& i : inventory_.items) items.append(withoutField(i, fieldId, targetId));
  const bool clearFilter = filter_ && *filter_ == fieldId;
  // Cleared before the commit, whose notification would otherwise reach listeners while the filter
  // still names the removed field. Undo does not bring the filter back.
  if (clearFilter) filter_.reset();
  _commit(inventory_.copyWith({.fields = fields, .items = items}),
          {{InventoryAction::fieldRemoved, {}, {}, {}, removedName, targetName}});
}

// Totals are worked out from the fields at each call, so this shifts the sums of existing items
// that have no override.
void InventoryController::setCounting(const QString& fieldId, CountsIn countsIn) {
  const InventoryField* f = inventory_.field(fieldId);
  if (!f || f->countsIn == countsIn) return;
  const InventoryChange c{InventoryAction::fieldCounting, f->name, {}, {}, countsInName(f->countsIn),
                          countsInName(countsIn)};
  QList<InventoryField> fields = inventory_.fields;
  for (InventoryField& x : fields)
    if (x.id == fieldId) x.countsIn = countsIn;
  _commit(inventory_.copyWith({.fields = fields}), {c});
}

void InventoryController::moveField(const QString& fieldId, int step) {
  QList<InventoryField> fields = inventory_.fields;
  qsizetype at = -1;
  for (qsizetype i = 0; i < fields.size(); ++i)
    if (fields[i].id == fieldId) at = i;
  if (at < 0) return;
  const qsizetype to = at + step;
  // A step past either end is ignored, not clamped: in a list of four, index 3 plus 1 is 4, so
  // nothing moves.
  if (to < 0 || to >= fields.size() || to == at) return;
  fields.move(at, to);
  // The empty change list makes the new order undoable and the document dirty, but adds nothing to
  // the log.
  _commit(inventory_.copyWith({.fields = fields}), {});
}

void InventoryController::setDetails(const QString& title, const QString& location) {
  _commit(inventory_.copyWith({.title = title, .location = location}), {});
}

void InventoryController::undo() {
  if (undo_.isEmpty()) return;
  // The current state is kept with its pending list, so that redo can restore both.
  redo_.append(Step{inventory_, pending_});
  const Step s = undo_.takeLast();
  inventory_ = s.inventory;
  pending_ = s.pending;
  _dirty = true;
  notifyChanged();
}

void InventoryController::redo() {
  if (redo_.isEmpty()) return;
  // No trimming is needed: undo and redo only pass steps between the two lists, so together they
  // never exceed the cap set by the commit.
  undo_.append(Step{inventory_, pending_});
  const Step s = redo_.takeLast();
  inventory_ = s.inventory;
  pending_ = s.pending;
  _dirty = true;
  notifyChanged();
}

// Search and filter only affect the view, so they notify without marking the document dirty or
// adding an undo step.
void InventoryController::setQuery(const QString& text) {
  if (text == query_) return;
  query_ = text;
  notifyChanged();
}

void InventoryController::setFilter(const std::optional<QString>& fieldId) {
  if (fieldId == filter_) return;
  filter_ = fieldId;
  notifyChanged();
}

QList<InventoryItem> InventoryController::shown() const {
  const QString q = query_.trimmed().toLower();
  QList<InventoryItem> out;
  for (const InventoryItem& i : inventory_.items) {
    // Under a filter, an item needs at least one joint in that field.
    if (filter_ && i.quantity(*filter_) < 1) continue;
    if (!q.isEmpty()) {
      bool hit = false;
      for (const QString& t : {i.label(), i.grade, i.connection, i.place, i.remarks, i.range})
        if (t.toLower().contains(q)) hit = true;
      // Notes of every field are searched, even when a filter is set.
      for (const auto& n : i.notes.entries)
        if (n.second.toLower().contains(q)) hit = true;
      if (!hit) continue;
    }
    out.append(i);
  }
  return out;
}

// Covers all items, whatever the filter or search. Overrides enter the overall and location sums
// but not the sums by field: counts of 30 and 20 with an override of 60 add 60 overall, yet 30 and
// 20 by field.
InventoryController::Sums InventoryController::totals() const {
  Sums s;
  for (const InventoryItem& i : inventory_.items) {
    const JointTotals t = i.totals(inventory_.fields);
    s.all += t.all;
    s.location += t.location;
    // The length is added once per item, not multiplied by its joints; an absent one adds 0.
    s.length += i.length.value_or(0);
    for (const auto& [id, n] : i.quantities.entries) {
      const qint64* had = s.byField.find(id);
      s.byField.set(id, (had ? *had : 0) + n);
    }
  }
  return s;
}

// Leaves the controller unchanged, so the pending changes remain until markSaved is called.
Inventory InventoryController::withLogEntry(const QString& note) const {
  InventoryLogEntry e{Clock::instance().now().toLocalTime(), note.trimmed(), pending_};
  QList<InventoryLogEntry> log = inventory_.log;
  log.append(e);
  return inventory_.copyWith({.log = log});
}
