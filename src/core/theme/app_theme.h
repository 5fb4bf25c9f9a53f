#pragma once

#include "core/theme/color_scheme.h"

#include <QPalette>
#include <QString>

// A complete look for the widgets: the scheme, the palette the style draws with,
// and the style sheet that gives app bars, cards, buttons, inputs, sheets, dialogs
// and snack bars their shapes and colours.
struct AppTheme {
  ColorScheme scheme;
  QPalette palette;
  QString styleSheet;
  // Every popup menu's own style sheet (see applyMenuLook).
  QString menuStyleSheet;
  QString fontFallback = QStringLiteral("Noto Sans Arabic");
};

// Built anew on every call: a change of scheme is followed at once.
AppTheme buildTheme(const ColorScheme& scheme);

// The scheme of the theme the shell applied last (the brand light scheme before that);
// views that paint their own colours read it.
const ColorScheme& schemeInForce();
void setSchemeInForce(const ColorScheme& scheme);

// The app bar's colour in light and dark appearance alike, and the colour of its title,
// icons and back arrow.
inline constexpr quint32 kAppBarColor = 0xFF123D66;
inline constexpr quint32 kOnAppBarColor = 0xFFFFFFFF;

// Gives every popup menu of the app, now and from now on, `theme`'s menu look as its own
// style sheet (before any rules the menu's code gave it). A menu is a child of the widget
// that opens it and so takes in the style sheets of every widget above it: a container's
// bare "background: transparent" reaches the menu too, which a display without a
// compositor then shows black. A widget's own style sheet outranks every inherited one.
// A theme without a menu style sheet takes the look away again.
void applyMenuLook(const AppTheme& theme);
