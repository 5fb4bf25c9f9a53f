#pragma once

#include "features/kill_sheet/models/advanced_records.h"

#include <QFrame>
#include <QList>
#include <QPointer>
#include <qcoro/qcorotask.h>

class AdvancedSurfaceSheetController;
class QVBoxLayout;

// The pumps of the advanced kill sheet: add (new or from the saved pumps), edit, delete,
// switch in or out of the active set, and keep each pump's SCR readings. Holds no state:
// rebuilt from the controller whenever its pumps or their selection change. Object names "pump_section",
// "pump_active_badge", "pump_add", "pump_switch_<p>", "pump_none".
class AdvancedPumpSection : public QFrame {
  Q_OBJECT
 public:
  explicit AdvancedPumpSection(AdvancedSurfaceSheetController* controller, QWidget* parent = nullptr);

  // The flows, awaitable for tests and callers alike.
  QCoro::Task<void> addPump();
  QCoro::Task<void> editPump(int position);
  QCoro::Task<void> addReading(int position);
  QCoro::Task<void> editReading(int position, int reading);

 private:
  void rebuild(bool force);

  QPointer<AdvancedSurfaceSheetController> controller_;
  QVBoxLayout* column_;
  bool built_ = false;
  QList<AdvancedMudPump> shownPumps_;
  QList<int> shownSelection_;
};
