#pragma once

#include "features/kill_sheet/models/advanced_records.h"
#include "features/sections/sheet_card_parts.h"

#include <QFrame>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <optional>
#include <qcoro/qcorotask.h>

class AdvancedSurfaceSheetController;
class QVBoxLayout;
class TextEditingController;

namespace advextras {

// The picker's choices, in order; not translated.
const QStringList& volumeTypes();
// Strokes and minutes of one volume at the active pump: none without output (or rate).
struct Counts {
  std::optional<long long> strokes, minutes;
};
Counts countsAt(double volumeBbl, const AdvancedMudPump* activePump);

}  // namespace advextras

// The body of the "Extra Volumes" card: the add button ("extra_add"), "No extra volumes
// added." ("extra_empty") and one card per volume ("extra_vol_<i>") with its volume
// ("extra_volume"), strokes ("extra_strokes"), minutes ("extra_minutes") and close button
// ("extra_delete").
class AdvancedExtraVolumesSection : public QFrame {
  Q_OBJECT
 public:
  explicit AdvancedExtraVolumesSection(AdvancedSurfaceSheetController* controller, QWidget* parent = nullptr);

  QCoro::Task<void> addExtraVolume();

 private:
  void rebuild(bool force);

  QPointer<AdvancedSurfaceSheetController> controller_;
  QVBoxLayout* column_;
  QList<AdvancedExtraVolume> shownVolumes_;
  QList<AdvancedMudPump> shownPumps_;
  QList<int> shownSelection_;
  bool built_ = false;
};

// "Select Volume Type": one button per type ("volume_type_<type>"); dismissible.
class VolumeTypePicker : public SheetDialogFrame {
  Q_OBJECT
 public:
  using Result = QString;
  VolumeTypePicker();
};

// "Add Extra Volume": "field_name", "field_volume", "field_remarks"; "cancel", "confirm".
// Add does nothing while the name is empty; the texts are kept exactly as typed.
class ExtraVolumeEntryDialog : public SheetDialogFrame {
  Q_OBJECT
 public:
  using Result = AdvancedExtraVolume;
  explicit ExtraVolumeEntryDialog(const QString& name);

 private:
  TextEditingController *name_, *volume_, *remarks_;
};
Q_DECLARE_METATYPE(AdvancedExtraVolume)
