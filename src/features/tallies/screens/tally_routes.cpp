#include "features/tallies/screens/tally_routes.h"

#include "features/tallies/screens/tally_editor_screen.h"
#include "features/tallies/widgets/catalogue_picker.h"

namespace TallyScreens {
void registerRoutes() { TallyEditorScreen::registerRoutes(); }
void setCatalogue(std::function<QList<TubularData>()> rows) { CataloguePicker::setSource(std::move(rows)); }
QList<TubularData> builtInCatalogue() { return CataloguePicker::builtInRows(); }
}  // namespace TallyScreens
