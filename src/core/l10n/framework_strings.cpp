#include "core/l10n/framework_strings.h"

#include "core/l10n/app_strings.h"
#include "core/l10n/locale_controller.h"
#include "l10n/app_localizations_fwd.h"
#include "core/l10n/localization_scope.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>

namespace l10n {

Qt::LayoutDirection FrameworkStrings::direction(const QString& code) {
  return code == QLatin1String("ar") ? Qt::RightToLeft : Qt::LeftToRight;
}

bool FrameworkStrings::apply(const AppLanguage& language) {
  static std::unique_ptr<QTranslator> installed;
  if (installed) {
    QCoreApplication::removeTranslator(installed.get());
    installed.reset();
  }
  QGuiApplication::setLayoutDirection(direction(language.code));
  if (language.code == QLatin1String("en")) return true;
  auto translator = std::make_unique<QTranslator>();
  if (!translator->load(language.locale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    return false;
  QCoreApplication::installTranslator(translator.get());
  installed = std::move(translator);
  return true;
}

LanguageBinding::LanguageBinding(QWidget* root) : QObject(root), root_(root) {
  connect(&LocaleController::instance(), &ChangeNotifier::changed, this, &LanguageBinding::update);
  update();
}

void LanguageBinding::update() {
  const AppLanguage& language = LocaleController::instance().displayLanguage();
  const int request = ++request_;
  QFuture<const AppLocalizations*> f = AppStrings::load(language.locale());
  if (f.isFinished()) {
    try {
      show(f.result());
    } catch (...) {
      if (!shown_) show(&AppStrings::english());
    }
    return;
  }
  const auto fallBack = [this, request] {
    if (request == request_ && !shown_) show(&AppStrings::english());
  };
  // A load that fails, or is abandoned by its loader, leaves the shown language; a shell
  // that shows none yet gets English rather than staying empty.
  f.then(this,
         [this, request](const AppLocalizations* c) {
           if (request == request_) show(c);
         })
      // onCanceled passes a failure on to onFailed; the reverse order would not see a cancel.
      .onCanceled(this, fallBack)
      .onFailed(this, fallBack);
}

void LanguageBinding::show(const AppLocalizations* catalogue) {
  if (!root_ || !catalogue) return;
  shown_ = catalogue;
  const AppLanguage* language = AppLanguage::find(localeNameOf(*catalogue));
  FrameworkStrings::apply(language ? *language : AppLanguage::english());
  root_->setLayoutDirection(FrameworkStrings::direction(localeNameOf(*catalogue)));
  LocalizationScope::install(root_, catalogue);
}

}  // namespace l10n
