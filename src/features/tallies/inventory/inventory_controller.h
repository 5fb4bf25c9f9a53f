#pragma once

// The open inventory of the inventory page and the only place where it changes. Every
// operation is one commit: the whole document before it goes on the undo history together
// with the changes not yet saved, so that undo brings back both; the changes it makes are
// added to the pending list, which the next save closes as one log entry.

#include "core/runtime/change_notifier.h"
#include "features/tallies/inventory/inventory.h"

#include <QList>
#include <optional>

class InventoryController : public ChangeNotifier {
  Q_OBJECT
 public:
  static constexpr int kMaxUndo = 100;

  // The sums of the whole inventory.
  struct Sums {
    qint64 all = 0;
    KeyedList<qint64> byField;  // every counted id, whether or not it is a field
    double length = 0;
    qint64 location = 0;
  };

  explicit InventoryController(QObject* parent = nullptr);

  const Inventory& inventory() const { return inventory_; }
  const std::optional<QString>& sheetName() const { return sheetName_; }
  bool dirty() const { return _dirty; }
  const QList<InventoryChange>& pending() const { return pending_; }
  bool hasData() const { return inventory_.hasData(); }
  bool canUndo() const { return !undo_.isEmpty(); }
  bool canRedo() const { return !redo_.isEmpty(); }
  const std::optional<QString>& filter() const { return filter_; }
  const QString& query() const { return query_; }

  void load(const Inventory& inventory, const QString& sheetName);
  void startNew(const QList<InventoryField>& fields);
  void markSaved(const QString& sheetName, const Inventory& saved);

  void addItem(const InventoryItem& item);
  void updateItem(const InventoryItem& edited);
  void removeItem(const QString& key);
  void moveJoints(const QString& key, qint64 joints, const QString& fromField, const QString& toField);
  std::optional<QString> addField(const QString& name, CountsIn countsIn);
  void renameField(const QString& fieldId, const QString& name);
  void removeField(const QString& fieldId, const std::optional<QString>& targetId);
  void setCounting(const QString& fieldId, CountsIn countsIn);
  void moveField(const QString& fieldId, int step);
  void setDetails(const QString& title, const QString& location);
  void undo();
  void redo();
  void setQuery(const QString& text);
  void setFilter(const std::optional<QString>& fieldId);

  QList<InventoryItem> shown() const;
  Sums totals() const;
  // A copy of the inventory closed by a new log entry: now, the trimmed note, the pending list.
  Inventory withLogEntry(const QString& note) const;

  // The item without the field: its joints added to the target first (when one is given),
  // then its count and note under the field dropped.
  static InventoryItem withoutField(const InventoryItem& item, const QString& fieldId,
                                    const std::optional<QString>& targetId);

 private:
  struct Step {
    Inventory inventory;
    QList<InventoryChange> pending;
  };
  void _commit(const Inventory& next, const QList<InventoryChange>& changes);
  QString _fieldName(const QString& id) const;

  Inventory inventory_;
  std::optional<QString> sheetName_;
  bool _dirty = false;
  QList<InventoryChange> pending_;
  QList<Step> undo_;
  QList<Step> redo_;
  std::optional<QString> filter_;
  QString query_;
};
