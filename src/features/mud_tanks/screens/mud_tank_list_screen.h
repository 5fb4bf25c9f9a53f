#pragma once

#include "features/mud_tanks/models/mud_tank_system.h"
#include "features/mud_tanks/widgets/mud_tank_scope.h"

#include <QWidget>
#include <qcoro/qcorotask.h>

class QLabel;
class QVBoxLayout;
class QStackedLayout;
class AddButton;
class AppLocalizations;

// The entry screen of the tank feature: the user's tank systems, with create, rename and
// delete, each opening the screen of that system. It keeps no state of its own.
class MudTankListScreen : public QWidget {
  Q_OBJECT
 public:
  explicit MudTankListScreen(MudTankScope scope, QWidget* parent = nullptr);

  // "3 Tanks • 412.50 bbls Active": always barrels. When tanks are there but none is
  // marked active, it says so ("2 Tanks • No active tanks") rather than show an active
  // volume of 0 that reads as empty tanks.
  static QString subtitleOf(const MudTankSystem& system, const AppLocalizations& strings);
  // The same in the current catalogue.
  static QString subtitleOf(const MudTankSystem& system);

  // Opens the screen of one system as the page "/mud_tanks/system".
  static void openSystem(QWidget* context, MudTankScope scope, const QString& systemId);

 protected:
  void changeEvent(QEvent* e) override;

 private:
  void _rebuild();
  QCoro::Task<void> _showAddSystemDialog();
  QCoro::Task<void> _renameSystem(QString systemId, QString name);
  QCoro::Task<void> _confirmDelete(QString systemId);

  MudTankScope scope_;
  QStackedLayout* stack_ = nullptr;
  QWidget* loading_ = nullptr;
  QWidget* list_ = nullptr;
  QVBoxLayout* rows_ = nullptr;
  AddButton* add_ = nullptr;
};
