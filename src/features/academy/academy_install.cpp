#include "features/academy/academy_install.h"

#include "core/routing/deferred_screens.h"
#include "features/academy/academy_screens.h"

#include <QVariant>

namespace AcademyRoutes {

void install() {
  DeferredScreens::setPageBuilder(QStringLiteral("/academy"), DeferredPageBuilder([](const QVariant& arguments) -> QWidget* {
    std::optional<QString> item;
    if (arguments.typeId() == QMetaType::QString && !arguments.toString().isEmpty()) item = arguments.toString();
    return new AcademyHomeScreen(item);
  }));
}

}  // namespace AcademyRoutes
