#pragma once

// Adds or edits a custom column: title, unit and an optional formula in A1 form kept in
// the stored form with relative rows; columns can be kept as templates and taken from a
// template or another saved tally.

#include <qcoro/qcorotask.h>

#include <QWidget>
#include <optional>

class TallyEditorController;

QCoro::Task<void> showColumnEditor(QWidget* context, TallyEditorController& c,
                                   std::optional<QString> columnId = std::nullopt);
