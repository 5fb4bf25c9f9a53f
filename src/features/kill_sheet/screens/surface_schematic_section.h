#pragma once

#include "features/kill_sheet/painters/kill_sheet_schematic_painter.h"

#include <QPointer>
#include <QWidget>

class KillSheetController;
class ZoomPanView;

// The depth the classic drawing spans: the typed total MD (0 stays 0), or, when that is
// empty, unreadable or not finite, the sheet's total MD (the deepest section's MD).
double surfaceSchematicDepth(const KillSheetController& c);

// The full-screen drawing box's height: one pixel per foot of depth, at most 15000 px (a
// box as tall as the well in feet would need a texture of millions of pixels); 80 % of
// the screen's height when there is no depth.
double surfaceFullScreenBoxHeight(double depth, double screenHeight);

// The "Schematic" section of the classic sheet: its heading, the hint and a 300-px box in
// which the sheet's sections and string are drawn; a tap opens the full-screen page with
// the lists as they are at that moment.
class SurfaceSchematicSection : public QWidget {
  Q_OBJECT
 public:
  SurfaceSchematicSection(KillSheetController* controller, QWidget* header, QWidget* hint, QWidget* parent = nullptr);
  QWidget* box() const { return box_; }
  void openFullScreen();

 private:
  QPointer<KillSheetController> c_;
  QWidget* box_ = nullptr;
};

// "Full Screen Schematic": the drawing of the lists it was given (it does not follow later
// edits) in a centred box, 90 % of the page wide, with zoom from 0.1 to 10 times and
// panning without limit.
class KillSheetFullScreenSchematic : public QWidget {
  Q_OBJECT
 public:
  KillSheetFullScreenSchematic(QList<KillSheetWellSectionModel> wellSections,
                               QList<KillSheetStringComponentModel> stringComponents, double depth,
                               QWidget* parent = nullptr);
  ZoomPanView* view() const { return view_; }
  // The drawing box's size for a page of the given size.
  QSizeF boxSize(QSizeF page) const;

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  void back();
  QList<KillSheetWellSectionModel> sections_;
  QList<KillSheetStringComponentModel> components_;
  double depth_;
  ZoomPanView* view_ = nullptr;
  QWidget* fab_ = nullptr;
};
