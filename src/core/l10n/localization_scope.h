#pragma once

#include <QPointer>
#include <QWidget>
#include <stdexcept>

class AppLocalizations;

// Raised by AppLocalizations::of for a widget outside every localization scope.
class NoLocalizationScope : public std::logic_error {
 public:
  NoLocalizationScope() : std::logic_error("AppLocalizations::of: no localization scope encloses this widget") {}
};

namespace l10n {

// Makes a catalogue available to a widget and everything below it. Changing the
// catalogue sends QEvent::LanguageChange to the root and every widget below it, so
// views that read their texts in changeEvent() show the new language.
class LocalizationScope {
 public:
  static void install(QWidget* root, const AppLocalizations* catalogue);
  // The catalogue of the nearest enclosing scope, or nullptr.
  static const AppLocalizations* find(const QWidget* widget);
};

// The catalogue for a widget: that of its scope, else AppStrings::current(). For code
// that may run both inside and outside the view tree.
const AppLocalizations& stringsFor(const QWidget* widget);

}  // namespace l10n
