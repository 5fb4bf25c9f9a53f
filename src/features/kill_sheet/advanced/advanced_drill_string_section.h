#pragma once

#include "features/kill_sheet/models/advanced_section_models.h"
#include "features/kill_sheet/models/advanced_sheet_state.h"
#include "features/shared/models/well_records.h"

#include <QFrame>
#include <QList>
#include <QPointer>
#include <qcoro/qcorotask.h>

class AdvancedSurfaceSheetController;
class DatasheetController;
class QVBoxLayout;

// The advanced sheet's string items as the hole-volume component records and back.
namespace advstring {

inline StringComponentModel dsToVolModel(const AdvancedDrillStringSection& d) { return advmodels::componentModelOf(d); }
// A dialog's record back into the item; what the record leaves empty stays as it was.
void applyVolToDs(const StringComponentModel& m, AdvancedDrillStringSection& d);
// The deepest open hole or casing shoe (MD, ft); the sheet's own depth inputs take no part.
double wellDepth(const AdvancedSheetState& s);

}  // namespace advstring

// "String Data" with the string-length indicator, add ("string_add"), one card per item
// top of the string first ("ks_str_<i>"), "No string components added yet."
// ("string_empty") and the totals.
class AdvancedDrillStringSectionWidget : public QFrame {
  Q_OBJECT
 public:
  AdvancedDrillStringSectionWidget(AdvancedSurfaceSheetController* controller, DatasheetController* catalogue,
                                   QWidget* parent = nullptr);

  QCoro::Task<void> addComponent();
  QCoro::Task<void> editComponent(int index);

 private:
  void rebuild(bool force);

  QPointer<AdvancedSurfaceSheetController> controller_;
  QPointer<DatasheetController> catalogue_;
  QVBoxLayout* column_;
  QList<AdvancedDrillStringSection> shownString_;
  double shownDepth_ = -1;
  bool built_ = false;
};
