#pragma once

#include "features/mud_tanks/widgets/tank_dialog_frame.h"

#include <qcoro/qcorotask.h>

#include <QHash>

class MudTankSettingsProvider;
class QAbstractButton;
class QCheckBox;
class QRadioButton;

// The display settings of the tank screens: level format, the app's units row with the
// psi-per-1,000-ft switch, the dimension entry unit, grid or board, and the figures of the
// tank cards. Every change is made at once through the provider and shows at once.
class MudTankSettingsDialog : public TankDialogFrame {
  Q_OBJECT
 public:
  using Result = bool;
  explicit MudTankSettingsDialog(MudTankSettingsProvider& settings);
  static QCoro::Task<void> show(QWidget* context, MudTankSettingsProvider& settings);

 private:
  void _sync();
  MudTankSettingsProvider& settings_;
  QHash<QString, QAbstractButton*> buttons_;
  QCheckBox* psi_ = nullptr;
};
