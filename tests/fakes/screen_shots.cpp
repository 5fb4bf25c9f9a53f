/*
 * Renders a view to PNG files, once per language in light and dark. capture sets language and
 * theme before it calls `make`, so the view is built under both, and afterwards puts the
 * application-wide look back for later tests.
 */
#include "fakes/screen_shots.h"

#include "fakes/language_switch.h"
#include "fakes/theme_switch.h"

#include "core/l10n/app_language.h"
#include "core/l10n/app_strings.h"
#include "core/l10n/locale_controller.h"
#include "core/theme/app_palettes.h"
#include "core/theme/app_theme.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFuture>
#include <QPixmap>
#include <QWidget>

namespace shots {

namespace {
QString folder() { return qEnvironmentVariable("KESTROVE_SHOTS"); }

void applyTheme(bool dark) {
  const AppTheme t = ThemeSwitch::apply(dark);
  // The shell's font: the default family, then the theme's fallback for Arabic (whose
  // taller lines every text then takes).
  QFont font = QApplication::font();
  // The list can be empty, so the default family is put first; otherwise the fallback would become
  // the main font.
  QStringList families = font.families();
  if (families.isEmpty()) families << font.family();
  // Keeps repeated calls from adding the fallback again.
  if (!families.contains(t.fontFallback)) {
    families << t.fontFallback;
    font.setFamilies(families);
    QApplication::setFont(font);
  }
}

}  // namespace

bool enabled() { return !folder().isEmpty(); }

QString fileFor(const QString& name, const QString& code, bool dark) {
  QDir().mkpath(folder());
  return QDir(folder()).filePath(
      QStringLiteral("%1-%2-%3.png").arg(name, code, dark ? QStringLiteral("dark") : QStringLiteral("light")));
}

void useLanguage(const QString& code) {
  LanguageSwitch::select(code);
  if (code == QLatin1String("en")) LocaleController::instance().select(nullptr);
}

void capture(const QString& name, const std::function<QWidget*()>& make, QSize size, const QStringList& languages) {
  if (!enabled()) return;
  QDir().mkpath(folder());
  // Palette, style sheet and font belong to the whole application, so they are saved once, before
  // the first theme is applied.
  const QPalette palette = qApp->palette();
  const QString sheet = qApp->styleSheet();
  const QFont font = QApplication::font();
  for (const QString& code : languages) {
    LanguageSwitch::select(code);
    for (bool dark : {false, true}) {
      applyTheme(dark);
      QWidget* w = make();
      w->resize(size);
      w->show();
      // Several rounds, since handling one event can post others, such as a layout followed by a
      // repaint.
      for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
      const QString file = fileFor(name, code, dark);
      w->grab().save(file);
      delete w;
    }
  }
  LanguageSwitch::select(QStringLiteral("en"));
  LocaleController::instance().select(nullptr);
  qApp->setPalette(palette);
  qApp->setStyleSheet(sheet);
  applyMenuLook(AppTheme{});  // menus without the theme's look again, as before the shots
  QApplication::setFont(font);
}

}  // namespace shots
