#pragma once

#include "features/shared/models/well_records.h"
#include "features/volumes/models/volume_models.h"

#include <QFrame>
#include <QPointer>
#include <QSet>
#include <qcoro/qcorotask.h>

class VolumeController;
class QVBoxLayout;

// The mud pumps of the hole-volume sheet, shown and edited with the kill sheet's pump card
// and dialogs; each pump is converted on the way in and out. Holds no state: rebuilt from
// the controller when its pumps or their selection change (and on a change of language).
// Object names as the kill sheet's pump section, and "pump_empty_note" without pumps.
class VolumePumpSection : public QFrame {
  Q_OBJECT
 public:
  explicit VolumePumpSection(VolumeController* controller, QWidget* parent = nullptr);

  static AdvancedMudPump toAdvanced(const MudPumpModel& p);
  static MudPumpModel fromAdvanced(const AdvancedMudPump& p);
  // The stored pump with all seven fields replaced by the dialog's.
  static MudPumpModel replaced(const MudPumpModel& stored, const AdvancedMudPump& p);

  QCoro::Task<void> addPump();
  QCoro::Task<void> editPump(int position);
  QCoro::Task<void> addReading(int position);
  QCoro::Task<void> editReading(int position, int reading);

 private:
  void rebuild();
  QPointer<VolumeController> controller_;
  QVBoxLayout* column_;
  // What the cards show, so that an edit elsewhere on the sheet leaves them be.
  QList<MudPumpModel> shownPumps_;
  QSet<int> shownActive_;
};
