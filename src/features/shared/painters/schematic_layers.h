#pragma once

// The layers of the well schematic, in the order the painter draws them, and the few
// position rules the tests check directly. Private to the painter and its tests.

#include "features/shared/painters/schematic_style.h"
#include "features/shared/painters/schematic_text.h"
#include "features/shared/schematic/schematic_scales.h"
#include "features/shared/schematic/well_geometry.h"

#include <QPainter>
#include <QRectF>
#include <QSizeF>
#include <vector>

class AppLocalizations;

namespace schematic_layers {

// What every layer is handed.
struct PaintCtx {
  QPainter& p;
  QSizeF size;
  const WellGeometry& geometry;
  const DepthScale& depth;
  const RadialScale& radial;
  const SchematicLayout& layout;
  const SchematicStyle& style;
  bool large;
  const AppLocalizations& words;
  bool rtlWords = false;  // the catalogue's language reads right to left

  // A number with its unit put into a translated text: kept whole, left to right, when
  // the words around it read right to left.
  QString value(const QString& v) const { return rtlWords ? QChar(0x2066) + v + QChar(0x2069) : v; }
  double y(double d) const { return depth.y(d); }
  double w(double diameter) const { return radial.width(diameter); }
  double cx() const { return layout.centreX; }
  const QPaintDevice* device() const { return p.device(); }
};

// Backgrounds and the empty state.
void paintBackground(QPainter& p, QSizeF size, const SchematicLayout& layout, const SchematicStyle& style,
                     WellSchematicMode mode, const AppLocalizations& words);
void paintEmpty(QPainter& p, QSizeF size, const SchematicStyle& style, const AppLocalizations& words);
void paintEarth(QPainter& p, QSizeF size, double groundY);
void paintLithology(QPainter& p, QSizeF size, const SchematicLayout& layout, const AppLocalizations& words);
void paintFormationColumn(const PaintCtx& c);
void paintPlotGrid(const PaintCtx& c);

// The hole and what lines it.
void paintCement(const PaintCtx& c);
void paintOpenHole(const PaintCtx& c);
void paintCasings(const PaintCtx& c);
void paintBreaks(const PaintCtx& c);
void paintWellhead(const PaintCtx& c);

// What hangs in it.
void paintString(const PaintCtx& c);
void paintBit(const PaintCtx& c);

// Annotations.
void paintLabels(const PaintCtx& c);
void paintDepthTrack(const PaintCtx& c);
void paintHeader(const PaintCtx& c);
void paintLegend(const PaintCtx& c);
void paintDiameterAxis(const PaintCtx& c);

// Fills a rectangle. A gradient or translucent fill of a tall rectangle is done in bands a
// few device rows high: the raster engine hands long runs of such rows to worker threads,
// and for the narrow bodies of a schematic the hand-over costs ten times the fill.
void fillBands(QPainter& p, const QRectF& rect, const QBrush& brush);

// Pseudo-random dots that depend only on the rectangle and the seed, and 45° hatching.
void stipple(QPainter& p, const QRectF& rect, const QColor& colour, int seed, double step = 6);
void hatch(QPainter& p, const QRectF& rect, const QColor& colour);

// Position rules.
// The y of each tool joint of a component drawn from yT to yB over `lengthFt` feet.
std::vector<double> toolJointYs(double yT, double yB, double lengthFt);
// The heights of the earth picture's strata below the ground line.
std::vector<double> strataHeights(double groundY, double height);
// The (top, bottom) of each lithology layer between `top` and the canvas bottom.
std::vector<std::pair<double, double>> lithologyBands(double top, double height);
// The y of each break mark: the middles of strongly compressed tall bands.
std::vector<double> breakYs(const DepthScale& depth);
// The casing and hole diameters the plot's diameter axis labels.
std::vector<double> diameterTicks(const WellGeometry& geometry, const RadialScale& radial);

}  // namespace schematic_layers
