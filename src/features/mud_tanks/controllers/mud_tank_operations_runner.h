#pragma once

#include "features/mud_tanks/models/mud_tank_system.h"
#include "features/mud_tanks/widgets/tank_operation_dialog.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QPointer>

class MudTankController;
class MudTankSettingsProvider;
class QWidget;

// One operation on a tank, from the operation dialog to the stored tanks and the log:
// the dialog states it, the tank (and for a transfer the target) get their new volumes and
// levels through the controller, which levels combine groups, and one entry is logged with
// the figures after the operation.
class MudTankOperationsRunner {
 public:
  // Completes once the operation is stored and logged, or at once when the dialog is
  // dismissed or the operation moves nothing. A failed save is told on screen.
  static QCoro::Task<void> run(QWidget* context, QList<MudTank> tanks, MudTankController& controller, QString systemId,
                               MudTank tank, MudTankSettingsProvider& settings);
  // The part after the dialog. False when a save failed.
  static QCoro::Task<bool> apply(MudTankController& controller, QString systemId, MudTank tank,
                                 TankOperationResult result);
};
