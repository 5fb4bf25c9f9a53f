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

  InventoryController& controller() const { return *controller_; }
  std::shared_ptr<InventoryWorkspace> workspace() const { return ws_; }
  bool loading() const { return loading_; }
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

  InventoryController* controller_ = nullptr;
  std::shared_ptr<InventoryWorkspace> ws_;
  bool started_ = false;
  bool loading_ = true;
  QStackedLayout* stack_ = nullptr;
  QLabel* details_ = nullptr;
  QLabel* totalAll_ = nullptr;
  QLabel* totalLocation_ = nullptr;
  QHBoxLayout* chips_ = nullptr;
  QLineEdit* search_ = nullptr;
  QToolButton* undo_ = nullptr;
  QToolButton* redo_ = nullptr;
  QToolButton* history_ = nullptr;
  QLabel* badge_ = nullptr;
  QVBoxLayout* list_ = nullptr;
  QLabel* _empty = nullptr;
  QScrollArea* scroll_ = nullptr;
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
  std::function<void()> onEdit_;
};

class InventoryHistoryScreen : public QWidget {
  Q_OBJECT
 public:
  explicit InventoryHistoryScreen(InventoryController* controller, QWidget* parent = nullptr);

 private:
  void _build();
  QPointer<InventoryController> _c;
  QVBoxLayout* cards_ = nullptr;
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
