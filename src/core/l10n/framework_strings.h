#pragma once

#include "core/l10n/app_language.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

class AppLocalizations;

namespace l10n {

// Qt's own texts (standard dialog buttons, input dialogs, colour and file dialogs) and
// the reading direction for one of the seven languages.
class FrameworkStrings {
 public:
  // Installs Qt's translations of the language (none for English) in place of the
  // previous ones and sets the application's layout direction. False when Qt's
  // translations for the language are not installed; the direction is set anyway.
  static bool apply(const AppLanguage& language);
  static Qt::LayoutDirection direction(const QString& code);
};

// Keeps a root widget in LocaleController's display language: its localization scope's
// catalogue, Qt's own texts and the reading direction. A language that still has to be
// loaded shows once it is in; until then the previous language stays.
class LanguageBinding : public QObject {
  Q_OBJECT
 public:
  explicit LanguageBinding(QWidget* root);
  const AppLocalizations* shown() const { return shown_; }

 private:
  void update();
  void show(const AppLocalizations* catalogue);

  QPointer<QWidget> root_;
  const AppLocalizations* shown_ = nullptr;
  int request_ = 0;
};

}  // namespace l10n
