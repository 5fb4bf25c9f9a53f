#pragma once

#include "core/l10n/app_language.h"
#include "core/runtime/change_notifier.h"

#include <QLocale>
#include <QStringList>
#include <optional>

class AppLocalizations;

// The user's language choice: one of the seven languages, or none to follow the device.
// Kept in Preferences under "app_language" as the bare code; absent when following the device.
class LocaleController : public ChangeNotifier {
  Q_OBJECT
 public:
  static constexpr const char* kPreferenceKey = "app_language";

  static LocaleController& instance();

  // The chosen language's locale, or none when the app follows the device.
  std::optional<QLocale> chosen() const { return chosen_; }
  // The chosen language; without a choice, the device's primary language; English
  // when that is none of the seven. Never none.
  const AppLanguage& current() const;
  // What the interface shows: the choice; without one, the first of the device's
  // preferred languages that is one of the seven; else English.
  const AppLanguage& displayLanguage() const;

  // Sets the choice (none follows the device), notifies, then stores it. A failed
  // write is ignored: the choice stays in force for this run.
  void select(const AppLanguage* language);

  // The settings menu's subtitle of the language row.
  QString menuSubtitle(const AppLocalizations& strings) const;

  // The device's preferred languages, first the primary one (BCP 47 names).
  static QStringList deviceLanguages();
  // Test seams: fixed device languages (none restores the system's), and dropping the
  // instance so the next instance() reads the stored choice again as after a restart.
  static void setDeviceLanguages(std::optional<QStringList> languages);
  static void resetInstance();

 private:
  LocaleController();
  void loadStoredChoice();

  std::optional<QLocale> chosen_;
};
