#pragma once

#include "core/routing/navigator.h"
#include "fakes/data_layer_env.h"
#include "support/stand_in_cloud.h"
#include "support/stand_in_server.h"

#include <gtest/gtest.h>

#include <QSize>
#include <QString>
#include <QWidget>

// A page of the admin console under test: the admin functions served by `server` (each
// fixture sets its handler), the cloud pointed at it, and a window with a navigator that
// the fixture builds, signs staff in for and shows in its own order.
class AdminConsoleTest : public ::testing::Test {
 protected:
  void TearDown() override { delete window; }
  void buildWindow(QSize size) {
    window = new QWidget;
    window->resize(size);
    nav = new Navigator(window);
    nav->resize(size);
  }
  template <typename W = QWidget>
  W* find(const QString& name) const {
    return window->findChild<W*>(name);
  }

  DataLayerEnv env;
  DataLayerEnv::Cloud cloud;
  StandInServer server;
  StandInCloudScope cloudScope{server};
  QWidget* window = nullptr;
  Navigator* nav = nullptr;
};
