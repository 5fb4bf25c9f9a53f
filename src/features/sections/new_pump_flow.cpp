#include "features/sections/new_pump_flow.h"

#include "features/sections/pump_dialogs.h"
#include "features/sections/pump_section_parts.h"

#include <QPointer>
#include <QWidget>

namespace pumpparts {

QCoro::Task<std::optional<AdvancedMudPump>> askNewPump(QWidget* context,
                                                       std::function<std::optional<QString>()> defaultName) {
  QPointer<QWidget> self(context);
  const std::optional<bool> imported = co_await choosePumpSource(context);
  if (!self || !imported) co_return std::nullopt;
  const std::optional<QString> name = defaultName();
  if (!name) co_return std::nullopt;
  std::optional<AdvancedMudPump> templatePump;
  if (*imported) {
    templatePump = co_await AdvancedInputDialogs::showSavedPumpsDialog(context);
    if (!self || !templatePump) co_return std::nullopt;
  }
  co_return co_await AdvancedInputDialogs::showMudPumpDialog(context, *name, std::nullopt, templatePump);
}

}  // namespace pumpparts
