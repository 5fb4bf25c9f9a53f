#include "features/trip_sheet/trip_sheet_install.h"

#include "features/datasheets/controllers/datasheet_controller.h"
#include "features/trip_sheet/screens/trip_screens.h"

namespace TripSheetFamily {
void install(std::function<TripController*()> trip, std::function<DatasheetController*()> sheets) {
  TripScreens::setController(std::move(trip));
  TripScreens::setTubulars([sheets]() -> QList<TubularData> {
    DatasheetController* c = sheets();
    return c ? c->allTubulars() : QList<TubularData>{};
  });
  TripScreens::registerRoutes();
}
}  // namespace TripSheetFamily
