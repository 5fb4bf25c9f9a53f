#pragma once

#include "features/shared/models/well_records.h"

#include <QFrame>
#include <functional>

// The card of one mud pump: its name, output, SCR at SPM and SCR pressure, its remarks and
// its readings with the active one chosen. Object names "mud_pump_card", with the header's
// "card_title", "card_edit", "card_delete", the boxes "pump_box_output", "pump_box_spm",
// "pump_box_pressure" (each with a "value"), "pump_remarks", "pump_add_scr_reading", the
// rows' "scr_select_<i>", "scr_edit_<i>", "scr_delete_<i>" and the note "pump_no_scr".
class AdvancedKillSheetMudPumpCard : public QFrame {
  Q_OBJECT
 public:
  struct Actions {
    std::function<void()> edit, remove, addReading;
    std::function<void(int)> selectReading, editReading, deleteReading;
  };
  // `leading` (the pump's selection switch) is taken over and shown before the title.
  AdvancedKillSheetMudPumpCard(int position, const AdvancedMudPump& pump, Actions actions, QWidget* leading,
                               QWidget* parent = nullptr);

  // The title: the name, or "Mud Pump " and the position counted from 1 when it is empty.
  static QString title(int position, const AdvancedMudPump& pump);
  // Effective SPM and pressure with no decimals, "-" when not above 0.
  static QString wholeOrDash(double value);
};
