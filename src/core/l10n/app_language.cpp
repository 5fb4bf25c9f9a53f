#include "core/l10n/app_language.h"

const QList<AppLanguage>& AppLanguage::all() {
  static const QList<AppLanguage> languages = {
      {QStringLiteral("en"), QStringLiteral("English"), QStringLiteral("EN"), QStringLiteral("English")},
      {QStringLiteral("ar"), QStringLiteral("العربية"), QStringLiteral("ع"), QStringLiteral("Arabic")},
      {QStringLiteral("es"), QStringLiteral("Español"), QStringLiteral("ES"), QStringLiteral("Spanish")},
      {QStringLiteral("pt"), QStringLiteral("Português"), QStringLiteral("PT"), QStringLiteral("Portuguese")},
      {QStringLiteral("ru"), QStringLiteral("Русский"), QStringLiteral("РУ"), QStringLiteral("Russian")},
      {QStringLiteral("zh"), QStringLiteral("中文（普通话）"), QStringLiteral("中"),
       QStringLiteral("Chinese (Mandarin, Simplified)")},
      {QStringLiteral("fr"), QStringLiteral("Français"), QStringLiteral("FR"), QStringLiteral("French")},
  };
  return languages;
}

const AppLanguage& AppLanguage::english() { return all().front(); }

const AppLanguage* AppLanguage::find(const QString& code) {
  for (const AppLanguage& l : all())
    if (l.code == code) return &l;
  return nullptr;
}
