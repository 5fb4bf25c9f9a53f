#pragma once

#include "features/mud_tanks/models/mud_tank_system.h"

#include <QColor>
#include <QPainterPath>
#include <QRectF>

class QPainter;

// The drawing behind a tank's figures: its outline by shape, filled from the bottom in the
// mud's colour to the fill fraction, the part below the dead volume shaded. A pit takes the
// whole area; a silo is a light grey body clipped to its outline. The fill is a straight
// share of the area's height.
namespace tankdrawing {

// The silo outlines for an area of w x h, in the area's own pixels.
QPainterPath verticalSiloOutline(double w, double h);
QPainterPath horizontalSiloOutline(double w, double h);

// Paints the drawing into `area`. An empty area (or one with no finite size) draws nothing.
void paint(QPainter& p, const QRectF& area, const MudTank& tank, double fill, const QColor& mud);

}  // namespace tankdrawing
