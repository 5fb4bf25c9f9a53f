#include "features/kill_sheet_advanced/kill_sheet_advanced_install.h"

#include "core/routing/app_routes.h"
#include "features/kill_sheet_advanced/screens/advanced_surface_sheet_screen.h"

namespace KillSheetAdvancedFamily {
void install(std::function<AdvancedSurfaceSheetController*()> sheet, std::function<DatasheetController*()> sheets) {
  AppRoutes::registerScreen("/kill_sheet/advanced", [sheet, sheets](const RouteSettings&) -> QWidget* {
    return new AdvancedSurfaceSheetScreen(sheet(), nullptr, sheets());
  });
}
}  // namespace KillSheetAdvancedFamily
