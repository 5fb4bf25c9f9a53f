/*
 * Ties the zoom area and the zoom buttons to one SheetZoom looked up by name, so both act on the
 * same zoom.
 */
#include "features/tallies/widgets/tally_zoom.h"

SheetZoom& TallyZoom::instance() { return SheetZoom::named(QStringLiteral("tally")); }

TallyZoomArea::TallyZoomArea(SheetGrid* grid, QWidget* parent) : SheetZoomArea(TallyZoom::instance(), grid, parent) {
  setObjectName(QStringLiteral("tallyZoomArea"));
}

TallyZoomButtons::TallyZoomButtons(QWidget* parent) : SheetZoomButtons(TallyZoom::instance(), parent) {
  setObjectName(QStringLiteral("tallyZoomButtons"));
}
