#pragma once

class QWidget;

// Gives `w` its own font at `px` pixels and, when `weight` (a QFont::Weight) is given, that
// weight; a widget without one keeps the weight it had. The labels and buttons of the screens
// size their texts in pixels so that they match the painted views beside them.
void setPixelFont(QWidget* w, int px, int weight = -1);
