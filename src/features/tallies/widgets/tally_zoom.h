#pragma once

// The one zoom of every tally table (the editor's and the string builder's): changing it in
// one changes it in all. Kept per data owner under "tally_zoom_" and the owner's key.

#include "core/sheet_grid/sheet_zoom.h"

class SheetGrid;

struct TallyZoom {
  // The shared zoom named "tally", made on first use and never dropped.
  static SheetZoom& instance();
};

// The table under the shared zoom: Ctrl with the wheel zooms it.
class TallyZoomArea : public SheetZoomArea {
  Q_OBJECT
 public:
  explicit TallyZoomArea(SheetGrid* grid, QWidget* parent = nullptr);
};

// Zoom out, back to 100 % and zoom in, over the shared zoom.
class TallyZoomButtons : public SheetZoomButtons {
  Q_OBJECT
 public:
  explicit TallyZoomButtons(QWidget* parent = nullptr);
};
