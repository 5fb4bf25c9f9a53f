#pragma once

#include "features/shared/schematic/well_geometry.h"

#include <QColor>
#include <QPen>
#include <QSizeF>
#include <array>
#include <optional>

// `c` at opacity `a`, kept within 0 and 1.
QColor schematicAlpha(const QColor& c, double a);
// A pen with flat ends: the schematic's lines stop where their figures do.
QPen flatPen(const QColor& c, double width);

// The drawing modes. The view offers them in the order engineering, stepped, simplified,
// geological, plottedChart.
enum class WellSchematicMode { stepped, simplified, geological, plottedChart, engineering };
// Both axes to true scale, or a banded depth axis and exaggerated diameters.
enum class SchematicScale { trueScale, exaggerated };
// The string as merged main sections, or every component.
enum class SchematicStringDetail { mainSections, everyComponent };

// The palette and drawing switches of one mode.
struct SchematicStyle {
  bool realistic = false;   // steel and mud gradients, a brown hole wall
  bool shaded = false;      // cylinder gradients built from the style's own colours
  bool monochrome = false;  // line drawing: bodies filled with the background
  bool outlined = false;    // walls, bodies and the hole wall get outlines
  QColor background, ink, mutedText, stroke, fineStroke, grid, axis, tickText;
  std::optional<QColor> tickLabelBox, depthTrackFill;
  QColor mud, boreFill, cement;
  std::optional<QColor> cementHatch;  // absent: cement is dotted
  QColor casing, steelEdge, steelLight, shoeInk, jointFill, bladeFill, accent, bitBody, bitCutter;
  QColor formationFill, formationDots, casingLabel, openHoleLabel, bitLabel, headerChipFill;
  std::optional<QColor> labelBoxFill, labelBoxBorder;
  bool accentBars = false;
  double insetX = 0, insetY = 0;
  std::array<QColor, 10> stringColors;  // by StringKind

  // engineering: light or dark; simplified and plottedChart: built for `dark`; stepped and
  // geological: the realistic style whatever the theme.
  static SchematicStyle of(WellSchematicMode mode, bool dark);
  QColor stringColor(StringKind kind) const;
  // A label's title colour: dark enough on a light background, light enough on a dark one.
  QColor labelTitle(const QColor& labelColor) const;
};

// Positions of one drawing, in logical pixels.
struct SchematicLayout {
  double trackWidth = 46;  // the depth track along the left edge
  double top = 0;          // y of the surface
  double bottom = 0;       // y of the total depth
  double columnWidth = 0;  // drawn width of the widest diameter
  double centreX = 0;      // the well's axis
  double leftLabelWidth = 0, rightLabelWidth = 0;
  double labelTop = 0, labelBottom = 0;

  static SchematicLayout compute(QSizeF size, WellSchematicMode mode, bool large);
};
