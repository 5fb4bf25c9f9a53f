#pragma once

// The last step before a trip is logged: the starting trip-tank level, the alarm
// tolerance, the start and shoe depths, the rows below the shoe and the tank's limits.
// "Generate & Start" writes them into the trip, lays the rows out from the start, records
// the starting level and, unless told otherwise, opens the live trip sheet.

#include <qcoro/qcorotask.h>

#include <QString>
#include <optional>

class QWidget;
class TripController;

QCoro::Task<void> showGenerateTripDialog(QWidget* context, TripController& controller, bool openLive = true,
                                         bool replaceScreen = false);

// A pre-filled number: 4 decimals, trailing zeros and point removed ("12.5", "100").
QString tubularNumber(double value);
