#pragma once

// The translated-screen tests' language switch: the catalogue of `code` loaded (within five
// seconds) and the language chosen, the layout direction left as it is, then a few turns of
// the event loop so the screens take it.

#include "core/l10n/app_language.h"
#include "core/l10n/app_strings.h"
#include "core/l10n/locale_controller.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFuture>
#include <QLatin1String>
#include <QLocale>

namespace screenlang {

inline void settle() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

inline void useLanguage(const char* code) {
  auto loading = AppStrings::load(QLocale(QLatin1String(code)));
  QElapsedTimer waited;
  waited.start();
  while (!loading.isFinished() && waited.elapsed() < 5000) QCoreApplication::processEvents();
  LocaleController::instance().select(AppLanguage::find(QLatin1String(code)));
  settle();
}

}  // namespace screenlang
