// The hole and what lines it: cement behind the casings, the mud-filled open hole, the
// casings and liners with their shoes and hangers, the wellhead, and the break marks where
// the banded depth scale compresses a long, uneventful interval.

#include "core/theme/color_scheme.h"
#include "features/shared/painters/schematic_layers.h"

#include <QLinearGradient>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace schematic_layers {

namespace {

QPen pen(const QColor& c, double width) {
  QPen p(c, width);
  p.setCapStyle(Qt::FlatCap);
  p.setJoinStyle(Qt::MiterJoin);
  return p;
}

// Widest first, so inner casings are drawn over outer ones.
std::vector<const CasingGeom*> byOd(const WellGeometry& g) {
  std::vector<const CasingGeom*> out;
  out.reserve(g.casings.size());
  for (const CasingGeom& c : g.casings) out.push_back(&c);
  std::stable_sort(out.begin(), out.end(), [](const CasingGeom* a, const CasingGeom* b) { return a->od > b->od; });
  return out;
}

// The narrowest wider casing that overlaps C in depth; of equal ODs the last searched.
const CasingGeom* parentOf(const CasingGeom& c, const std::vector<const CasingGeom*>& casings) {
  const CasingGeom* parent = nullptr;
  for (const CasingGeom* p : casings) {
    if (p == &c || !(p->od > c.od && p->shoe > c.top && p->top < c.shoe)) continue;
    if (!parent || p->od <= parent->od) parent = p;
  }
  return parent;
}

double boreHalf(const PaintCtx& c, const CasingGeom& casing) {
  const double outer = c.w(casing.od) / 2;
  const double inner = casing.id ? c.w(*casing.id) / 2 : c.w(0.9 * casing.od) / 2;
  return std::max(0.0, std::min(inner, outer - (c.style.realistic ? 3 : 2.2)));
}

void cementBand(const PaintCtx& c, double topDepth, double bottomDepth, double outerDiameter, double innerDiameter,
                std::optional<double> outerHalf = std::nullopt) {
  const double yA = c.y(topDepth), yB = c.y(bottomDepth);
  const double d = outerHalf ? *outerHalf : c.w(outerDiameter) / 2;
  const double w = c.w(innerDiameter) / 2;
  if (yB - yA < 0.5 || d <= w) return;
  const double cx = c.cx();
  for (const QRectF& r :
       {QRectF(QPointF(cx - d, yA), QPointF(cx - w, yB)), QRectF(QPointF(cx + w, yA), QPointF(cx + d, yB))}) {
    c.p.fillRect(r, c.style.cement);
    if (c.style.cementHatch) hatch(c.p, r, *c.style.cementHatch);
    else stipple(c.p, r, argb(0x33000000), 5, 5);
  }
  if (c.style.outlined) {
    c.p.setPen(pen(c.style.fineStroke, 0.8));
    c.p.drawLine(QPointF(cx - d, yA), QPointF(cx - d, yB));
    c.p.drawLine(QPointF(cx + d, yA), QPointF(cx + d, yB));
  }
}

QBrush mudPaint(const PaintCtx& c, const QRectF& r) {
  if (!c.style.realistic) return c.style.mud;
  QLinearGradient g(r.left(), 0, r.right(), 0);
  g.setColorAt(0, argb(0xFF6D4C41));
  g.setColorAt(0.15, argb(0xFF8D6E63));
  g.setColorAt(0.5, argb(0xFFA1887F));
  g.setColorAt(0.85, argb(0xFF8D6E63));
  g.setColorAt(1, argb(0xFF6D4C41));
  return g;
}

QBrush steelPaint(const PaintCtx& c, const QRectF& r, bool leftWall) {
  std::vector<QColor> colours;
  if (c.style.realistic) colours = {argb(0xFF212121), argb(0xFF9E9E9E), argb(0xFFEEEEEE), argb(0xFF757575)};
  else if (c.style.shaded) colours = {c.style.steelEdge, c.style.casing, c.style.steelLight, c.style.casing};
  else return c.style.casing;
  if (!leftWall) std::reverse(colours.begin(), colours.end());
  QLinearGradient g(r.left(), 0, r.right(), 0);
  for (std::size_t i = 0; i < colours.size(); ++i)
    g.setColorAt(static_cast<double>(i) / (colours.size() - 1), colours[i]);
  return g;
}

void shoe(const PaintCtx& c, double shoeY, double outer, double half) {
  const double d = std::clamp(1.6 * (outer - half), 5.0, 9.0);
  const double cx = c.cx();
  QPainterPath wedges;
  for (double s : {-1.0, 1.0}) {
    wedges.moveTo(cx + s * outer, shoeY);
    wedges.lineTo(cx + s * (outer + 0.9 * d), shoeY);
    wedges.lineTo(cx + s * outer, shoeY - 1.3 * d);
    wedges.closeSubpath();
  }
  c.p.fillPath(wedges, c.style.shoeInk);
}

void linerHanger(const PaintCtx& c, double topY, double outer) {
  const double cx = c.cx();
  QPainterPath slips;
  for (double s : {-1.0, 1.0}) {
    slips.moveTo(cx + s * outer, topY);
    slips.lineTo(cx + s * (outer + 6), topY + 4);
    slips.lineTo(cx + s * (outer + 6), topY + 9);
    slips.lineTo(cx + s * outer, topY + 9);
    slips.closeSubpath();
  }
  c.p.fillPath(slips, c.style.shoeInk);
}

// The cement between a casing and its parent, out to the parent's drawn bore, where both
// exist. Drawn for every casing, also one too short to have a body of its own.
void lapCement(const PaintCtx& c, const CasingGeom& casing, const std::vector<const CasingGeom*>& casings) {
  const CasingGeom* parent = parentOf(casing, casings);
  if (!parent) return;
  const double b = std::min(parent->shoe, casing.shoe);
  if (b > casing.top) cementBand(c, casing.top, b, 0, casing.od, boreHalf(c, *parent));
}

}  // namespace

