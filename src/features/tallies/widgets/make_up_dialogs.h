#pragma once

// The dialogs behind the details bar's chips: the pipe's make-up loss, the mud weight,
// the tops of liner, and a row's effective length with how it was worked out.

#include "features/tallies/models/tally_format.h"

#include <qcoro/qcorotask.h>

#include <QWidget>
#include <functional>
#include <optional>

class TallyEditorController;

QCoro::Task<void> editMakeUpLoss(QWidget* context, TallyEditorController& c);
// Calls back with the value in ppg (none for a blank text); not at all for other text or cancel.
QCoro::Task<void> editMudWeight(QWidget* context, std::optional<double> ppg, TallyFormat format,
                                std::function<void(std::optional<double>)> done);
QCoro::Task<void> editTops(QWidget* context, TallyEditorController& c);
QCoro::Task<void> showEffectiveLength(QWidget* context, TallyEditorController& c, int index);
