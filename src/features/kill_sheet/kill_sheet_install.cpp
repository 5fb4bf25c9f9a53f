#include "features/kill_sheet/kill_sheet_install.h"

#include "core/routing/app_routes.h"
#include "features/kill_sheet/advanced/advanced_surface_sheet_screen.h"
#include "features/kill_sheet/controllers/lite_kill_sheet_controller.h"
#include "features/kill_sheet/screens/kill_sheet_list_screen.h"
#include "features/kill_sheet/screens/lite_surface_sheet_screen.h"
#include "features/kill_sheet/screens/surface_kill_sheet_screen.h"

namespace KillSheetFamily {
void install(std::function<LiteKillSheetController*()> lite, std::function<AdvancedSurfaceSheetController*()> advanced,
             std::function<MudPumpController*()> pumps, std::function<DatasheetController*()> sheets) {
  AppRoutes::registerScreen("/kill_sheet", [](const RouteSettings&) -> QWidget* { return new KillSheetListScreen; });
  AppRoutes::registerScreen("/kill_sheet/general",
                            [lite](const RouteSettings&) -> QWidget* { return new LiteSurfaceSheetScreen(lite()); });
  AppRoutes::registerScreen("/kill_sheet/advanced", [advanced, sheets](const RouteSettings&) -> QWidget* {
    return new AdvancedSurfaceSheetScreen(advanced(), nullptr, sheets());
  });
  // Opened with a saved classic document, or as a new sheet.
  AppRoutes::registerScreen("/kill_sheet/surface", [pumps, sheets](const RouteSettings& s) -> QWidget* {
    std::optional<KillSheetData> data;
    if (s.arguments.canConvert<KillSheetData>()) data = s.arguments.value<KillSheetData>();
    return new SurfaceKillSheetScreen(data, pumps(), sheets());
  });
}
}  // namespace KillSheetFamily
