// What hangs in the hole: each string component as a body of its outer diameter with its
// bore and the details that tell its kind at a glance, and the bit at the string's end.

#include "core/theme/color_scheme.h"
#include "features/shared/painters/schematic_layers.h"

#include <QLinearGradient>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace schematic_layers {

namespace {

// A width of 0 here gives Qt's cosmetic pen, which is one device pixel wide at any scale, not an
// invisible one.
QPen pen(const QColor& c, double width) { return flatPen(c, width); }
QColor alpha(const QColor& c, double a) { return schematicAlpha(c, a); }

// Shifts only the lightness in HSL, so hue, saturation and opacity survive. The clamp keeps very
// light or dark colours within the range fromHslF accepts.
QColor lightness(const QColor& c, double delta) {
  float h = 0, s = 0, l = 0, a = 0;
  c.getHslF(&h, &s, &l, &a);
  return QColor::fromHslF(h, s, std::clamp(l + static_cast<float>(delta), 0.0f, 1.0f), a);
}

// A body shaded like a cylinder, or flat, or the background in a line drawing.
QBrush bodyPaint(const PaintCtx& c, const QRectF& r, const QColor& colour) {
  // Tested first, so a line drawing gets the plain background whatever the shading switches or the
  // colour passed in.
  if (c.style.monochrome) return c.style.background;
  if (!(c.style.realistic || c.style.shaded)) return colour;
  const QColor dark = lightness(colour, -0.18), light = lightness(colour, 0.22);
  // The gradient varies only in x, so the horizontal bands that fillBands cuts from a tall body
  // join without visible steps.
  QLinearGradient g(r.left(), 0, r.right(), 0);
  g.setColorAt(0, dark);
  g.setColorAt(0.22, colour);
  g.setColorAt(0.48, light);
  g.setColorAt(0.78, colour);
  g.setColorAt(1, dark);
  return g;
}

// Fills or, in a line drawing, strokes a shape.
void markShape(const PaintCtx& c, const QPainterPath& shape, const QColor& fill, double strokeWidth) {
  // strokeWidth matters only in this branch; the filled one draws no outline. The pen and brush
  // set here stay on the painter, so whatever draws next must set its own.
  if (c.style.monochrome) {
    c.p.setBrush(Qt::NoBrush);
    c.p.setPen(pen(c.style.stroke, strokeWidth));
    c.p.drawPath(shape);
  } else {
    c.p.fillPath(shape, fill);
  }
}

// Draws the bore as a channel of half-width `a` about the axis. A known inner diameter is scaled
// like the others but kept 1.5 px inside the body's edge. An unknown one takes 18% of the width on
// each side: a 20 px body gets a 7.2 px bore, while a 5 px body gives 0.9 and is left solid.
void bore(const PaintCtx& c, const StringGeom& s, const QRectF& r) {
  const double a = s.id ? std::min(c.w(*s.id) / 2, r.width() / 2 - 1.5) : 0.18 * r.width();
  if (a < 1) return;
  const double cx = c.cx();
  if (c.style.monochrome) {
    QPainterPath dashes;
    // Dashes of 3 px with 3 px gaps mark both walls. The last one is cut at the body's bottom so
    // it does not run into the next component.
    for (double y = r.top(); y < r.bottom(); y += 6) {
      for (double x : {cx - a, cx + a}) {
        dashes.moveTo(x, y);
        dashes.lineTo(x, std::min(y + 3, r.bottom()));
      }
    }
    c.p.setBrush(Qt::NoBrush);
    c.p.setPen(pen(c.style.fineStroke, 0.6));
    c.p.drawPath(dashes);
  } else {
    fillBands(c.p, QRectF(QPointF(cx - a, r.top()), QPointF(cx + a, r.bottom())), c.style.boreFill);
  }
}

// Collars pass `tight` for slimmer joints. The positions need both the pixel span and the length
// in feet, because the spacing follows real pipe joints.
void toolJoints(const PaintCtx& c, const StringGeom& s, const QRectF& r, bool tight = false) {
  const double half = r.width() / 2 + (tight ? 1.5 : 2.5);
  const double height = tight ? 3 : 3.5;
  QPainterPath joints;
  for (double y : toolJointYs(r.top(), r.bottom(), s.bottom - s.top))
    joints.addRoundedRect(QRectF(c.cx() - half, y - height / 2, 2 * half, height), 1, 1);
  markShape(c, joints, c.style.jointFill, 0.8);
}

// One pad at mid-height, standing 3 px proud of each side. It takes a quarter of the height up to
// 8 px, a cap reached at 32 px; bodies under 10 px get none.
void wearPads(const PaintCtx& c, const QRectF& r) {
  const double h = r.height();
  if (h < 10) return;
  const double pad = std::min(0.25 * h, 8.0);
  QPainterPath shape;
  shape.addRoundedRect(QRectF(r.left() - 3, r.center().y() - pad / 2, r.width() + 6, pad), 2, 2);
  markShape(c, shape, c.style.jointFill, 0);
}

// Each groove falls 0.7 of the width from left to right, so the loop starts one width above the
// top to cover the upper right corner too. The clip trims the overhang, and save and restore keep
// that clip from reaching later drawing.
void spiral(const PaintCtx& c, const QRectF& r) {
  c.p.save();
  c.p.setClipRect(r, Qt::IntersectClip);
  const double w = r.width();
  QPainterPath grooves;
  for (double y = r.top() - w; y < r.bottom(); y += 9) {
    grooves.moveTo(r.left(), y);
    grooves.lineTo(r.right(), y + 0.7 * w);
  }
  c.p.setBrush(Qt::NoBrush);
  c.p.setPen(pen(argb(0x33000000), 1.6));
  c.p.drawPath(grooves);
  c.p.restore();
}

// The blades reach to 1.5 px short of the hole wall at the component's middle depth, but at least
// 3 px beyond the body. With a 20 px body in a 40 px hole, `reach` is 18.5 from the axis. The 6 px
// minimum length can exceed the height of a very short component.
void blades(const PaintCtx& c, const StringGeom& s, const QRectF& r) {
  const double h = r.width() / 2;
  const double reach = std::max(c.w(c.geometry.holeSizeAt((s.top + s.bottom) / 2)) / 2 - 1.5, h + 3);
  const double length = std::max(0.55 * r.height(), 6.0);
  const double mid = r.center().y(), cx = c.cx();
  QPainterPath shape;
  shape.moveTo(cx - h, mid - length / 2);
  shape.lineTo(cx - reach, mid - length / 4);
  shape.lineTo(cx - reach, mid + length / 4);
  shape.lineTo(cx - h, mid + length / 2);
  shape.lineTo(cx + h, mid + length / 2);
  shape.lineTo(cx + reach, mid + length / 4);
  shape.lineTo(cx + reach, mid - length / 4);
  shape.lineTo(cx + h, mid - length / 2);
  shape.closeSubpath();
  markShape(c, shape, c.style.bladeFill, 0);
}

// Each band is 3 px high and centred on its fraction of the height. At the 8 px minimum, fractions
// 0.3 and 0.7 cover 0.9 to 3.9 and 4.1 to 7.1, just short of touching.
void bands(const PaintCtx& c, const QRectF& r, std::initializer_list<double> fractions, const QColor& colour) {
  const double h = r.height();
  if (h < 8) return;
  for (double v : fractions)
    c.p.fillRect(QRectF(QPointF(r.left() - 1, r.top() + v * h - 1.5), QPointF(r.right() + 1, r.top() + v * h + 1.5)),
                 c.style.monochrome ? c.style.stroke : colour);
}

// Slanted lines fill the upper 62% and a tilted accent line sits at 78%, so the two never overlap.
// The accent needs no line-drawing case because that palette sets it to the ink.
void motor(const PaintCtx& c, const QRectF& r) {
  const double h = r.height();
  if (h < 10) return;
  QPainterPath lines;
  for (double y = r.top() + 4; y < r.top() + 0.62 * h; y += 5) {
    lines.moveTo(r.left() + 1, y);
    lines.lineTo(r.right() - 1, y + 2);
  }
  c.p.setBrush(Qt::NoBrush);
  c.p.setPen(pen(c.style.monochrome ? c.style.stroke : argb(0x55FFFFFF), 1));
  c.p.drawPath(lines);
  const double yb = r.top() + 0.78 * h;
  c.p.setPen(pen(c.style.accent, 2));
  c.p.drawLine(QPointF(r.left() - 2, yb - 2), QPointF(r.right() + 2, yb + 2));
}

void mwd(const PaintCtx& c, const QRectF& r) {
  const double h = r.height();
  if (h < 10) return;
  const double ww = 0.35 * r.width(), wh = std::min(0.3 * h, 10.0);
  QPainterPath window;
  window.addRoundedRect(QRectF(r.center().x() - ww / 2, r.center().y() - wh / 2, ww, wh), 2, 2);
  c.p.fillPath(window, c.style.monochrome ? c.style.stroke : c.style.accent);
}

}  // namespace

