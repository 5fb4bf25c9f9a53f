#include "features/tallies/screens/tally_routes.h"

#include "core/routing/navigator.h"
#include "features/tallies/screens/tally_editor_screen.h"
#include "features/tallies/string_builder/string_builder_screen.h"
#include "features/tallies/widgets/catalogue_picker.h"

#include <QPointer>
#include <qcoro/qcorotask.h>

namespace {

// A part of a combined string, edited on its own editor page; the sheet "Done" or back hands
// back is the part's new content (none when the page went without an answer).
QCoro::Task<std::optional<TallySheet>> editStringPart(QWidget* from, TallySheet sheet, std::optional<int> row) {
  Navigator* nav = from ? Navigator::of(from) : nullptr;
  if (!nav) co_return std::nullopt;
  TallyEditorOptions o;
  o.kind = sheet.kind;
  o.sheet = std::move(sheet);
  o.partOfString = true;
  o.rowToFocus = row;
  auto* screen = new TallyEditorScreen(std::move(o));
  auto pushing = nav->push(std::make_unique<Route>(RouteSettings{QString(), {}}, screen));
  const QVariant result = co_await pushing;
  if (!result.canConvert<TallySheet>()) co_return std::nullopt;
  co_return result.value<TallySheet>();
}

}  // namespace

namespace TallyScreens {
void registerRoutes() {
  TallyEditorScreen::registerRoutes();
  StringBuilderScreen::setPartEditor(editStringPart);
}
void setCatalogue(std::function<QList<TubularData>()> rows) { CataloguePicker::setSource(std::move(rows)); }
QList<TubularData> builtInCatalogue() { return CataloguePicker::builtInRows(); }
}  // namespace TallyScreens
