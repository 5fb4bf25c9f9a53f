#pragma once

#include <QList>
#include <QLocale>
#include <QString>

// One of the seven languages the app speaks.
struct AppLanguage {
  QString code;         // "en", "ar", ...
  QString nativeName;   // "العربية"
  QString shortLabel;   // "ع", shown on the language button
  QString englishName;  // "Arabic"

  // The locale made of the language code alone (no region, no script).
  QLocale locale() const { return QLocale(code); }
  bool rightToLeft() const { return code == QLatin1String("ar"); }
  bool operator==(const AppLanguage& o) const { return code == o.code; }

  // In picker order: en, ar, es, pt, ru, zh, fr. English first: it is the fallback.
  static const QList<AppLanguage>& all();
  static const AppLanguage& english();
  // The language of a bare code, or nullptr when it is not one of the seven.
  static const AppLanguage* find(const QString& code);
};
