#pragma once

#include "features/shared/sections/sheet_card_parts.h"

#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class AppLocalizations;
class QCheckBox;
class QPushButton;
class QVBoxLayout;

// The parts both pump sections (kill sheet and hole volumes) are made of.
namespace pumpparts {

// Removes and deletes every item of the column.
void clear(QVBoxLayout* column);
// The icon, the title "Mud Pump" and the badge "<n> Active" ("pump_active_badge").
QWidget* header(const AppLocalizations& l, int activeCount, QWidget* parent);
// The full-width outlined "Add Mud Pump" button ("pump_add").
QPushButton* addButton(const AppLocalizations& l, QWidget* parent, std::function<void()> onClick);
// The pump's selection switch ("pump_switch_<p>").
QCheckBox* selectionSwitch(int position, bool on, QWidget* parent, std::function<void()> onToggle);

}  // namespace pumpparts

// The chooser of the add flow: "Create New" or "Import from Saved". Buttons
// "pump_choice_new", "pump_choice_saved"; answers true for the import.
class PumpSourceChooser : public SheetDialogFrame {
  Q_OBJECT
 public:
  using Result = bool;
  PumpSourceChooser();
};

QCoro::Task<std::optional<bool>> choosePumpSource(QWidget* context);
