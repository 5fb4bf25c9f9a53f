#pragma once

#include "core/widgets/dialogs.h"
#include "core/widgets/list_scaffold.h"
#include "features/mud_pumps/models/mud_pump_config.h"

#include <QMetaType>
#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

class MudPumpController;
class QLabel;
class QVBoxLayout;

// What "/mud_pumps/detail" opens: a pump and whether it is new (the assistant pushes a pump it
// worked out, stored only when the user saves it).
struct MudPumpDetailArgs {
  MudPumpConfig pump;
  bool isNew = false;
};
Q_DECLARE_METATYPE(MudPumpDetailArgs)

// "Select Pump Type": answers 0 for a triplex, 1 for a duplex. Object names
// "mud_pump_type_triplex", "mud_pump_type_duplex".
class PumpTypeDialog : public DialogBody {
  Q_OBJECT
 public:
  using Result = int;
  explicit PumpTypeDialog(QWidget* context = nullptr);
};

// "/mud_pumps": the library as cards, the add button and the way to a pump. Rebuilt on each
// notification of the controller; while it loads, only a progress indicator.
class MudPumpListScreen : public ListScaffold {
  Q_OBJECT
 public:
  explicit MudPumpListScreen(MudPumpController* controller, QWidget* parent = nullptr);

  // Pushes the detail screen for the pump under "/mud_pumps/detail".
  static void openDetail(QWidget* from, MudPumpController* controller, const MudPumpConfig& pump, bool isNew);

 private:
  void rebuild();
  QCoro::Task<void> addPump();

  QPointer<MudPumpController> controller_;
};
