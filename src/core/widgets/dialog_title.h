#pragma once

class QLabel;
class QString;
class QWidget;

// The title at the top of a dialog or bottom sheet: 18 px bold, wrapped, named
// "dialogTitle" so the style sheet and tests find it.
QLabel* dialogTitle(const QString& text, QWidget* parent);
