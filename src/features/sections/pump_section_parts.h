#pragma once

#include "core/diagnostics/detached_task.h"
#include "features/sections/pump_card.h"
#include "features/sections/sheet_card_parts.h"

#include <QCheckBox>
#include <QPointer>

#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class AppLocalizations;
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

// The card of pump `p` in a section, with its selection switch: edits run as the section's
// own tasks (`task` names them in the log); the controller's changes run after the click,
// since they build the section, and the card with it, again.
template <class Section, class Controller>
QWidget* pumpCard(Section* section, QPointer<Controller> c, int p, const AdvancedMudPump& pump, bool selected,
                  const QString& task) {
  AdvancedKillSheetMudPumpCard::Actions a;
  a.edit = [section, p, task] { startDetached(section->editPump(p), task); };
  a.remove = [section, c, p] {
    QMetaObject::invokeMethod(
        section,
        [c, p] {
          if (c) c->removeMudPump(p);
        },
        Qt::QueuedConnection);
  };
  a.addReading = [section, p, task] { startDetached(section->addReading(p), task); };
  a.editReading = [section, p, task](int i) { startDetached(section->editReading(p, i), task); };
  a.selectReading = [c, p](int i) {
    if (c) c->selectScrReading(p, i);
  };
  a.deleteReading = [c, p](int i) {
    if (c) c->removeScrReading(p, i);
  };
  QCheckBox* sw = selectionSwitch(p, selected, section, [section, c, p] {
    QMetaObject::invokeMethod(
        section,
        [c, p] {
          if (c) c->togglePumpSelection(p);
        },
        Qt::QueuedConnection);
  });
  return new AdvancedKillSheetMudPumpCard(p, pump, a, sw, section);
}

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
