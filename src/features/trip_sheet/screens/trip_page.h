#pragma once

#include <QString>
#include <memory>

class QPushButton;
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

// The set-up's filled button that makes the trip (named `trip.generate`); its text comes
// with the screen's texts.
QPushButton* tripGenerateButton();
// The strip below the scroll area that holds `content` (the generate button, or what
// wraps it).
void addTripFoot(QVBoxLayout* pageBox, QWidget* content);
// Fills `screen` edge to edge with `content`, the screen's one child.
void fillTripScreen(QWidget* screen, QWidget* content);
