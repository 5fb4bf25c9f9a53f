#pragma once

#include <QString>
#include <memory>

class QVBoxLayout;
class QWidget;
class SheetAppBar;
class TripWorkspace;

// The frame of a trip set-up page: the sheet's app bar (with the trip sheet's help) over a
// scrolling column. `page` holds the bar, the scroll area (named `scrollName`) and what
// the screen adds below them in `pageBox`; the screen fills `column`, the layout of `body`.
struct TripPage {
  QWidget* page;
  QVBoxLayout* pageBox;
  SheetAppBar* bar;
  QWidget* body;  // the scrolled widget
  QVBoxLayout* column;
};
TripPage tripPage(const QString& scrollName, const std::shared_ptr<TripWorkspace>& workspace, int spacing);
