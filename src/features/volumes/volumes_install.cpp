#include "features/volumes/volumes_install.h"

#include "core/routing/app_routes.h"
#include "features/volumes/screens/volume_screen.h"

namespace VolumesFamily {
void install(std::function<DatasheetController*()> sheets) {
  AppRoutes::registerScreen("/volumes",
                            [sheets](const RouteSettings&) -> QWidget* { return new AdvancedVolumeScreen(sheets()); });
}
}  // namespace VolumesFamily
