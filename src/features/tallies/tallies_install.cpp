#include "features/tallies/tallies_install.h"

#include "core/routing/deferred_screens.h"
#include "features/datasheets/controllers/datasheet_controller.h"
#include "features/tallies/home/tallies_home_route.h"
#include "features/tallies/inventory/inventory_screen.h"
#include "features/tallies/screens/tally_routes.h"
#include "features/tallies/string_builder/string_builder_screen.h"

namespace TalliesFamily {
void install(std::function<DatasheetController*()> sheets) {
  TallyScreens::registerRoutes();
  for (const char* route : {"/bha", "/tallies"})
    DeferredScreens::setPageBuilder(route, [] { return makeTalliesHome(); });
  registerStringBuilderScreen();
  DeferredScreens::setPageBuilder("/tallies/inventory", [] { return new InventoryScreen; });
  TallyScreens::setCatalogue([sheets]() -> QList<TubularData> {
    DatasheetController* c = sheets();
    return c ? c->allTubulars() : TallyScreens::builtInCatalogue();
  });
}
}  // namespace TalliesFamily
