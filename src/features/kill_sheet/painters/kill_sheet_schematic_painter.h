#pragma once

#include "features/kill_sheet/models/kill_sheet_data.h"

#include <QList>
#include <QSizeF>

class QPainter;

// Where the classic drawing puts things on a canvas of a given size.
struct KillSheetSchematicLayout {
  double centre = 0;      // x of the centre line
  double widest = 12;     // in: the widest section's OD, 12 when none has one
  double widthScale = 0;  // px per inch
  double depthScale = 0;  // px per ft
  double y(double depth) const { return 20 + depth * depthScale; }
};

// The classic surface kill sheet's well diagram: the well sections stacked from surface
// (cased ones grey, open hole light brown with formation ticks), the string inside them
// in blue with its bore and tool joints, depth labels, notes and the total depth. A fixed
// palette of its own, the texts as typed, always left to right. Draws nothing without
// sections or without a positive, finite total depth.
class KillSheetSchematicPainter {
 public:
  KillSheetSchematicPainter(QList<KillSheetWellSectionModel> wellSections,
                            QList<KillSheetStringComponentModel> stringComponents, double totalDepth);

  void paint(QPainter& p, QSizeF size) const;
  // True when either list differs from the old painter's or the total depth does (a
  // non-number always counts as different).
  bool shouldRepaint(const KillSheetSchematicPainter& old) const;
  KillSheetSchematicLayout layout(QSizeF size) const;
  // Depths of the tool-joint lines of a pipe component from `top` to `bottom` (ft): its top
  // and then every 30 ft above its bottom, leaving out lines that would fall under 2 px
  // apart at `depthScale` px per ft.
  static QList<double> jointDepths(double top, double bottom, double depthScale);

 private:
  QList<KillSheetWellSectionModel> sections_;
  QList<KillSheetStringComponentModel> components_;
  double totalDepth_;
};
