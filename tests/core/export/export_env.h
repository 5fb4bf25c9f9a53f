#pragma once

#include <QLocale>

#include "core/export/pdf_fonts.h"
#include "core/l10n/app_strings.h"
#include "core/l10n/locale_controller.h"
#include "core/l10n/app_language.h"
#include "core/runtime/fake_clock.h"
#include "fakes/memory_preferences.h"

// Export tests run in a language of their choice, on the fake clock, with in-memory
// preferences; the fonts come from the build's data folder.
class ExportEnv {
 public:
  explicit ExportEnv(const QString& code = QStringLiteral("en")) {
    prefs.install();
    clock.install();
    language(code);
  }
  ~ExportEnv() { LocaleController::instance().select(nullptr); }
  void language(const QString& code) {
    for (const AppLanguage& l : AppLanguage::all())
      if (l.code == code) {
        AppStrings::load(l.locale()).waitForFinished();
        LocaleController::instance().select(&l);
      }
  }
  MemoryPreferences prefs;
  FakeClock clock{QDateTime(QDate(2026, 3, 7), QTime(9, 5), Qt::LocalTime)};
};
