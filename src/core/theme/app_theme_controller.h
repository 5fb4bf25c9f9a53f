#pragma once

#include "core/runtime/change_notifier.h"
#include "core/theme/app_theme.h"

class Preferences;

enum class ThemeMode { system, light, dark };

// The user's light, dark or system-following appearance, kept in "app_theme_mode".
class AppThemeController : public ChangeNotifier {
  Q_OBJECT
 public:
  // Starts in system mode and loads the stored mode; `prefs` defaults to the process store.
  explicit AppThemeController(Preferences* prefs = nullptr, QObject* parent = nullptr);

  ThemeMode mode() const { return mode_; }
  // Sets the mode and notifies at once; the preference write follows and its
  // failure does not undo the change on screen.
  void setThemeMode(ThemeMode mode);

  AppTheme theme() const;      // light, from the brand palette
  AppTheme darkTheme() const;  // dark, from the brand palette
  // The theme in force for `mode`, with the platform's appearance deciding in system mode.
  AppTheme current(bool platformIsDark) const;

  static QString storedForm(ThemeMode mode);  // "ThemeMode.dark"
  // The controller the root view made (the last one alive), for the settings menu.
  static AppThemeController* active();
  ~AppThemeController() override;
  static constexpr const char* kPreferenceKey = "app_theme_mode";

 private:
  void load();
  Preferences* prefs_;
  ThemeMode mode_ = ThemeMode::system;
};

// Whether the platform's own appearance is dark (judged from its default palette).
bool platformPrefersDark();
