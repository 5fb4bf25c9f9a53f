#pragma once

#include <QtGlobal>

class QLabel;
class QString;
class QWidget;

// A label of plain text (never read as rich text: names and messages come from users and
// servers), wrapped at word breaks, in `px` pixels. `weight` (a QFont::Weight) is set only
// when given, so a label without one keeps the weight the style sheet gives it; `name`, when
// given, is its object name.
QLabel* wrappedLabel(QWidget* parent, const QString& text, qreal px, int weight = -1, const char* name = nullptr);
