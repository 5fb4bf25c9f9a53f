#include "features/settings/settings_install.h"

#include "features/settings/screens/app_menu_screen.h"
#include "features/settings/screens/notifications_screen.h"

namespace SettingsFamily {
void install() {
  registerNotificationsScreen();
  registerMenuScreen();
}
}  // namespace SettingsFamily
