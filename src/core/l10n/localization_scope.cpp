#include "core/l10n/localization_scope.h"

#include "core/l10n/app_strings.h"
#include "l10n/app_localizations_fwd.h"

#include <QCoreApplication>
#include <QEvent>

namespace {
constexpr const char* kScopeProperty = "kestroveLocalizationScope";
}

namespace l10n {

void LocalizationScope::install(QWidget* root, const AppLocalizations* catalogue) {
  if (!root) return;
  const auto previous = reinterpret_cast<const AppLocalizations*>(root->property(kScopeProperty).value<quintptr>());
  root->setProperty(kScopeProperty, QVariant::fromValue(reinterpret_cast<quintptr>(catalogue)));
  if (previous == catalogue || previous == nullptr) return;
  // QWidget passes LanguageChange on to all its children.
  QEvent event(QEvent::LanguageChange);
  QCoreApplication::sendEvent(root, &event);
}

const AppLocalizations* LocalizationScope::find(const QWidget* widget) {
  for (const QWidget* w = widget; w; w = w->parentWidget()) {
    const QVariant v = w->property(kScopeProperty);
    if (v.isValid()) {
      if (auto* c = reinterpret_cast<const AppLocalizations*>(v.value<quintptr>())) return c;
    }
  }
  return nullptr;
}

const AppLocalizations& stringsFor(const QWidget* widget) {
  if (const AppLocalizations* c = LocalizationScope::find(widget)) return *c;
  return AppStrings::current();
}

const AppLocalizations& catalogueOf(const QWidget* context) {
  if (const AppLocalizations* c = LocalizationScope::find(context)) return *c;
  throw NoLocalizationScope();
}

}  // namespace l10n
