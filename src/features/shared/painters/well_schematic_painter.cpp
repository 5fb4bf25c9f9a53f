#include "features/shared/painters/well_schematic_painter.h"

#include "core/l10n/app_strings.h"
#include "features/shared/painters/schematic_layers.h"
#include "l10n/schematic_drawing_texts.h"

#include <QPainter>
#include <cmath>

using namespace schematic_layers;

WellSchematicPainter::WellSchematicPainter(QList<SchematicCasing> casings, bool large, DrillStringOrder order,
                                           QList<SchematicDrillString> drillStrings, QList<SchematicHole> holes,
                                           WellSchematicMode mode, SchematicScale scale, Options options)
    : casings_(std::move(casings)),
      holes_(std::move(holes)),
      drillStrings_(std::move(drillStrings)),
      order_(order),
      large_(large),
      mode_(mode),
      scale_(scale),
      stringDetail_(options.stringDetail),
      dark_(options.dark) {}

bool WellSchematicPainter::shouldRepaint(const WellSchematicPainter& old) const {
  return !(casings_ == old.casings_ && holes_ == old.holes_ && drillStrings_ == old.drillStrings_ &&
           order_ == old.order_ && large_ == old.large_ && mode_ == old.mode_ && scale_ == old.scale_ &&
           stringDetail_ == old.stringDetail_ && dark_ == old.dark_);
}

void WellSchematicPainter::paint(QPainter& p, QSizeF size) const {
  const double width = size.width(), height = size.height();
  if (!(width >= 120 && height >= 120) || !std::isfinite(width) || !std::isfinite(height)) return;

  WellGeometry geometry = WellGeometry::from(casings_, drillStrings_, holes_, order_);
  if (stringDetail_ == SchematicStringDetail::mainSections) geometry = geometry.withMainStringSections();
  const SchematicStyle style = SchematicStyle::of(mode_, dark_);
  const SchematicLayout layout = SchematicLayout::compute(size, mode_, large_);
  const AppLocalizations& words = AppStrings::current();

  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setRenderHint(QPainter::TextAntialiasing, true);
  p.setClipRect(QRectF(0, 0, width, height), Qt::IntersectClip);
  paintBackground(p, size, layout, style, mode_, words);
  if (geometry.isEmpty()) {
    paintEmpty(p, size, style, words);
    p.restore();
    return;
  }

  const bool exaggerated = scale_ == SchematicScale::exaggerated;
  const DepthScale depth = exaggerated ? DepthScale::exaggerated(geometry.breakpoints(), layout.bottom,
                                                                 geometry.totalDepth, large_ ? 30 : 22, layout.top)
                                       : DepthScale::linear(layout.bottom, geometry.totalDepth, layout.top);
  const RadialScale radial = exaggerated ? RadialScale::exaggerated(geometry.diameters(), layout.columnWidth,
                                                                    layout.columnWidth > 160 ? 11 : 8)
                                         : RadialScale::linear(geometry.maxDiameter(), layout.columnWidth);
  const PaintCtx ctx{
      p,      size,  geometry, depth, radial,
      layout, style, large_,   words, schematicDrawingTexts(words).schematicLegendCasing().isRightToLeft()};

  if (mode_ == WellSchematicMode::plottedChart) paintPlotGrid(ctx);
  if (mode_ == WellSchematicMode::engineering) paintFormationColumn(ctx);
  paintCement(ctx);
  paintOpenHole(ctx);
  paintCasings(ctx);
  paintString(ctx);
  paintBit(ctx);
  if (depth.isExaggerated) paintBreaks(ctx);
  if (mode_ == WellSchematicMode::engineering) paintWellhead(ctx);
  paintLabels(ctx);
  paintDepthTrack(ctx);
  if (mode_ == WellSchematicMode::engineering) {
    paintHeader(ctx);
    paintLegend(ctx);
  }
  if (mode_ == WellSchematicMode::plottedChart) paintDiameterAxis(ctx);
  p.restore();
}

namespace schematic_layers {

void paintBackground(QPainter& p, QSizeF size, const SchematicLayout& layout, const SchematicStyle& style,
                     WellSchematicMode mode, const AppLocalizations& words) {
  if (mode == WellSchematicMode::stepped) {
    paintEarth(p, size, layout.top);
  } else if (mode == WellSchematicMode::geological) {
    paintLithology(p, size, layout, words);
  } else {
    p.fillRect(QRectF(QPointF(0, 0), size), style.background);
  }
}

void paintEmpty(QPainter& p, QSizeF size, const SchematicStyle& style, const AppLocalizations& words) {
  const SchematicText t(schematicDrawingTexts(words).schematicEmptyHint(), {style.mutedText, 12}, p.device(),
                        size.width() - 40);
  t.draw(p, QPointF((size.width() - t.width()) / 2, (size.height() - t.height()) / 2));
}

}  // namespace schematic_layers
