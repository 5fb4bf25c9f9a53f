#pragma once

#include "features/kill_sheet/calculations/step_row.h"

#include <QList>
#include <QPointF>
#include <QWidget>

class QChart;
class QChartView;
class QLabel;
class QLineSeries;
class QValueAxis;

namespace stepdown {

// The fixed ranges and grid spacing of a step-down chart. The x axis runs to 1.05 times the
// drill-string strokes, the y axis to 1.1 times the initial circulating pressure; x lines
// fall every tenth of the strokes (tenths schedule) or every 100, 200 or 500 strokes (per-100
// schedule, by the x maximum), y lines every fifth of the y maximum.
struct ChartAxes {
  double xMax = 0, yMax = 0, xInterval = 100, yInterval = 500;
  bool operator==(const ChartAxes&) const = default;
};

// The axes as the chart draws them. A figure that is not finite counts as 0; a y range of 0
// to 0 becomes one interval high (0 to 500), so the chart never divides by an empty range;
// an interval that would draw more than 100 lines is widened tenfold until it does not, so a
// mistyped string of a million strokes cannot lay out millions of grid lines.
ChartAxes chartAxes(double stringStrokes, double icp, bool tenths);

// The values at which an axis carries a grid line and a label: 0, interval, 2 x interval,
// ... up to max.
QList<double> ticks(double max, double interval);

// The hover text of one point: strokes as a whole number with " stks", then the pressure
// (psi) in the user's pressure unit with no decimals.
QString tipStrokes(double strokes);
QString tipPressure(double psi);

}  // namespace stepdown

// What a step-down chart plots: the rows of the chosen schedule and the figures its axes
// follow.
struct StepDownChartData {
  StepSchedule rows;
  double stringStrokes = 0;
  double icp = 0;
  bool tenths = false;
  // A chart is drawn only with rows and strokes above 0; else "No data to display".
  bool plottable() const { return !rows.isEmpty() && stringStrokes > 0; }
};

// Pressure against strokes over the chosen schedule: a blue line with a dot on each point, a
// blue fill fading downwards, a dashed grid and labels on the left and bottom, always drawn
// left to right. With hover tips, a pointer near a point shows its strokes and pressure. A
// click anywhere tells `tapped`. Given the points it showed before (`from`), the line moves
// to the new ones over 150 ms.
class StepDownChart : public QWidget {
  Q_OBJECT
 public:
  StepDownChart(StepDownChartData data, bool hoverTips, QWidget* parent = nullptr,
                const QList<QPointF>& from = {});

  const StepDownChartData& data() const { return data_; }
  // Shows new figures in the same chart: the line moves from the points it shows to the new
  // ones over 150 ms, and the axes follow the new range. Equal figures change nothing.
  void setData(StepDownChartData data);
  stepdown::ChartAxes axes() const { return axes_; }
  // The plotted points, in row order; empty when the chart shows "No data to display".
  QList<QPointF> points() const;
  QChart* chart() const { return chart_; }
  QChartView* view() const { return view_; }
  // The shown hover tip's two lines joined by "\n"; empty when none shows.
  QString tipText() const;
  // Shows the tip of the point nearest `pos` (view coordinates) when one lies within reach,
  // else hides it; what a pointer moving over the chart does.
  void hoverAt(const QPointF& pos);
  // Where a point is drawn, in view coordinates.
  QPointF positionOf(const QPointF& value) const;

 signals:
  void tapped();

 protected:
  void mouseReleaseEvent(class QMouseEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  friend class StepDownChartView;
  void hideTip();
  void build(const QList<QPointF>& from);

  StepDownChartData data_;
  stepdown::ChartAxes axes_;
  bool hoverTips_;
  QChart* chart_ = nullptr;
  QChartView* view_ = nullptr;
  QLineSeries* line_ = nullptr;
  QLineSeries* upper_ = nullptr;  // the top edge of the fill
  QValueAxis* x_ = nullptr;
  QValueAxis* y_ = nullptr;
  QLabel* tip_ = nullptr;
  QLabel* empty_ = nullptr;
  QString tipPlain_;
};
