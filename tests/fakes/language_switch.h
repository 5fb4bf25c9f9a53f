#pragma once

// Puts a language of the catalogue in force as the shell does (the catalogue loaded, the
// language chosen, the reading direction set), and English, left to right, again when it
// goes.

#include "core/l10n/app_language.h"
#include "core/l10n/app_strings.h"
#include "core/l10n/locale_controller.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFuture>
#include <QLocale>

class LanguageSwitch {
 public:
  explicit LanguageSwitch(const QString& code) { apply(code); }
  LanguageSwitch(const LanguageSwitch&) = delete;
  LanguageSwitch& operator=(const LanguageSwitch&) = delete;
  ~LanguageSwitch() { apply(QStringLiteral("en")); }

  // The language in force, and the screens told of it.
  static void apply(const QString& code) {
    select(code);
    QCoreApplication::processEvents();
  }
  // The catalogue loaded (within five seconds), the language chosen and the direction set.
  static void select(const QString& code) {
    auto loading = AppStrings::load(QLocale(code));
    QElapsedTimer waited;
    waited.start();
    while (!loading.isFinished() && waited.elapsed() < 5000) QCoreApplication::processEvents();
    LocaleController::instance().select(code == QLatin1String("en") ? nullptr : AppLanguage::find(code));
    QApplication::setLayoutDirection(code == QLatin1String("ar") ? Qt::RightToLeft : Qt::LeftToRight);
  }
};
