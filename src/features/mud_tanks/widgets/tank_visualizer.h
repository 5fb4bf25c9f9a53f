#pragma once

#include "features/mud_tanks/models/mud_tank_system.h"
#include "features/mud_tanks/widgets/mud_tank_scope.h"
#include "features/mud_tanks/widgets/tank_formats.h"

#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QVBoxLayout;
class TankFace;

// The card of one mud tank: its drawing filled to the current volume in the mud's colour,
// with the name and the volume figures over it in outlined white text. The compact form is
// a grid tile; the expanded form adds a switch between the tank alone and its combine group
// and a panel of levels, weights and capacities. It shows what the controller, the display
// settings and the mud types hold, and follows them.
class TankVisualizer : public QWidget {
  Q_OBJECT
 public:
  struct Options {
    bool expanded = false;
    bool framed = false;
    std::optional<bool> groupView;  // none: the group when the tank is combined
    std::function<void()> onTap;
    std::function<void(bool)> onGroupViewChanged;
  };
  // The combine group a card sums over, when it shows group figures.
  struct Group {
    QString id;
    QString name;
    QColor color;
    QList<MudTank> tanks;
  };

  TankVisualizer(MudTank tank, MudTankScope scope, Options options, QWidget* parent = nullptr);

  void setTank(const MudTank& tank);
  void setGroupView(std::optional<bool> groupView);
  const MudTank& tank() const { return tank_; }
  bool showsGroup() const;
  // The group the card sums over, or none (tank alone, or its system not found).
  std::optional<Group> group() const;
  // The figures the card shows (the group's under group figures).
  TankFigures figures() const;
  // The detail rows of the expanded form: label and value texts, in order.
  QList<QPair<QString, QString>> detailRows() const;

  QSize sizeHint() const override;

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  friend class TankFace;
  void _rebuild();
  void _buildExpanded();

  MudTank tank_;
  MudTankScope scope_;
  Options options_;
  TankFace* face_ = nullptr;
  QWidget* toggle_ = nullptr;
  QWidget* details_ = nullptr;
  QVBoxLayout* detailsLayout_ = nullptr;
};
