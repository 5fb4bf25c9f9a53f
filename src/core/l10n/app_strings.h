#pragma once

#include <QFuture>
#include <QLocale>
#include <QString>
#include <functional>

class AppLocalizations;

// The registry of the message catalogues. English is built in and always at hand; each
// other language is made on its first load and then kept for the life of the process.
// Lookups use the locale's language code only (region and script never matter).
class AppStrings {
 public:
  using Loader = std::function<QFuture<const AppLocalizations*>()>;

  static const AppLocalizations& english();
  // The bare language code of a locale, legacy codes replaced ("iw" -> "he").
  static QString languageCode(const QLocale& locale);
  static bool isSupported(const QLocale& locale);
  // Completed at once for English, a loaded language and an unsupported one (English);
  // pending while a language is being loaded, and the same pending result for every
  // caller meanwhile. A failed load is not cached: the next call starts a new one.
  static QFuture<const AppLocalizations*> load(const QLocale& locale);
  // The loaded catalogue of the locale's language, else English. Never waits.
  static const AppLocalizations& of(const QLocale& locale);
  // The catalogue of LocaleController's current language; English when anything fails.
  static const AppLocalizations& current();
  // Start-up warm-up: loads the device language's catalogue, ignoring failure.
  static void warmUp(const QLocale& deviceLocale);

  // Test seams. setLoader replaces one language's loader (an empty function restores
  // the built-in one); reset forgets every loaded and loading language but English.
  static void setLoader(const QString& code, Loader loader);
  static void reset();
};
