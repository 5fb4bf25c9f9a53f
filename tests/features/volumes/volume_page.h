#pragma once

// The hole-volume page in a window with the app's navigator, as the app opens it from the
// route "/volumes": the page tests build on it. On tear-down the window, and so the page,
// goes first, then the data layer it wrote to.

#include "core/diagnostics/detached_task.h"
#include "core/routing/navigator.h"
#include "fakes/data_layer_env.h"
#include "fakes/units_fixture.h"
#include "features/volumes/screens/volume_screen.h"

#include <QCoreApplication>
#include <QWidget>
#include <memory>

class VolumePage : public UnitsFixture {
 protected:
  void SetUp() override {
    UnitsFixture::SetUp();
    env = std::make_unique<DataLayerEnv>();
    prefs.install();
    window = new QWidget;
    window->resize(900, 1400);
    nav = new Navigator(window);
    nav->resize(900, 1400);
    screen = new AdvancedVolumeScreen(nullptr);
    startDetached(nav->push(std::make_unique<Route>(RouteSettings{"/volumes", {}}, screen)), "test");
    window->show();
    settle();
  }
  void TearDown() override {
    delete window;
    env.reset();
    UnitsFixture::TearDown();
  }
  static void settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }

  std::unique_ptr<DataLayerEnv> env;
  QWidget* window = nullptr;
  Navigator* nav = nullptr;
  AdvancedVolumeScreen* screen = nullptr;
};
