#pragma once

// The page of the pipe inventory ("/tallies/inventory"): the newest saved inventory with
// its two totals, a filter by count field, search, undo and redo, one row per kind of
// pipe, and the history page of unsaved changes and saved log entries.

#include "features/tallies/inventory/inventory.h"

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class InventoryController;
class InventoryWorkspace;
class QLabel;
class QLineEdit;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class QHBoxLayout;
class QStackedLayout;

class InventoryScreen : public QWidget {
  Q_OBJECT
 public:
  explicit InventoryScreen(QWidget* parent = nullptr);
  ~InventoryScreen() override;

  InventoryController& controller() const { return *_controller; }
  std::shared_ptr<InventoryWorkspace> workspace() const { return _ws; }
  bool loading() const { return _loading; }
  void openHistory();

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  QCoro::Task<void> _openLatest();
  QCoro::Task<void> _delete(InventoryItem item);
  QWidget* _makeReady(QWidget* body);
  void _rebuild();
  void _rebuildChips();
  void _rebuildList();

  InventoryController* _controller = nullptr;
  std::shared_ptr<InventoryWorkspace> _ws;
  bool _started = false;
  bool _loading = true;
  QStackedLayout* _stack = nullptr;
  QLabel* _details = nullptr;
  QLabel* _totalAll = nullptr;
  QLabel* _totalLocation = nullptr;
  QHBoxLayout* _chips = nullptr;
  QLineEdit* _search = nullptr;
  QToolButton* _undo = nullptr;
  QToolButton* _redo = nullptr;
  QToolButton* _history = nullptr;
  QLabel* _badge = nullptr;
  QVBoxLayout* _list = nullptr;
  QLabel* _empty = nullptr;
  QScrollArea* _scroll = nullptr;
};

// One kind of pipe in the page's list: badge, name, facts, chips of its counts, the
// mismatch warning, its two totals and a menu (edit, move joints, delete).
class InventoryItemRow : public QWidget {
  Q_OBJECT
 public:
  InventoryItemRow(const InventoryItem& item, const QList<InventoryField>& fields, std::function<void()> onEdit,
                   std::function<void()> onMove, std::function<void()> onDelete, QWidget* parent = nullptr);

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  std::function<void()> _onEdit;
};

class InventoryHistoryScreen : public QWidget {
  Q_OBJECT
 public:
  explicit InventoryHistoryScreen(InventoryController* controller, QWidget* parent = nullptr);

 private:
  void _build();
  QPointer<InventoryController> _c;
  QVBoxLayout* _cards = nullptr;
};

// The tallies home's card of the newest saved inventory (none: the hint only); a tap runs
// `onTap`.
class InventorySummaryCard : public QWidget {
  Q_OBJECT
 public:
  InventorySummaryCard(std::optional<Inventory> inventory, std::function<void()> onTap, QWidget* parent = nullptr);

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  std::function<void()> _onTap;
};
