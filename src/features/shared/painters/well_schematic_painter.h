#pragma once

#include "features/shared/painters/schematic_style.h"
#include "features/shared/schematic/well_geometry.h"

#include <QList>
#include <QSizeF>

class QPainter;

// The painter's named choices: the dark theme, and how much of the string to draw.
struct SchematicPaintOptions {
  bool dark = false;
  SchematicStringDetail stringDetail = SchematicStringDetail::everyComponent;
};

// Draws one well schematic: casings and liners with their cement, the open hole, the drill
// string component by component and the bit, and the annotations around them, in one of
// five modes. The same painter serves the inline card, its full-screen page, the report
// picture and a PDF page; it keeps nothing between paints, so every paint starts from the
// entered texts.
class WellSchematicPainter {
 public:
  using Options = SchematicPaintOptions;

  WellSchematicPainter(QList<SchematicCasing> casings, bool large, DrillStringOrder order,
                       QList<SchematicDrillString> drillStrings, QList<SchematicHole> holes, WellSchematicMode mode,
                       SchematicScale scale, Options options = {});

  // Draws into the rectangle from (0, 0) to `size` in the painter's current coordinates.
  // Nothing at all is drawn below 120 px in either direction.
  void paint(QPainter& p, QSizeF size) const;
  // False only when every input and choice equals the old painter's.
  bool shouldRepaint(const WellSchematicPainter& old) const;

  const QList<SchematicCasing>& casings() const { return casings_; }
  const QList<SchematicHole>& holes() const { return holes_; }
  const QList<SchematicDrillString>& drillStrings() const { return drillStrings_; }
  DrillStringOrder order() const { return order_; }
  bool large() const { return large_; }
  WellSchematicMode mode() const { return mode_; }
  SchematicScale scale() const { return scale_; }
  SchematicStringDetail stringDetail() const { return stringDetail_; }
  bool dark() const { return dark_; }

 private:
  QList<SchematicCasing> casings_;
  QList<SchematicHole> holes_;
  QList<SchematicDrillString> drillStrings_;
  DrillStringOrder order_;
  bool large_;
  WellSchematicMode mode_;
  SchematicScale scale_;
  SchematicStringDetail stringDetail_;
  bool dark_;
};
