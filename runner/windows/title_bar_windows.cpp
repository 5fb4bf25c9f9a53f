#include "title_bar.h"

#include <QSettings>
#include <QWidget>
#include <dwmapi.h>
#include <windows.h>

// Dark title bar when the user chose the dark app theme ("AppsUseLightTheme" 0);
// a missing or non-DWORD value leaves the system default.
void applyTitleBarTheme(QWidget* window) {
  QSettings personalize("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                        QSettings::NativeFormat);
  const QVariant v = personalize.value("AppsUseLightTheme");
  if (!v.isValid() || v.typeId() != QMetaType::Int) return;
  BOOL dark = v.toInt() == 0 ? TRUE : FALSE;
  DwmSetWindowAttribute(reinterpret_cast<HWND>(window->winId()), 20 /* DWMWA_USE_IMMERSIVE_DARK_MODE */, &dark,
                        sizeof dark);
}
