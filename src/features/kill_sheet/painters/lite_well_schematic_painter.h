#pragma once

#include "features/kill_sheet/models/lite_records.h"

#include <QList>
#include <QSizeF>
#include <QString>

class QPainter;

// The tolerant reader of the lite drawing's texts: "13 3/8" and "3/4" as inch fractions,
// anything else through the app's number reader, so "12,5" is 12.5 and "12,500" is 12500
// as in the calculations. Empty, unreadable and non-finite texts ("1/0", "1e400") give 0.
double liteParseDimension(const QString& text);

// One stretch of bore: top and bottom depth (ft) and diameter (in).
struct LiteBoreInterval {
  double top = 0, bottom = 0, diameter = 0;
  bool operator==(const LiteBoreInterval&) const = default;
};

// Where the lite drawing puts things on a canvas of a given size, computed from the
// records alone; the painter draws from it and tests read it.
struct LiteSchematicLayout {
  double width = 0, height = 0;
  double maxDepth = 10000;   // ft
  double centre = 0;         // x of the centre line
  double diameterScale = 0;  // px per inch of diameter
  double depthScale = 0;     // px per ft
  double tickStep = 1000;    // ft between depth-axis ticks
  QList<LiteBoreInterval> bore;
  double stringBottom = 0;  // ft; 0 when no string section is drawn
  double bitWidth = 0;      // px; 0 when no bit is drawn

  double y(double depth) const { return 40 + depth * depthScale; }
  int tickCount() const;
};

// The lite kill sheet's well picture: ground, bore, casings with their cement and shoes,
// open-hole marks, the drill string with its bit and a depth axis. It has a palette of its
// own (the same in the light and dark themes), labels items with their texts as typed and
// is always drawn left to right. It keeps nothing between paints.
class LiteWellSchematicPainter {
 public:
  LiteWellSchematicPainter(QList<LiteCasingSection> casings, QList<LiteHoleSection> holes,
                           QList<LiteDrillStringSection> drillStrings, bool detailed);

  void paint(QPainter& p, QSizeF size) const;
  LiteSchematicLayout layout(QSizeF size) const;
  // The depth-axis step for a deepest depth: 100 ft below 2000 ft, 1000 ft from 2000, 2000 ft
  // above 15000, and widened further so that a very deep well never gets more than about a
  // hundred ticks.
  static double tickStep(double maxDepth);

 private:
  QList<LiteCasingSection> casings_;
  QList<LiteHoleSection> holes_;
  QList<LiteDrillStringSection> drillStrings_;
  bool detailed_;
};
