#include "features/datasheets/datasheets_install.h"

#include "core/routing/app_routes.h"
#include "features/datasheets/controllers/datasheet_controller.h"
#include "features/datasheets/screens/datasheet_screen.h"

namespace DatasheetsFamily {
void install(std::function<DatasheetController*()> sheets) {
  AppRoutes::registerScreen("/datasheets",
                            [sheets](const RouteSettings&) -> QWidget* { return new DatasheetScreen(sheets()); });
}
}  // namespace DatasheetsFamily
