#pragma once

// The blocks of the string diagram, made from one tally or from a combined string, their
// colours by component group, and the view that shows them (a tap opens the drawing at
// full size, with zoom and pan).

#include "core/theme/color_scheme.h"
#include "features/tallies/calc/string_build_calc.h"
#include "features/tallies/calc/tally_math.h"
#include "features/tallies/models/tally_format.h"
#include "features/tallies/painters/string_diagram_painter.h"

#include <QList>
#include <QWidget>

class AppLocalizations;

QColor groupColor(ItemGroup group, const ColorScheme& cs);
// The rows in the string, bottom first; outside a BHA runs of joints make one block.
QList<DiagramPart> diagramPartsOfSheet(const TallySheet& sheet, const TallyCalc& calc, const AppLocalizations& l,
                                       const TallyFormat& format, const ColorScheme& cs);
// One block per part longer than 0, bottom first.
QList<DiagramPart> diagramPartsOfBuild(const BuildCalc& calc, const AppLocalizations& l, const TallyFormat& format,
                                       const ColorScheme& cs);

class StringDiagram : public QWidget {
  Q_OBJECT
 public:
  explicit StringDiagram(QList<DiagramPart> parts, QWidget* parent = nullptr);
  static int heightFor(int blocks);
  const QList<DiagramPart>& parts() const { return *parts_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  DiagramParts parts_;
  class QLabel* _empty = nullptr;
};
