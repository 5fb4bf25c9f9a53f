#include "core/theme/app_theme_controller.h"

#include "core/platform/preferences.h"
#include "core/theme/app_palettes.h"

#include <QDebug>
#include <QGuiApplication>
#include <QStyleHints>

namespace {
AppThemeController*& activeSlot() {
  static AppThemeController* c = nullptr;
  return c;
}
}  // namespace

AppThemeController* AppThemeController::active() { return activeSlot(); }

AppThemeController::~AppThemeController() {
  if (activeSlot() == this) activeSlot() = nullptr;
}

AppThemeController::AppThemeController(Preferences* prefs, QObject* parent)
    : ChangeNotifier(parent), prefs_(prefs ? prefs : &Preferences::instance()) {
  activeSlot() = this;
  load();
}

QString AppThemeController::storedForm(ThemeMode mode) {
  switch (mode) {
    case ThemeMode::light: return QStringLiteral("ThemeMode.light");
    case ThemeMode::dark: return QStringLiteral("ThemeMode.dark");
    case ThemeMode::system: break;
  }
  return QStringLiteral("ThemeMode.system");
}

void AppThemeController::load() {
  if (auto stored = prefs_->getString(kPreferenceKey)) {
    mode_ = ThemeMode::system;
    for (ThemeMode m : {ThemeMode::system, ThemeMode::light, ThemeMode::dark})
      if (storedForm(m) == *stored) {
        mode_ = m;
        break;
      }
  }
  notifyChanged();
}

void AppThemeController::setThemeMode(ThemeMode mode) {
  mode_ = mode;
  notifyChanged();
  if (!prefs_->setString(kPreferenceKey, storedForm(mode))) qWarning() << "Theme mode could not be saved";
}

AppTheme AppThemeController::theme() const { return buildTheme(AppPalettes::brand().light); }
AppTheme AppThemeController::darkTheme() const { return buildTheme(AppPalettes::brand().dark); }

AppTheme AppThemeController::current(bool platformIsDark) const {
  const bool dark = mode_ == ThemeMode::dark || (mode_ == ThemeMode::system && platformIsDark);
  return dark ? darkTheme() : theme();
}

bool platformPrefersDark() {
  // Read once, before the shell puts its own palette on the application: later the
  // application palette is ours and says nothing of the platform.
  static const bool dark = [] {
    const QPalette p = QGuiApplication::palette();
    return p.color(QPalette::Window).lightnessF() < p.color(QPalette::WindowText).lightnessF();
  }();
  return dark;
}
