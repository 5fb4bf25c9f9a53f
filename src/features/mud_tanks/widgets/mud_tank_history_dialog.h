#pragma once

#include "features/mud_tanks/models/mud_tank_system.h"
#include "features/mud_tanks/widgets/tank_dialog_frame.h"

#include <qcoro/qcorotask.h>

#include <QAbstractListModel>
#include <QPointer>
#include <QStyledItemDelegate>

class MudTankController;
class MudTypeProvider;
class QLabel;
class QListView;
class QPushButton;
class QStackedLayout;

// The rows of a system's log, newest first, with the mud type names worked out.
class TankHistoryModel : public QAbstractListModel {
  Q_OBJECT
 public:
  enum Role { EntryRole = Qt::UserRole + 1, MudNameRole, TargetMudNameRole };
  using QAbstractListModel::QAbstractListModel;
  void setEntries(QList<MudTankOperationEntry> entries, QStringList mudNames, QStringList targetMudNames);
  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  const MudTankOperationEntry& entry(int row) const { return entries_[row]; }

 private:
  QList<MudTankOperationEntry> entries_;
  QStringList mudNames_;
  QStringList targetMudNames_;
};

// Draws one log entry: the type's badge, the title with the signed amount, the tanks, the
// mud in each tank after the operation, the note, the time and a delete button.
class TankHistoryDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  bool editorEvent(QEvent* e, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
  bool helpEvent(QHelpEvent* e, QAbstractItemView* view, const QStyleOptionViewItem& option,
                 const QModelIndex& index) override;
  // Where a row's delete button is.
  static QRect deleteRect(const QStyleOptionViewItem& option);

  // The texts of a row.
  struct Lines {
    QString title;
    QString amount;  // "+12.50 bbl", "−12.50 bbl" or empty
    bool adds = false;
    QString tanks;
    QString mud;
    QString targetMud;  // empty when not shown
    QString note;
    QString time;
  };
  static Lines linesOf(const MudTankOperationEntry& e, const QString& mudName, const QString& targetMudName);

 signals:
  void deleteRequested(int row);
};

// The operations log of one system: one row per entry, deleting one entry or clearing the
// whole log (the tanks' volumes stay as they are). It reads the system afresh from the
// controller whenever the controller notifies.
class MudTankHistoryDialog : public TankDialogFrame {
  Q_OBJECT
 public:
  using Result = bool;
  MudTankHistoryDialog(MudTankController& controller, MudTypeProvider& types, QString systemId);

  static QCoro::Task<void> show(QWidget* context, MudTankController& controller, MudTypeProvider& types,
                                QString systemId);

  int heightForWidth(int width) const override;
  // The type's label ("Fill", "Properties Updated").
  static QString typeLabel(TankOpType type);
  // A mud type's name; the id in capitals when no type has it.
  static QString mudTypeName(const MudTypeProvider& types, const QString& id);

 private:
  void _rebuild();
  QCoro::Task<void> _confirmDeleteEntry(MudTankOperationEntry entry);
  QCoro::Task<void> _confirmClearAll();

  QPointer<MudTankController> controller_;
  MudTypeProvider& types_;
  QString systemId_;
  bool found_ = true;
  QLabel* title_ = nullptr;
  QLabel* subtitle_ = nullptr;
  QPushButton* clearAll_ = nullptr;
  QLabel* problem_ = nullptr;
  QWidget* empty_ = nullptr;
  QLabel* missing_ = nullptr;
  QListView* list_ = nullptr;
  TankHistoryModel* model_ = nullptr;
};
