#pragma once

class QBoxLayout;
class QProgressBar;
class QString;
class QWidget;

// While a list loads: a thin running bar (160 x 4, no text) held in the middle of `column`
// between two stretches, named `name` for the tests.
QProgressBar* addWaitingBar(QBoxLayout* column, QWidget* parent, const QString& name);
