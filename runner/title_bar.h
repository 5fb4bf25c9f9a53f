#pragma once

class QWidget;

// Gives the title bar the user's light or dark app theme where the system lets a
// program choose; elsewhere the window manager decides and this does nothing.
void applyTitleBarTheme(QWidget* window);
