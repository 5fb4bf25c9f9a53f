#pragma once

#include "core/theme/color_scheme.h"
#include "features/mud_tanks/models/mud_tank_system.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>
#include <optional>

class AppLocalizations;
class QLabel;

// The summary strip of a tank system: total capacity, filled, empty, dead volume and active
// tanks, and a bar of the capacity in dead mud, pumpable mud and empty room. Built from the
// system it is given; nothing is stored.
class MudTankTotalsPanel : public QWidget {
  Q_OBJECT
 public:
  struct Stat {
    QString label;
    QString value;
    std::optional<QString> second;
    QColor color;
  };
  struct Segment {
    QColor color;
    int shares = 0;
  };

  explicit MudTankTotalsPanel(const MudTankSystem& system, QWidget* parent = nullptr);
  void setSystem(const MudTankSystem& system);

  static QList<Stat> statsOf(const MudTankSystem& system, const AppLocalizations& strings, const ColorScheme& cs);
  // The bar's segments from the start of the line; empty when the system has no capacity.
  // A segment whose share rounds below 1 is left out.
  static QList<Segment> segmentsOf(const MudTankSystem& system, const ColorScheme& cs);
  // A weight in barrels as whole hundredths, halves away from zero.
  static int shares(double weightBbl);
  const QList<Segment>& segments() const { return segments_; }

 protected:
  void changeEvent(QEvent* e) override;

 private:
  void _rebuild();
  MudTankSystem system_;
  QList<Segment> segments_;
  QWidget* stats_ = nullptr;
  QWidget* bar_ = nullptr;
  QList<QLabel*> labels_;
};