void paintCement(const PaintCtx& c) {
  const auto casings = byOd(c.geometry);
  for (const CasingGeom* casing : casings) {
    double b = casing->top;
    if (const CasingGeom* parent = parentOf(*casing, casings)) {
      const double parentBore = parent->id ? *parent->id : 0.92 * parent->od;
      b = std::min(parent->shoe, casing->shoe);
      if (casing->top < b) cementBand(c, casing->top, b, parentBore, casing->od);
    }
    if (b < casing->shoe) cementBand(c, b, casing->shoe, casing->cementOd, casing->od);
  }
}

void paintOpenHole(const PaintCtx& c) {
  const double cx = c.cx();
  for (const HoleGeom& h : c.geometry.holes) {
    const double yT = c.y(h.top), yB = c.y(h.bottom), w = c.w(h.size) / 2;
    const QRectF r(QPointF(cx - w, yT), QPointF(cx + w, yB));
    fillBands(c.p, r, mudPaint(c, r));
    if (!(c.style.realistic || c.style.outlined) || !(yB > yT)) continue;
    QPainterPath walls;
    for (double s : {-1.0, 1.0}) {
      walls.moveTo(cx + s * w, yT);
      double y = yT;
      for (long k = 0; y < yB; ++k) {
        y = std::min(y + 5, yB);
        const long j = (k * 7919) % 5;
        walls.lineTo(cx + s * (w + static_cast<double>(j - 2) * 0.5), y);
      }
    }
    c.p.setBrush(Qt::NoBrush);
    c.p.setPen(c.style.realistic ? pen(argb(0xFF5D4037), 1.6) : pen(c.style.stroke, 1.1));
    c.p.drawPath(walls);
  }
}

