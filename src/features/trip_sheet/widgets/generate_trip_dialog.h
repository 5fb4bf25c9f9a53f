#pragma once

// The last step before a trip is logged: the starting trip-tank level, the alarm
// tolerance, the start and shoe depths, the rows below the shoe and the tank's limits.
// "Generate & Start" writes them into the trip, lays the rows out from the start and
// records the starting level.

#include <qcoro/qcorotask.h>

#include <QString>
#include <memory>
#include <optional>

class QWidget;
class TripController;
struct TripDocument;

// The trip as generated, or nothing when the dialog was cancelled or its controller went.
// Where the crew goes next (the live sheet, or staying) is the caller's to decide.
QCoro::Task<std::optional<std::shared_ptr<const TripDocument>>> showGenerateTripDialog(QWidget* context,
                                                                                       TripController& controller);

// A pre-filled number: 4 decimals, trailing zeros and point removed ("12.5", "100").
QString tubularNumber(double value);
