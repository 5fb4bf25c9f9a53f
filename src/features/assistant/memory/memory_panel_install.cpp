#include "features/assistant/memory/memory_panel_install.h"

#include "core/routing/app_routes.h"
#include "features/assistant/memory/memory_panel_screen.h"

namespace MemoryPanelRoutes {
void install() {
  AppRoutes::registerScreen(QStringLiteral("/memory_panel"),
                            [](const RouteSettings&) { return MemoryPanelScreen::makePage(); });
}
}  // namespace MemoryPanelRoutes
