#pragma once

#include "features/kill_sheet/calculations/step_row.h"

#include <QWidget>

class KillSheetController;

// Draws a step-down schedule as strokes against pressure (psi) with a five-step grid. The
// scales start at 0; an all-zero column is drawn on a scale of 0 to 1.
void paintStepDownGraph(class QPainter& p, const StepSchedule& rows, int width, int height);

class StepDownGraphView : public QWidget {
  Q_OBJECT
 public:
  explicit StepDownGraphView(StepSchedule rows, QWidget* parent = nullptr);
  const StepSchedule& rows() const { return rows_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  StepSchedule rows_;
};

// The results panel of the classic surface sheet: nineteen result tiles, the step-down
// interval choice and the schedule as graph and short table. It keeps no state: the screen
// builds it anew whenever the controller notifies. A sheet without data gives an empty panel.
class KillSheetResultsWidget : public QWidget {
  Q_OBJECT
 public:
  explicit KillSheetResultsWidget(KillSheetController* controller, QWidget* parent = nullptr);
};
