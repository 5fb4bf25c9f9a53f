#pragma once

#include "features/kill_sheet/painters/lite_well_schematic_painter.h"

#include <QPointer>
#include <QWidget>

class LiteKillSheetController;
class QLabel;
class QVBoxLayout;
class ZoomPanView;

// The lite sheet's well drawing over the whole widget, made anew from the controller's
// lists at every paint and repainted whenever the controller notifies.
class LiteSchematicCanvas : public QWidget {
  Q_OBJECT
 public:
  LiteSchematicCanvas(LiteKillSheetController* controller, bool detailed, QWidget* parent = nullptr);
  LiteWellSchematicPainter painter() const;

 signals:
  void tapped();

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  QPointer<LiteKillSheetController> c_;
  bool detailed_;
};

// Fills the "Well Schematic" card: the drawing 500 px high with short labels (a tap opens
// the full page), then the "View Full Schematic" button.
void buildLiteSchematicSection(QWidget* card, QVBoxLayout* body, LiteKillSheetController* controller);

// The full page's drawing height: the deepest hole or casing shoe, never less than
// 10000 ft, at one pixel for five feet, held to 800 ... 15000 px.
double liteSchematicPageHeight(const LiteSheetState& s);

// "Wellbore Schematic": the drawing with detailed labels, as wide as the page and as tall as
// the sheet's depth when it opened, with zoom and pan; the drawing follows every change.
class LiteSchematicPage : public QWidget {
  Q_OBJECT
 public:
  explicit LiteSchematicPage(LiteKillSheetController* controller, QWidget* parent = nullptr);
  ZoomPanView* view() const { return view_; }
  double drawingHeight() const { return height_; }

 protected:
  void changeEvent(QEvent* e) override;

 private:
  void retranslate();
  QPointer<LiteKillSheetController> c_;
  ZoomPanView* view_ = nullptr;
  QLabel* title_ = nullptr;
  double height_ = 2000;
};

// Pushes the full page onto the navigator that holds `from`.
void showLiteSchematicPage(QWidget* from, LiteKillSheetController* controller);
