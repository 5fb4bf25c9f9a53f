#pragma once

#include "features/mud_tanks/models/mud_tank_system.h"
#include "features/mud_tanks/widgets/tank_dialog_frame.h"

#include <qcoro/qcorotask.h>

#include <QHash>
#include <QStringList>
#include <optional>

class QCheckBox;
class QFrame;
class QLabel;

// Which tanks of a system are active (count in its totals), chosen in one go. It edits a
// working set only and answers the active ids; tanks of one combine group go on and off
// together.
class ActiveTanksDialog : public TankDialogFrame {
  Q_OBJECT
 public:
  using Result = QStringList;
  explicit ActiveTanksDialog(QList<MudTank> tanks);

  static QCoro::Task<std::optional<QStringList>> show(QWidget* context, QList<MudTank> tanks);
  const QStringList& activeIds() const { return active_; }

 private:
  void _toggle(const QString& tankId);
  void _selectAll();
  void _unselectAll();
  void _refresh();

  QList<MudTank> tanks_;
  QStringList active_;  // in list order
  QLabel* count_ = nullptr;
  struct Line {
    QCheckBox* box;
    QLabel* name;
    QFrame* bar;
  };
  QHash<QString, Line> lines_;
};
