#include "core/auth/app_owner.h"
#include "core/routing/app_routes.h"
#include "core/routing/navigator.h"
#include "core/cloud/firebase_ready.h"
#include "root/kestrove_app.h"
#include "core/diagnostics/detached_task.h"
#include "fakes/memory_preferences.h"
#include "features/datasheets/controllers/datasheet_controller.h"
#include "features/datasheets/screens/datasheet_screen.h"
#include "features/mud_pumps/controllers/mud_pump_controller.h"
#include "features/mud_pumps/screens/mud_pump_detail_screen.h"
#include "features/mud_pumps/screens/mud_pump_list_screen.h"

#include <gtest/gtest.h>

// The root view serves the pump library and the data sheets with its own controllers, each
// made when a screen first asks for it and kept.
TEST(FeatureRoutes, PumpsAndDataSheetsOpenOnTheRootViewsControllers) {
  MemoryPreferences prefs;
  prefs.install();
  FirebaseReady::resetForTesting();
  AppOwner::set(AppOwner::kGuest);
  KestroveApp app;
  app.resize(1280, 720);
  app.show();
  EXPECT_FALSE(app.findChild<MudPumpController*>());  // none before a screen reads it
  EXPECT_TRUE(AppRoutes::hasScreen("/mud_pumps"));
  EXPECT_TRUE(AppRoutes::hasScreen("/datasheets"));
  EXPECT_TRUE(AppRoutes::hasScreen("/mud_pumps/detail"));
  EXPECT_FALSE(AppRoutes::names().contains("/mud_pumps/detail"));  // pushed with a pump only

  startDetached(app.mainNavigator()->pushNamed("/mud_pumps"), "test");
  ASSERT_TRUE(app.mainNavigator()->top());
  EXPECT_TRUE(app.mainNavigator()->top()->widget()->findChild<MudPumpListScreen*>() ||
              qobject_cast<MudPumpListScreen*>(app.mainNavigator()->top()->widget()));
  MudPumpController* pumps = &app.mudPumps();
  EXPECT_EQ(&app.mudPumps(), pumps);
  EXPECT_EQ(app.findChildren<MudPumpController*>().size(), 1);

  startDetached(app.mainNavigator()->pushNamed("/datasheets"), "test");
  QWidget* top = app.mainNavigator()->top()->widget();
  EXPECT_TRUE(qobject_cast<DatasheetScreen*>(top) || top->findChild<DatasheetScreen*>());
  EXPECT_EQ(&app.dataSheets(), &app.dataSheets());
  EXPECT_EQ(app.findChildren<DatasheetController*>().size(), 1);
}
