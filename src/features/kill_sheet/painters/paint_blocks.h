#pragma once

// Fills the well drawings share. On canvases of millions of pixels the raster engine's
// quick path matters: upright blocks go on whole pixels without antialiasing, and what is
// blended is blended in bands so that tall shapes are not handed to worker threads whose
// start costs more than the fill.

#include <QBrush>
#include <QRectF>

class QColor;
class QPainter;
class QPainterPath;

namespace paintblocks {

// An upright rectangle on whole pixels, without antialiasing; a gradient or see-through
// brush in bands of 64 rows.
void fillUpright(QPainter& p, const QRectF& r, const QBrush& fill);
// An upright outline of about one pixel, as four thin fills.
void outlineUpright(QPainter& p, const QRectF& r, const QColor& colour);
// An antialiased shape clipped to bands of 16 rows, pixel for pixel as one fill.
void fillPathInBands(QPainter& p, const QPainterPath& path, const QBrush& brush);

}  // namespace paintblocks
