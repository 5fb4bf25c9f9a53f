/*
 * Draws a well as two stacks on one depth scale. Painting takes its scales from the layout, then
 * walks the sections and after them the string components, each walk keeping a running depth that
 * starts at surface and grows by the length of each piece drawn. The string comes second so that
 * it lies over the sections. Sizes are parsed from their texts on each paint, and the rectangles
 * and texts are clamped so that extreme input stays within the raster engine's range.
 */
#include "features/kill_sheet/painters/kill_sheet_schematic_painter.h"
#include "features/kill_sheet/painters/paint_blocks.h"

#include "core/units/oilfield_number.h"

#include <QGuiApplication>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

using paintblocks::fillUpright;
using paintblocks::outlineUpright;

constexpr double kLargest = 1e15;    // ft or in; keeps sums of many texts finite
constexpr double kCoordLimit = 1e6;  // px; far outside any canvas, inside the raster engine's range

double clampCoord(double v) { return std::clamp(v, -kCoordLimit, kCoordLimit); }
// Stored-unit texts; one kept as typed with a mark of its own kind ("1524 m") is converted.
double num(const QString& text, UnitKind kind) { return std::clamp(parseOilfieldNum(text, kind), -kLargest, kLargest); }

QColor argb(unsigned v) { return QColor::fromRgba(v); }

const QColor kCasingFill = argb(0xFFBDBDBD);
const QColor kCasingOutline = argb(0x8A000000);
const QColor kOpenHole = argb(0xFFD7CCC8);
const QColor kPipe = argb(0xFF1E88E5);
const QColor kCollar = argb(0xFF1565C0);
const QColor kBore = argb(0x4DFFFFFF);
const QColor kTick = argb(0xFFBCAAA4);
const QColor kLeader = argb(0x73000000);
const QColor kStringLabel = argb(0xFF0D47A1);
const QColor kText = argb(0xDD000000);

// Hangs the text from its top-left corner in a box large enough that a note of several lines needs
// no measuring. The pixel size is kept at 1 or more because Qt rejects a size of zero.
void drawText(QPainter& p, const QString& text, double x, double y, bool bold = false, const QColor& color = kText,
              double fontSize = 10) {
  QFont f = QGuiApplication::font();
  f.setPixelSize(std::max(1, int(std::lround(fontSize))));
  f.setWeight(bold ? QFont::Bold : QFont::Normal);
  p.setFont(f);
  p.setPen(color);
  p.drawText(QRectF(clampCoord(x), clampCoord(y), 4000, 4000), Qt::AlignLeft | Qt::AlignTop, text);
}

// Many short lines in small groups, for the reason given in paint_blocks.h.
void drawLinesInBands(QPainter& p, const QList<QLineF>& lines) {
  // Thirty lines go out as groups of 12, 12 and 6.
  for (qsizetype i = 0; i < lines.size(); i += 12)
    p.drawLines(lines.constData() + i, int(std::min<qsizetype>(12, lines.size() - i)));
}

// The first step index k >= 0 with top + k * step at or below `from`.
double firstStep(double top, double step, double from) { return top < from ? std::ceil((from - top) / step) : 0.0; }

}  // namespace

KillSheetSchematicPainter::KillSheetSchematicPainter(QList<KillSheetWellSectionModel> wellSections,
                                                     QList<KillSheetStringComponentModel> stringComponents,
                                                     double totalDepth)
    : sections_(std::move(wellSections)), components_(std::move(stringComponents)), totalDepth_(totalDepth) {}

bool KillSheetSchematicPainter::shouldRepaint(const KillSheetSchematicPainter& old) const {
  // Compares storage, not content: a list copied from the same source and left unmodified counts
  // as equal, while an equal list built anew causes a repaint.
  return !sections_.isSharedWith(old.sections_) || !components_.isSharedWith(old.components_) ||
         !(totalDepth_ == old.totalDepth_);
}

