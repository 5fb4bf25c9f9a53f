#include "core/l10n/app_strings.h"

#include "core/l10n/app_language.h"
#include "core/l10n/locale_controller.h"
#include "l10n/app_localizations_fwd.h"

#include <QHash>
#include <QPromise>
#include <memory>
#include <stdexcept>

namespace {

using Factory = AppLocalizations* (*)();

struct Registry {
  // Built-in catalogues, made once per language and never freed: views borrow them.
  QHash<QString, const AppLocalizations*> made;
  QHash<QString, AppStrings::Loader> overrides;
  QHash<QString, const AppLocalizations*> loaded;
  QHash<QString, QFuture<const AppLocalizations*>> loading;
};

Registry& registry() {
  // Never destroyed, so the catalogues it lends stay reachable until the process ends.
  static Registry& r = *new Registry;
  return r;
}

Factory factoryFor(const QString& code) {
  if (code == u"en") return &l10n::newAppLocalizationsEn;
  if (code == u"ar") return &l10n::newAppLocalizationsAr;
  if (code == u"es") return &l10n::newAppLocalizationsEs;
  if (code == u"fr") return &l10n::newAppLocalizationsFr;
  if (code == u"pt") return &l10n::newAppLocalizationsPt;
  if (code == u"ru") return &l10n::newAppLocalizationsRu;
  if (code == u"zh") return &l10n::newAppLocalizationsZh;
  return nullptr;
}

const AppLocalizations* builtIn(const QString& code) {
  auto& made = registry().made;
  auto it = made.find(code);
  if (it != made.end()) return it.value();
  Factory f = factoryFor(code);
  const AppLocalizations* c = f ? f() : nullptr;
  made.insert(code, c);
  return c;
}

QFuture<const AppLocalizations*> failedLoad(std::exception_ptr error) {
  QPromise<const AppLocalizations*> failed;
  failed.start();
  failed.setException(std::move(error));
  failed.finish();
  return failed.future();
}

}  // namespace

const AppLocalizations& AppStrings::english() { return *builtIn(QStringLiteral("en")); }

QString AppStrings::languageCode(const QLocale& locale) {
  if (locale.language() == QLocale::C || locale.language() == QLocale::AnyLanguage) return QString();
  return QLocale::languageToCode(locale.language());
}

bool AppStrings::isSupported(const QLocale& locale) { return AppLanguage::find(languageCode(locale)) != nullptr; }

QFuture<const AppLocalizations*> AppStrings::load(const QLocale& locale) {
  Registry& r = registry();
  const QString code = languageCode(locale);
  if (code == u"en") return QtFuture::makeReadyFuture(&english());
  if (auto it = r.loaded.find(code); it != r.loaded.end()) return QtFuture::makeReadyFuture(it.value());
  if (!isSupported(locale)) return QtFuture::makeReadyFuture(&english());
  if (auto it = r.loading.find(code); it != r.loading.end()) {
    // A load abandoned by its loader ends cancelled without reaching the continuation
    // below; it failed, so it must not stand in for every later request.
    if (!it.value().isCanceled()) return it.value();
    r.loading.erase(it);
  }

  Loader loader = r.overrides.value(code);
  QFuture<const AppLocalizations*> started;
  if (loader) {
    try {
      started = loader();
    } catch (...) {
      started = failedLoad(std::current_exception());
    }
  } else {
    started = QtFuture::makeReadyFuture(builtIn(code));
  }
  QFuture<const AppLocalizations*> result =
      started.then(QtFuture::Launch::Sync, [code](QFuture<const AppLocalizations*> f) -> const AppLocalizations* {
        Registry& reg = registry();
        reg.loading.remove(code);
        f.waitForFinished();  // rethrows the loader's failure
        // A loader that finished without giving a result has no catalogue to read.
        const AppLocalizations* c = f.resultCount() > 0 ? f.result() : nullptr;
        if (!c) throw std::runtime_error("catalogue loader gave no catalogue");
        reg.loaded.insert(code, c);
        return c;
      });
  // A loader that finished at once has already run the continuation above.
  if (!result.isFinished()) {
    r.loading.insert(code, result);
    return result;
  }
  // Finished cancelled without an error (a loader that gave an empty or cancelled future):
  // callers read the result of a finished load, so give them an error to read instead.
  try {
    result.waitForFinished();
  } catch (...) {
    return result;
  }
  if (result.resultCount() == 0)
    return failedLoad(std::make_exception_ptr(std::runtime_error("catalogue load was cancelled")));
  return result;
}

const AppLocalizations& AppStrings::of(const QLocale& locale) {
  const QString code = languageCode(locale);
  if (code == u"en") return english();
  if (auto* c = registry().loaded.value(code)) return *c;
  return english();
}

const AppLocalizations& AppStrings::current() {
  try {
    return of(LocaleController::instance().current().locale());
  } catch (...) {
    return english();
  }
}

void AppStrings::warmUp(const QLocale& deviceLocale) {
  try {
    QFuture<const AppLocalizations*> f = load(deviceLocale);
    // Consume a failure so it is not reported as unhandled; the result is not used.
    f.onFailed([] { return &AppStrings::english(); });
  } catch (...) {
  }
}

void AppStrings::setLoader(const QString& code, Loader loader) {
  if (loader) registry().overrides.insert(code, std::move(loader));
  else registry().overrides.remove(code);
}

void AppStrings::reset() {
  registry().loaded.clear();
  registry().loading.clear();
}
