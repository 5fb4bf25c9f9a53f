#pragma once

#include "core/runtime/clock.h"
#include "features/mud_tanks/models/mud_tank_system.h"
#include "features/mud_tanks/widgets/mud_tank_scope.h"

#include <QHash>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <qcoro/qcorotask.h>

class GeneralInfoWidget;
class MudTankBoardView;
class MudTankTotalsPanel;
class QLabel;
class QVBoxLayout;
class QScrollArea;
class QStackedLayout;
class QToolButton;
class TankAppBar;
class TankGridCard;

// The tanks of a system as a grid of cards: columns by the width, each cell three wide to
// four high, in the system's order. A long press lifts a card; dropping it on another cell
// moves the tank there.
class TankGrid : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kGap = 12;
  static constexpr int kLongPressMs = 500;
  TankGrid(MudTankScope scope, QString systemId, QWidget* parent = nullptr);

  // Columns for a width: above 1400 five, above 1100 four, above 800 three, else two.
  static int columnsFor(double width);
  void setSystem(const MudTankSystem& system);
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QList<TankGridCard*> cards() const { return cards_; }
  int liftedIndex() const { return lifted_; }

  // The card actions, set by the screen.
  std::function<void(const MudTank&)> onView, onOperations, onEdit, onDelete;
  std::function<void(int from, int to)> onReorder;

 protected:
  void resizeEvent(QResizeEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void _place();
  int _indexAt(const QPoint& gridPos) const;
  QRect _cell(int index, int width) const;
  MudTankScope scope_;
  QString systemId_;
  MudTankSystem system_;
  QList<TankGridCard*> cards_;
  TimerId pressTimer_ = 0;
  int pressed_ = -1;
  int lifted_ = -1;
  QPoint grabOffset_;
};

// The working screen of one tank system: its well header, its totals, its tanks as a grid of
// cards or a board preview, and every action on them. It looks the system up afresh on every
// change; a system that is gone shows "System not found".
class MudTankSystemScreen : public QWidget {
  Q_OBJECT
 public:
  MudTankSystemScreen(MudTankScope scope, QString systemId, QWidget* parent = nullptr);
  ~MudTankSystemScreen() override;

  // The history badge: the count up to 99, "99+" above, empty for none.
  static QString badgeText(int entries);
  const QString& systemId() const { return systemId_; }
  MudTankBoardView* board() const { return board_; }
  TankGrid* grid() const { return grid_; }

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  void _refresh();
  void _build();
  void _buildBar();
  void _buildTop(QWidget* inner, QVBoxLayout* col);
  void _buildGrid(QWidget* inner, QVBoxLayout* col);
  void _buildPreview(QWidget* inner, QVBoxLayout* col);
  QCoro::Task<void> _addTank();
  QCoro::Task<void> _manageActiveTanks();
  QCoro::Task<void> _editSystemName();
  void _showLayoutHelp();
  void _openFullScreen();
  void _syncBoard(const MudTankSystem& system);
  void _followScroll(int value);

  MudTankScope scope_;
  QString systemId_;
  bool built_ = false;
  QStackedLayout* stack_ = nullptr;
  QLabel* missing_ = nullptr;
  QWidget* page_ = nullptr;
  TankAppBar* bar_ = nullptr;
  QToolButton* history_ = nullptr;
  QLabel* badge_ = nullptr;
  QToolButton* display_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  GeneralInfoWidget* header_ = nullptr;
  MudTankTotalsPanel* totalsTop_ = nullptr;
  QWidget* divider_ = nullptr;
  TankGrid* grid_ = nullptr;
  QWidget* emptyGrid_ = nullptr;
  QWidget* preview_ = nullptr;
  QStackedLayout* previewStack_ = nullptr;
  QWidget* previewEmpty_ = nullptr;
  QWidget* boardHost_ = nullptr;
  MudTankBoardView* board_ = nullptr;
  MudTankTotalsPanel* totalsBoard_ = nullptr;
  int lastScroll_ = 0;
  int barOffset_ = 0;  // how far the floating bar has slid up, 0 .. its height
};