// Divides by the total depth, so paint checks that first. The widest section takes 60% of the
// width, and 20 px stay free above and below: on a 400 x 640 canvas with a 12 in section and 6000
// ft, the scales are 20 px per inch and 0.1 px per ft.
KillSheetSchematicLayout KillSheetSchematicPainter::layout(QSizeF size) const {
  KillSheetSchematicLayout l;
  double widest = 0;
  for (const auto& s : sections_) widest = std::max(widest, num(s.od, UnitKind::size));
  l.widest = widest == 0 ? 12 : widest;
  l.centre = size.width() / 2;
  l.widthScale = 0.6 * size.width() / l.widest;
  l.depthScale = (size.height() - 40) / totalDepth_;
  return l;
}

QList<double> KillSheetSchematicPainter::jointDepths(double top, double bottom, double depthScale) {
  QList<double> out;
  if (!std::isfinite(top) || !std::isfinite(bottom) || !(bottom > top)) return out;
  out.append(top);
  // Closer than 2 px the lines would merge into a band, and a deep string would need
  // millions of them: only the top one is drawn then.
  if (!(30 * depthScale >= 2)) return out;
  for (double k = 1;; ++k) {
    // Worked out from k rather than by adding 30 each time, so rounding errors don't build up. The
    // bottom itself is left out: 0 to 100 ft at 0.1 px per ft gives 0, 30, 60 and 90.
    const double z = top + 30 * k;
    if (!(z < bottom)) break;
    out.append(z);
  }
  return out;
}

