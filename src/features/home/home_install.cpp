#include "features/home/home_install.h"

#include "core/routing/app_routes.h"
#include "features/home/screens/dashboard_screen.h"
#include "features/home/screens/kestrove_ai_screen.h"

namespace HomeFamily {
void install() {
  AppRoutes::registerScreen("/dashboard", [](const RouteSettings&) { return new DashboardScreen; });
  registerKestroveAiScreen();
}
}  // namespace HomeFamily
