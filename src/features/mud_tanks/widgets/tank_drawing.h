#pragma once

#include "features/mud_tanks/models/mud_tank_system.h"

#include <QColor>
#include <QPainterPath>
#include <QRectF>

class QPainter;

// The drawing behind a tank's figures: its outline by shape, filled from the bottom in the
// mud's colour up to the level the tank's geometry gives for its volume, the part below
// the dead volume shaded. A pit takes the whole area; a silo is a light grey body clipped
// to its outline.
namespace tankdrawing {

// The silo outlines for an area of w x h, in the area's own pixels.
QPainterPath verticalSiloOutline(double w, double h);
QPainterPath horizontalSiloOutline(double w, double h);

// The share of its full level (0..1) at which the mud stands when it fills `share` of the
// tank's capacity: the level its geometry gives for that volume, so a lying cylinder,
// widest at the middle, stands at a quarter of its diameter with a fifth of its volume.
// A lying silo without a diameter or a length to solve reads the volume's share; a tank
// without a capacity reads 0.
double levelShare(const MudTank& tank, double share);

// Where the level runs in a drawing h pixels high, as rows from its top: from the empty
// level (the bottom) to the full level, over the whole height of a pit, the straight wall
// of an upright silo, and the bottom and top lines of a lying one.
struct LevelSpan {
  double empty = 0;
  double full = 0;
  // The row of a level share; a full tank fills to the top of the area (the dome too).
  double rowOf(double levelShare) const;
};
LevelSpan levelSpan(TankShape shape, double h);

// Paints the drawing into `area`; `fill` is the share of the capacity the mud takes (the
// card's fill). An empty area (or one with no finite size) draws nothing.
void paint(QPainter& p, const QRectF& area, const MudTank& tank, double fill, const QColor& mud);

}  // namespace tankdrawing
