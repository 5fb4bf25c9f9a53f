#pragma once

#include "core/widgets/dialogs.h"
#include "core/widgets/number_field.h"
#include "features/kill_sheet/models/kill_sheet_data.h"

#include <QList>
#include <QPair>
#include <QString>
#include <optional>

class QLineEdit;
struct MudPumpConfig;

// A titled list of choices; answers with the chosen key.
class KillChoiceDialog : public DialogBody {
  Q_OBJECT
 public:
  using Result = QString;
  // (key, label) pairs in the order shown; each button is named "choice_" + key.
  KillChoiceDialog(QString title, QList<QPair<QString, QString>> choices);
};

// "Add SCR Reading": the SPM (whole numbers) and the pressure in the user's unit. Add does
// nothing while either is empty (a refused negative figure counts as empty); the answer holds
// the pressure as a stored-unit text.
class AddScrDialog : public DialogBody {
  Q_OBJECT
 public:
  using Result = KillSheetScrReading;
  AddScrDialog();
  QLineEdit* spm() const { return spm_; }
  QLineEdit* pressure() const { return pressure_; }

 private:
  NumberField* spm_;
  NumberField* pressure_;
};

// "Select Pump": the pumps of the library, each with its model and output per stroke.
class SelectPumpDialog : public DialogBody {
  Q_OBJECT
 public:
  using Result = int;  // the position in the list given
  explicit SelectPumpDialog(const QList<MudPumpConfig>& pumps);
};

// A library pump as a sheet pump: its name, the output in bbl per stroke as the shortest
// text that reads back as the same number, SPM and pressure "0", the model as remarks.
KillSheetMudPumpModel killSheetPumpFromLibrary(const MudPumpConfig& pump);
// Output per stroke in bbl: triplex L × L × 0.000243 × S × e, duplex S × 0.000162 × (2L² − R²) × e.
double libraryPumpOutput(const MudPumpConfig& pump);

// A titled message with one button that closes it.
class KillMessageDialog : public DialogBody {
  Q_OBJECT
 public:
  using Result = bool;
  KillMessageDialog(QString title, QString message, QString button);
};
