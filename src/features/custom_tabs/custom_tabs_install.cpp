#include "features/custom_tabs/custom_tabs_install.h"

#include "features/custom_tabs/screens/custom_tabs_screen.h"

namespace CustomTabsFamily {
void install() { registerCustomTabScreens(); }
}  // namespace CustomTabsFamily