// 310 ft drawn over 200 px gives 20 px per joint and marks at 20, 40 and so on to 180; the one at
// 200 falls within 2 px of the end and is dropped.
std::vector<double> toolJointYs(double yT, double yB, double lengthFt) {
  std::vector<double> out;
  const double h = yB - yT;
  // Written as negated comparisons so that NaN is turned away along with zero and negative values.
  if (!(lengthFt > 0) || !(h > 0)) return out;
  const double spacing = h / lengthFt * 31;  // one joint per 31 ft
  // h / spacing is the length over 31, so the second test trips from 12,400 ft. Joints too dense
  // or too many give way to one mark near each end, or none on a body of 14 px or less. This also
  // bounds the loop below.
  if (spacing < 7 || h / spacing >= 400) {
    if (h > 14) out = {yT + 2, yB - 2};
    return out;
  }
  for (double y = yT + spacing; y < yB - 2; y += spacing) out.push_back(y);
  return out;
}

// Paints each component in turn: body, bore, kind details, outline, then the divider, each
// covering what came before. The bit is left to paintBit.
void paintString(const PaintCtx& c) {
  const double cx = c.cx();
  const auto& string = c.geometry.string;
  for (std::size_t i = 0; i < string.size(); ++i) {
    const StringGeom& s = string[i];
    if (s.kind == StringKind::bit) continue;
    const double yT = c.y(s.top), yB = c.y(s.bottom);
    if (yB - yT < 0.3) continue;
    // Keeps slim pipe at least 5 px wide so its bore and details have something to sit on.
    const double hw = std::max(c.w(s.od) / 2, 2.5);
    const QRectF r(QPointF(cx - hw, yT), QPointF(cx + hw, yB));
    fillBands(c.p, r, bodyPaint(c, r, c.style.stringColor(s.kind)));
    bore(c, s, r);
    switch (s.kind) {
      case StringKind::drillPipe: toolJoints(c, s, r); break;
      case StringKind::heavyWeight:
        toolJoints(c, s, r);
        wearPads(c, r);
        break;
      case StringKind::collar:
        if (c.style.realistic) spiral(c, r);
        toolJoints(c, s, r, true);
        break;
      case StringKind::stabilizer: blades(c, s, r); break;
      case StringKind::jar: bands(c, r, {0.3, 0.7}, c.style.accent); break;
      case StringKind::motor: motor(c, r); break;
      case StringKind::mwd: mwd(c, r); break;
      default: break;
    }
    if (c.style.outlined || c.style.shaded) {
      // drawRect also fills with the current brush, so without this the outline would paint over
      // the bore and details.
      c.p.setBrush(Qt::NoBrush);
      c.p.setPen(pen(alpha(c.style.stroke, 0.75), 0.8));
      c.p.drawRect(r);
    }
    // The divider marks the joint with the component above, which the first one lacks.
    if (i > 0) {
      c.p.setPen(pen(c.style.stroke, 1.4));
      c.p.drawLine(QPointF(cx - hw - 1.5, yT), QPointF(cx + hw + 1.5, yT));
    }
  }
}

