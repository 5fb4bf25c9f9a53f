/*
 * Registers a factory for each of the gate's two paths, both building a new AuthGate, then calls
 * registerAuthScreens() for the rest.
 */
#include "features/auth/auth_install.h"

#include "core/routing/app_routes.h"
#include "features/auth/screens/auth_gate.h"
#include "features/auth/screens/login_screen.h"

namespace AuthFamily {
void install() {
  AppRoutes::registerScreen("/", [](const RouteSettings&) { return new AuthGate; });
  AppRoutes::registerScreen("/auth_gate", [](const RouteSettings&) { return new AuthGate; });
  registerAuthScreens();
}
}  // namespace AuthFamily
