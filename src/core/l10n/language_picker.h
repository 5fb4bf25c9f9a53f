#pragma once

#include "core/widgets/dialogs.h"

#include <QColor>
#include <QToolButton>

// The language sheet: title, a note that the assistant replies in the chosen language,
// "Device language", a divider and the seven languages in AppLanguage order. Choosing
// an option selects it in LocaleController and closes the sheet at once.
// Object names: "languageTitle", "languageNote", "languageOption_device" and
// "languageOption_<code>" for the options (checkable buttons, checked when selected).
class LanguageSheet : public DialogBody {
  Q_OBJECT
 public:
  explicit LanguageSheet(QWidget* context = nullptr);

 private:
  void choose(const QString& code);
};

// Opens the language sheet as a bottom sheet above `context`'s page (see showDialog); it
// is deleted when it closes. The returned sheet emits finished() when it closes.
LanguageSheet* showLanguagePicker(QWidget* context);

// A compact pill button with a globe and the current language's short label, in the
// given colour; it opens the language sheet. Object name "languageButton".
class LanguageButton : public QToolButton {
  Q_OBJECT
 public:
  explicit LanguageButton(QColor color, QWidget* parent = nullptr);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void refresh();
  QColor color_;
};