void KillSheetSchematicPainter::paint(QPainter& p, QSizeF size) const {
  // The negated comparison also catches a non-number. An infinite depth would make the depth scale
  // zero, which the visible range below divides by.
  if (!(totalDepth_ > 0) || !std::isfinite(totalDepth_) || sections_.isEmpty()) return;
  const double W = size.width(), H = size.height();
  const KillSheetSchematicLayout l = layout(size);
  const double c = l.centre, a = l.widthScale, b = l.depthScale;
  // Depths beyond these lie off the canvas; loops over them stop there.
  const double visibleTop = (-40 - 20) / b, visibleBottom = (H + 40 - 20) / b;
  p.save();
  // In a right-to-left layout Qt mirrors AlignLeft, which would throw the labels to the far side
  // of their boxes.
  p.setLayoutDirection(Qt::LeftToRight);
  p.setRenderHint(QPainter::Antialiasing);

  // Well sections, from surface down.
  double d = 0;
  for (const KillSheetWellSectionModel& s : sections_) {
    const double md = num(s.md, UnitKind::length), len = num(s.length, UnitKind::length);
    // A measured depth wins over the length: with d at 1000, an md of 3500 gives 2500 ft. An md at
    // or above d, such as 800, would give nothing to draw, so the section's own length is used
    // instead. With neither, the section is skipped and d stays put.
    const double bottom = md > 0 ? md : d + len;
    double L = bottom - d;
    if (!(L > 0)) L = len;
    if (!(L > 0)) continue;
    const double g = num(s.od, UnitKind::size) / 2 * a;
    const double top = 20 + d * b, bottomY = 20 + (d + L) * b;
    const QRectF rect(QPointF(clampCoord(c - g), clampCoord(top)), QPointF(clampCoord(c + g), clampCoord(bottomY)));
    // The match is exact, so a section of any other type is drawn as open hole, and its shoe flag
    // has no effect.
    if (s.type == QLatin1String("Casing")) {
      fillUpright(p, rect, kCasingFill);
      outlineUpright(p, rect, kCasingOutline);
      if (s.isCasingShoe) {
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        const double y = clampCoord(bottomY), left = clampCoord(c - g), right = clampCoord(c + g);
        // The two shoe triangles mirror each other and lie inside the casing's outline, 10 px wide
        // and high.
        p.drawPolygon(QPolygonF({QPointF(left, y), QPointF(left, y - 10), QPointF(left + 10, y)}));
        p.drawPolygon(QPolygonF({QPointF(right, y), QPointF(right, y - 10), QPointF(right - 10, y)}));
      }
    } else {
      fillUpright(p, rect, kOpenHole);
      // Formation ticks every 10 px down both sides, only where the canvas shows them.
      p.setPen(QPen(kTick, 1));
      // A section may reach far below the total depth; ending just past the canvas keeps the
      // number of ticks tied to the canvas height.
      const double from = firstStep(top, 10, -20), last = std::min(bottomY, H + 20);
      QList<QLineF> ticks;
      for (double k = from;; ++k) {
        const double y = top + 10 * k;
        if (!(y < last)) break;
        ticks.append(QLineF(clampCoord(c - g), y, clampCoord(c - g) - 5, y + 5));
        ticks.append(QLineF(clampCoord(c + g), y, clampCoord(c + g) + 5, y + 5));
      }
      drawLinesInBands(p, ticks);
    }
    drawText(p, QString::number(d, 'f', 0) + QLatin1Char('\''), 2, top);
    QString note = s.type + QStringLiteral("\nOD: ") + s.od + QLatin1Char('"');
    if (s.isCasingLiner) note += QStringLiteral("\n(Liner)");
    const double ax = clampCoord(c + g), ay = clampCoord(top + L * b / 2);
    p.setPen(QPen(kLeader, 1));
    p.drawLine(QPointF(ax, ay), QPointF(ax + 30, ay));
    drawText(p, note, ax + 35, ay - 5);
    // The next section starts where this one was drawn to end, so the stack has no gaps.
    d += L;
  }
  drawText(p, QStringLiteral("TD: ") + QString::number(totalDepth_, 'f', 0) + QLatin1Char('\''), 2, H - 15, true);

  // The string, over the sections.
  double s = 0;
  for (const KillSheetStringComponentModel& comp : components_) {
    const double L = num(comp.length, UnitKind::length), od = num(comp.od, UnitKind::size),
                 id = num(comp.id, UnitKind::size);
    if (!(L > 0)) continue;
    const double top = 20 + s * b, bottomY = 20 + (s + L) * b;
    const double left = clampCoord(c - od / 2 * a), right = clampCoord(c + od / 2 * a);
    const QRectF rect(QPointF(left, clampCoord(top)), QPointF(right, clampCoord(bottomY)));
    const bool heavy = comp.type.contains(QLatin1String("Collar")) || comp.type.contains(QLatin1String("Heavy"));
    fillUpright(p, rect, heavy ? kCollar : kPipe);
    // The bore is a translucent strip over the pipe. An ID that is zero or not smaller than the OD
    // gets none, as the strip would cover the whole pipe or spill past it.
    if (id > 0 && id < od)
      fillUpright(p,
                  QRectF(QPointF(clampCoord(c - id / 2 * a), clampCoord(top)),
                         QPointF(clampCoord(c + id / 2 * a), clampCoord(bottomY))),
                  kBore);
    if (!heavy) {
      // Width 0 is Qt's cosmetic pen, one pixel wide at any painter scale.
      p.setPen(QPen(kBore, 0));
      // Only the joints the canvas shows; the ones above it keep their 30 ft rhythm.
      const double skip = 30 * b >= 2 ? std::max(0.0, firstStep(s, 30, visibleTop) - 1) : 0.0;
      const double from = s + 30 * skip;
      QList<QLineF> joints;
      // Cutting at visibleBottom bounds the work for a string much longer than the well. A
      // component that starts below it gets no lines, because jointDepths returns nothing when the
      // bottom isn't under the top.
      for (const double z : jointDepths(from, std::min(s + L, visibleBottom), b)) {
        const double y = clampCoord(20 + z * b);
        joints.append(QLineF(left, y, right, y));
      }
      drawLinesInBands(p, joints);
    }
    if (od > 0) drawText(p, comp.type, W - 80, (top + bottomY) / 2, false, kStringLabel, 9);
    // Counts even for a component without an OD, which gets no label but still pushes the ones
    // after it down.
    s += L;
  }
  // Gives the caller back its own pen, brush, font and layout direction.
  p.restore();
}