void paintBit(const PaintCtx& c) {
  if (!c.geometry.bit) return;
  const BitGeom& bit = *c.geometry.bit;
  const double a = std::max(c.w(bit.size), 10.0);
  double t = 0, h = 0;
  if (bit.fromComponent && !c.geometry.string.empty()) {
    const StringGeom& last = c.geometry.string.back();
    t = c.y(last.top);
    h = std::max(c.y(last.bottom) - t, 14.0);
  } else {
    t = c.y(bit.depth);
    h = std::clamp(0.7 * a, 10.0, 20.0);
  }
  const double s = std::min(0.3 * h, 6.0), cx = c.cx();
  // A neck 60% of the width runs down by `s`, widens to full width, and two mirrored curves meet
  // on the axis at the bottom.
  QPainterPath outline(QPointF(cx - 0.3 * a, t));
  outline.lineTo(cx + 0.3 * a, t);
  outline.lineTo(cx + 0.3 * a, t + s);
  outline.lineTo(cx + a / 2, t + s + 1);
  outline.cubicTo(cx + a / 2, t + 0.75 * h, cx + 0.3 * a, t + h, cx, t + h);
  outline.cubicTo(cx - 0.3 * a, t + h, cx - a / 2, t + 0.75 * h, cx - a / 2, t + s + 1);
  outline.lineTo(cx - 0.3 * a, t + s);
  outline.closeSubpath();
  const QRectF body(QPointF(cx - a / 2, t), QPointF(cx + a / 2, t + h));
  c.p.fillPath(outline, c.style.monochrome ? QBrush(c.style.background) : bodyPaint(c, body, c.style.bitBody));
  c.p.setBrush(Qt::NoBrush);
  c.p.setPen(pen(c.style.stroke, 1));
  c.p.drawPath(outline);
  // Below 14 px the cutters would run together. The outer pair sits slightly lower than the inner
  // one.
  if (a >= 14 && !c.style.monochrome) {
    QPainterPath cutters;
    const double radius = std::max(0.045 * a, 1.4);
    for (double v : {-0.32, -0.12, 0.12, 0.32})
      cutters.addEllipse(QPointF(cx + v * a, t + s + (0.55 + 0.3 * std::abs(v)) * (h - s)), radius, radius);
    c.p.fillPath(cutters, c.style.bitCutter);
  }
}

}  // namespace schematic_layers
