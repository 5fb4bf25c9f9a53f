#include "features/files/files_install.h"

#include "core/routing/app_routes.h"
#include "features/files/assistant/agent_store.h"
#include "features/files/screens/my_files_screen.h"
#include "features/files/screens/shared_brain_screen.h"

namespace FilesFamily {
void install() {
  AppRoutes::registerScreen("/my_files", [](const RouteSettings&) { return new MyFilesScreen; });
  // "/brain/<token>": the route's arguments carry the token.
  AppRoutes::registerScreen("/brain/",
                            [](const RouteSettings& s) { return new SharedBrainScreen(s.arguments.toString()); });
  installAgentStore();
}
}  // namespace FilesFamily
