#pragma once

// How a view shows its texts in the language of its catalogue scope and follows a change of
// language. A view builds its widgets once and sets every text it shows in one function:
//
//   l10n::retranslate(this, [this](const AppLocalizations& l) {
//     title_->setText(l.tileHoleVolumes());
//     menu_->setToolTip(l.settingsAndHelp());
//   });
//
// The function runs at once, with the catalogue of the view's scope (the current language
// when the view is in no scope yet), and again whenever that catalogue changes: on
// QEvent::LanguageChange, which a scope sends to every widget below it when its language
// changes, and when the view is placed into another scope or shown there. It runs only when
// the catalogue differs from the one it last used, so it may set every text each time.
// Texts read from a catalogue anywhere else are not followed: read them in the function.

#include <QWidget>
#include <functional>

class AppLocalizations;

namespace l10n {

// Calls `apply` now and on every change of the view's catalogue, for the view's life.
void retranslate(QWidget* view, std::function<void(const AppLocalizations&)> apply);

}  // namespace l10n
