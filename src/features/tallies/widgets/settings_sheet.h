#pragma once

// The tally settings: entry, numbers, joint ranges, row order and the columns shown.
// Every change applies at once to every tally screen.

#include <qcoro/qcorotask.h>

#include <QWidget>

class TallyEditorController;

QCoro::Task<void> showTallySettings(QWidget* context, TallyEditorController* editor = nullptr);
