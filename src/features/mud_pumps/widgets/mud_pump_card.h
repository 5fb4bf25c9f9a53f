#pragma once

#include "features/mud_pumps/models/mud_pump_config.h"

#include <QColor>
#include <QFrame>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class AppLocalizations;

// The pump type's mark: a 3 × 3 grid for a triplex, 4 × 4 for a duplex, in the type colour
// on a 10 % tint of it.
class PumpTypeGlyph : public QWidget {
  Q_OBJECT
 public:
  PumpTypeGlyph(MudPumpType type, int size, QWidget* parent = nullptr);
  QSize sizeHint() const override { return QSize(size_, size_); }

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  MudPumpType type_;
  int size_;
};

// The blue accent for a triplex, the orange one for a duplex.
QColor pumpTypeColor(MudPumpType type);
QString pumpTypeName(const AppLocalizations& l, MudPumpType type);

// One cell value of the pump data box: "-" for none or 0, else the shortest number (no
// trailing ".0"), in the user's unit of the stored unit `symbol` ("in" or "psi").
QString pumpCellText(std::optional<double> value, const QString& symbol);

// One pump of the library: type mark, name, maker and model, the output per stroke in the
// user's unit, the efficiency, the pump data box and the remarks. A tap opens the pump.
// Object name "mud_pump_card_" + id.
class MudPumpCard : public QFrame {
  Q_OBJECT
 public:
  MudPumpCard(MudPumpConfig pump, std::function<void()> onTap, QWidget* parent = nullptr);
  const MudPumpConfig& pump() const { return pump_; }

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void build(const AppLocalizations& l);
  MudPumpConfig pump_;
  std::function<void()> onTap_;
};
