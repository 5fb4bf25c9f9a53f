#pragma once

// A window with the app's navigator over a fresh data layer and units, as the app shows its
// pages: the screen tests open their pages on it. On tear-down the window, and so every
// page, goes first, then what the test's pages worked on (`dropControllers`), then the data
// layer and the preferences they wrote to.

#include "core/diagnostics/detached_task.h"
#include "core/routing/navigator.h"
#include "fakes/data_layer_env.h"
#include "fakes/units_fixture.h"

#include <QWidget>
#include <memory>

class PageWindow : public UnitsFixture {
 protected:
  void SetUp() override {
    UnitsFixture::SetUp();
    env = std::make_unique<DataLayerEnv>();
    prefs.install();
    window = new QWidget;
    window->resize(900, 1400);
    nav = new Navigator(window);
    nav->resize(900, 1400);
  }
  void TearDown() override {
    delete window;
    window = nullptr;
    dropControllers();
    env.reset();
    dataLayerClosed();
    UnitsFixture::TearDown();
  }
  // Frees what the test's screens worked on, once the screens are gone.
  virtual void dropControllers() {}
  // Puts back what the data layer restored when it ended.
  virtual void dataLayerClosed() {}

  // Opens `screen` at `route` on the navigator; the navigator owns it.
  void open(QWidget* screen, const char* route) {
    startDetached(nav->push(std::make_unique<Route>(RouteSettings{route, {}}, screen)), "test");
  }

  std::unique_ptr<DataLayerEnv> env;
  QWidget* window = nullptr;
  Navigator* nav = nullptr;
};