void paintCasings(const PaintCtx& c) {
  const auto casings = byOd(c.geometry);
  const double cx = c.cx();
  for (const CasingGeom* casing : casings) {
    lapCement(c, *casing, casings);
    const double yT = c.y(casing->top), yS = c.y(casing->shoe);
    if (yS - yT < 0.5) continue;
    const double outer = c.w(casing->od) / 2, half = boreHalf(c, *casing);
    const QRectF bore(QPointF(cx - half, yT), QPointF(cx + half, yS));
    fillBands(c.p, bore, mudPaint(c, bore));
    const QRectF left(QPointF(cx - outer, yT), QPointF(cx - half, yS));
    const QRectF right(QPointF(cx + half, yT), QPointF(cx + outer, yS));
    fillBands(c.p, left, steelPaint(c, left, true));
    fillBands(c.p, right, steelPaint(c, right, false));
    if (c.style.outlined) {
      c.p.setPen(pen(c.style.stroke, 0.9));
      c.p.setBrush(Qt::NoBrush);
      c.p.drawRect(left);
      c.p.drawRect(right);
    }
    shoe(c, yS, outer, half);
    if (casing->isLiner && casing->top > 0) linerHanger(c, yT, outer);
  }
}

void paintWellhead(const PaintCtx& c) {
  const double g = c.layout.top, cx = c.cx();
  double b = 0.6 * c.layout.columnWidth;
  if (!c.geometry.casings.empty()) {
    double widest = 0;
    for (const CasingGeom& casing : c.geometry.casings) widest = std::max(widest, casing.od);
    b = c.w(widest);
  }
  b = std::min(0.9 * b, 120.0);
  c.p.fillRect(QRectF(QPointF(cx - 0.35 * b, g - 22), QPointF(cx + 0.35 * b, g)), c.style.casing);
  for (double y : {g - 22, g - 9}) {
    QPainterPath flange;
    flange.addRoundedRect(QRectF(QPointF(cx - b / 2, y - 2.5), QPointF(cx + b / 2, y + 2.5)), 1.5, 1.5);
    c.p.fillPath(flange, c.style.steelEdge);
  }
  c.p.fillRect(QRectF(QPointF(cx + 0.35 * b, g - 17), QPointF(cx + 0.35 * b + 10, g - 13)), c.style.steelEdge);
  c.p.fillRect(QRectF(QPointF(cx - 0.35 * b - 10, g - 17), QPointF(cx - 0.35 * b, g - 13)), c.style.steelEdge);
  c.p.setPen(pen(c.style.stroke, 1.4));
  c.p.drawLine(QPointF(46, g), QPointF(c.size.width(), g));
}

std::vector<double> breakYs(const DepthScale& depth) {
  std::vector<double> out;
  if (!depth.isExaggerated) return out;
  for (const DepthScale::Segment& s : depth.segments()) {
    const double a = depth.y(s.from), b = depth.y(s.to);
    if (s.stretch <= 0.45 && b - a >= 34) out.push_back((a + b) / 2);
  }
  return out;
}

void paintBreaks(const PaintCtx& c) {
  const QColor fill = c.style.realistic && !c.style.monochrome ? argb(0xFFF5EFE8) : c.style.background;
  const int n = static_cast<int>(std::ceil((c.layout.columnWidth / 2 + 6) * 2 / 10));
  const double x0 = c.cx() - n * 10 / 2.0;
  for (double y : breakYs(c.depth)) {
    QPainterPath upper(QPointF(x0, y - 4)), lower(QPointF(x0, y + 4)), band(QPointF(x0, y - 4));
    for (int i = 0; i < n; ++i) {
      const double x = x0 + i * 10;
      upper.quadTo(x + 5, y - 7, x + 10, y - 4);
      lower.quadTo(x + 5, y + 1, x + 10, y + 4);
      band.quadTo(x + 5, y - 7, x + 10, y - 4);
    }
    band.lineTo(x0 + 10 * n, y + 4);
    for (int i = n; i > 0; --i) {
      const double x = x0 + i * 10;
      band.quadTo(x - 5, y + 1, x - 10, y + 4);
    }
    band.closeSubpath();
    c.p.fillPath(band, fill);
    c.p.setBrush(Qt::NoBrush);
    c.p.setPen(pen(c.style.stroke, 1.1));
    c.p.drawPath(upper);
    c.p.drawPath(lower);
  }
}

}  // namespace schematic_layers
