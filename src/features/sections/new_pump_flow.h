#pragma once

#include "features/shared/models/well_records.h"

#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QWidget;

namespace pumpparts {

// The add flow of both pump sections: the crew chooses between a new pump and a saved one
// (then picks it), and fills the pump dialog. `defaultName` names the new pump once the
// source is chosen, or answers none when the sheet has gone meanwhile, which ends the flow.
// Answers none when the crew backs out or `context` has gone before the pump dialog.
QCoro::Task<std::optional<AdvancedMudPump>> askNewPump(QWidget* context,
                                                       std::function<std::optional<QString>()> defaultName);

}  // namespace pumpparts
