#pragma once

// The hole-volume page in the page window, as the app opens it from the route "/volumes":
// the page tests build on it. On tear-down the window, and so the page, goes first, then the
// data layer it wrote to.

#include "fakes/page_window.h"
#include "features/volumes/screens/volume_screen.h"

#include <QCoreApplication>

class VolumePage : public PageWindow {
 protected:
  void SetUp() override {
    PageWindow::SetUp();
    screen = new AdvancedVolumeScreen(nullptr);
    open(screen, "/volumes");
    window->show();
    settle();
  }
  static void settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }

  AdvancedVolumeScreen* screen = nullptr;
};
