#pragma once

#include "features/mud_tanks/models/mud_tank_system.h"
#include "features/mud_tanks/widgets/mud_tank_scope.h"

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

class MudPropertiesQuickEdit;
class QLabel;
class QStackedLayout;
class TankAppBar;
class TankVisualizer;

// The four actions on one tank of a system: view it in full, run an operation, edit it
// (with a note of what changed in the operations log) and delete it.
namespace tankactions {

// "Name: Pit 1 → Pit 2 • MW: 10.50 → 11.00 ppg", or "Tank configuration saved".
QString describeTankChanges(const MudTank& before, const MudTank& after);

void viewFullTank(QWidget* context, MudTankScope scope, QString systemId, MudTank tank);
QCoro::Task<void> showOperations(QWidget* context, MudTankScope scope, QString systemId, MudTank tank,
                                 QList<MudTank> tanks);
QCoro::Task<void> editTank(QWidget* context, MudTankScope scope, QString systemId, MudTank tank);
QCoro::Task<void> confirmDeleteTank(QWidget* context, MudTankScope scope, QString systemId, MudTank tank);

// Adds a tank to the system: the crew picks its shape, then fills in the tank.
QCoro::Task<void> addTank(QWidget* context, MudTankScope scope, QString systemId);
// The crew ticks which of the system's tanks are active; each tank whose state changed is
// updated as it stands at that moment.
QCoro::Task<void> chooseActiveTanks(QWidget* context, MudTankScope scope, QString systemId);

}  // namespace tankactions

// One tank in full: its expanded card, a quick editor of its mud weight and viscosity, and
// the actions as large buttons. It follows the controller; when its tank is removed it
// says so and closes itself.
class FullTankScreen : public QWidget {
  Q_OBJECT
 public:
  FullTankScreen(MudTankScope scope, QString systemId, QString tankId, QWidget* parent = nullptr);
  bool groupView() const { return groupView_; }

 private:
  void _refresh();
  MudTankScope scope_;
  QString systemId_;
  QString tankId_;
  bool groupView_ = false;
  bool closing_ = false;
  TankAppBar* bar_ = nullptr;
  QStackedLayout* stack_ = nullptr;
  QLabel* missing_ = nullptr;
  QWidget* page_ = nullptr;
  TankVisualizer* card_ = nullptr;
  MudPropertiesQuickEdit* quick_ = nullptr;
  QWidget* uncombine_ = nullptr;
};
