#pragma once

// The live trip sheet's cards: the trip-tank row of its header, and the banners under the
// header. A banner is made only when it has something to say: make() gives null otherwise.

#include <QFrame>
#include <QWidget>
#include <functional>

class AppLocalizations;
class LiveTripSheetScreen;
class QColor;
class TripController;

// A full-width band of one colour with the sheet's padding and a column layout.
QFrame* tripBand(const QString& key, const QColor& fill, int padV = 8);

// The active tank's choice with its edit and add buttons, the gauge, the level box and the
// first row's re-zero.
class TripTankRow : public QWidget {
 public:
  TripTankRow(LiveTripSheetScreen& screen, const AppLocalizations& s);
};

// Losses or a gain (swab) beyond the tolerance: the status and the net discrepancy.
class TripAlarmBanner : public QWidget {
 public:
  static TripAlarmBanner* make(TripController& controller, const AppLocalizations& s);
};

// The trip tank is (or the next row makes it) empty or full.
class TripTankStrip : public QWidget {
 public:
  static TripTankStrip* make(TripController& controller, const AppLocalizations& s);
};

// Components without the figures a row needs, each with its "set pipe", and the offer to
// take the string again from the tally it came from.
class TripProblemsBanner : public QWidget {
 public:
  struct Actions {
    std::function<void(int component)> setPipe;
    std::function<void()> updateFromString;
  };
  static TripProblemsBanner* make(TripController& controller, const AppLocalizations& s, Actions actions);
};

// The rows were recalculated from a changed string.
class TripRecalculatedNotice : public QFrame {
 public:
  static TripRecalculatedNotice* make(TripController& controller, const AppLocalizations& s);
};
