#pragma once

// Puts the brand's light theme in force as the shell does (scheme, then palette and style
// sheet and the menus' look), the dark one on request, and the light one again when it goes.

#include "core/theme/app_palettes.h"
#include "core/theme/app_theme.h"

#include <QApplication>

class ThemeSwitch {
 public:
  ThemeSwitch() { apply(false); }
  ThemeSwitch(const ThemeSwitch&) = delete;
  ThemeSwitch& operator=(const ThemeSwitch&) = delete;
  ~ThemeSwitch() { apply(false); }

  // The theme put in force.
  static AppTheme apply(bool dark) {
    const ColorScheme& scheme = dark ? AppPalettes::brand().dark : AppPalettes::brand().light;
    const AppTheme t = buildTheme(scheme);
    setSchemeInForce(scheme);
    qApp->setPalette(t.palette);
    qApp->setStyleSheet(t.styleSheet);
    applyMenuLook(t);
    return t;
  }
};
