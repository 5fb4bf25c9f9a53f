/*
 * Fills shapes through the caller's QPainter, cutting blended rectangles and antialiased paths
 * into horizontal strips. The outline goes through the rectangle fill, so it rounds the same way.
 * The antialiasing hint and the clip are put back afterwards.
 */
#include "features/kill_sheet/painters/paint_blocks.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

void paintblocks::fillUpright(QPainter& p, const QRectF& r, const QBrush& brush) {
  const QRectF n = r.normalized();
  // Each edge is rounded by itself, so 10.4 to 12.6 fills columns 10 to 12, and neighbours sharing
  // an edge meet without gap or overlap.
  const long left = std::lround(n.left()), top = std::lround(n.top());
  const long right = std::lround(n.right()), bottom = std::lround(n.bottom());
  if (right <= left || bottom <= top) return;
  const bool aa = p.testRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::Antialiasing, false);
  const bool blended = brush.style() != Qt::SolidPattern || brush.color().alpha() < 255;
  const long band = blended ? 64 : bottom - top;
  for (long y = top; y < bottom; y += band)
    p.fillRect(QRect(int(left), int(y), int(right - left), int(std::min(band, bottom - y))), brush);
  p.setRenderHint(QPainter::Antialiasing, aa);
}

void paintblocks::outlineUpright(QPainter& p, const QRectF& r, const QColor& colour) {
  // A stroke down a tall shape would be blended as one block of spans.
  const QRectF n = r.normalized();
  fillUpright(p, QRectF(n.left() - 0.5, n.top() - 0.5, n.width() + 1, 1), colour);
  fillUpright(p, QRectF(n.left() - 0.5, n.bottom() - 0.5, n.width() + 1, 1), colour);
  // The sides begin and end where the top and bottom strips stop, so a see-through colour is not
  // laid twice at the corners.
  fillUpright(p, QRectF(n.left() - 0.5, n.top() + 0.5, 1, n.height() - 1), colour);
  fillUpright(p, QRectF(n.right() - 0.5, n.top() + 0.5, 1, n.height() - 1), colour);
}

void paintblocks::fillPathInBands(QPainter& p, const QPainterPath& path, const QBrush& brush) {
  const QRectF box = path.boundingRect();
  // Band edges are sure to fall on whole pixels only without a transform; scaled, they could show
  // as seams.
  if (!p.transform().isIdentity() || !std::isfinite(box.top()) || !std::isfinite(box.bottom()) || box.height() > 4096) {
    p.fillPath(path, brush);
    return;
  }
  const int top = int(std::floor(box.top())), bottom = int(std::ceil(box.bottom()));
  const int left = int(std::floor(box.left())) - 1, width = int(std::ceil(box.right())) - left + 1;
  for (int y = top; y < bottom; y += 16) {
    // Restoring drops this band's clip; if it stayed, its intersection with the next band would be
    // empty.
    p.save();
    p.setClipRect(QRect(left, y, width, std::min(16, bottom - y)), Qt::IntersectClip);
    p.fillPath(path, brush);
    p.restore();
  }
}
