/*
 * Registers the builder that makes the staff console's screen for its deferred route and hands the
 * route's arguments to that screen.
 */
#include "features/admin/admin_install.h"

#include "core/routing/deferred_screens.h"
#include "features/admin/screens/admin_dashboard_screen.h"

namespace AdminRoutes {

void install() {
  DeferredScreens::setPageBuilder(
      QStringLiteral("/admin_dashboard"),
      DeferredPageBuilder([](const QVariant& arguments) -> QWidget* { return new AdminDashboardScreen(arguments); }));
}

}  // namespace AdminRoutes
