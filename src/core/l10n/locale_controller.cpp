#include "core/l10n/locale_controller.h"

#include "core/l10n/app_strings.h"
#include "core/platform/preferences.h"
#include "l10n/language_picker_texts.h"

#include <memory>

namespace {

std::unique_ptr<LocaleController>& slot() {
  static std::unique_ptr<LocaleController> instance;
  return instance;
}

std::optional<QStringList>& fixedDeviceLanguages() {
  static std::optional<QStringList> languages;
  return languages;
}

const AppLanguage& languageOf(const QLocale& locale) {
  const AppLanguage* l = AppLanguage::find(AppStrings::languageCode(locale));
  return l ? *l : AppLanguage::english();
}

}  // namespace

LocaleController& LocaleController::instance() {
  auto& s = slot();
  if (!s) s.reset(new LocaleController());
  return *s;
}

void LocaleController::resetInstance() { slot().reset(); }

LocaleController::LocaleController() { loadStoredChoice(); }

void LocaleController::loadStoredChoice() {
  try {
    const std::optional<QString> code = Preferences::instance().getString(QString::fromLatin1(kPreferenceKey));
    if (!code) return;
    // A code that is not one of the seven is ignored (and left in the store).
    if (const AppLanguage* l = AppLanguage::find(*code)) chosen_ = l->locale();
  } catch (...) {
  }
}

QStringList LocaleController::deviceLanguages() {
  if (fixedDeviceLanguages()) return *fixedDeviceLanguages();
  return QLocale::system().uiLanguages();
}

void LocaleController::setDeviceLanguages(std::optional<QStringList> languages) {
  fixedDeviceLanguages() = std::move(languages);
}

const AppLanguage& LocaleController::current() const {
  if (chosen_) return languageOf(*chosen_);
  const QStringList device = deviceLanguages();
  return device.isEmpty() ? AppLanguage::english() : languageOf(QLocale(device.front()));
}

const AppLanguage& LocaleController::displayLanguage() const {
  if (chosen_) return languageOf(*chosen_);
  for (const QString& name : deviceLanguages()) {
    if (const AppLanguage* l = AppLanguage::find(AppStrings::languageCode(QLocale(name)))) return *l;
  }
  return AppLanguage::english();
}

void LocaleController::select(const AppLanguage* language) {
  chosen_ = language ? std::optional<QLocale>(language->locale()) : std::nullopt;
  notifyChanged();
  try {
    Preferences& prefs = Preferences::instance();
    const QString key = QString::fromLatin1(kPreferenceKey);
    if (language) prefs.setString(key, language->code);
    else prefs.remove(key);
  } catch (...) {
  }
}

QString LocaleController::menuSubtitle(const AppLocalizations& strings) const {
  if (chosen_) return current().nativeName;
  return languagePickerTexts(strings).deviceLanguage() + QStringLiteral(" · ") + current().nativeName;
}
