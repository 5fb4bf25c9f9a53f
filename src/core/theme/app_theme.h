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
