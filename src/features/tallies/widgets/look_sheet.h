#pragma once

// The look of a tally's table: grid theme, row colours, column colours and alignment.
// Every change is one undo step that applies at once.

#include <qcoro/qcorotask.h>

#include <QWidget>

class TallyEditorController;

QCoro::Task<void> showLookSheet(QWidget* context, TallyEditorController& c);
