#include "core/auth/app_owner.h"
#include "core/cloud/firebase_ready.h"
#include "core/diagnostics/detached_task.h"
#include "core/routing/app_routes.h"
#include "core/routing/navigator.h"
#include "core/theme/app_theme_controller.h"
#include "fakes/memory_preferences.h"
#include "fakes/screen_shots.h"
#include "root/kestrove_app.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>

// Pictures of every named route in the whole shell, in English and Arabic, light and dark,
// for the screens guard (tools/screens): inert unless KESTROVE_SHOTS names a folder. Each
// route is also taken in light and then switched to dark while it is open, to show what a
// theme change does to a screen that is already built ("-switched").
namespace {

// Lets loads, queued rebuilds and layouts settle; bounded, and the same for every route.
void settle() {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 250) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

QString shotName(const QString& route) {
  QString n = route;
  n.replace(QLatin1Char('/'), QLatin1Char('_'));
  return QStringLiteral("route") + (n == QLatin1String("_") ? QStringLiteral("_root") : n);
}

void backToFirst(Navigator* nav) {
  nav->popUntil([nav](Route* r) { return r == nav->stack().front(); });
  settle();
}

}  // namespace

TEST(RouteShots, EveryRouteInBothLanguagesAndThemes) {
  if (!shots::enabled()) GTEST_SKIP() << "pictures only: set KESTROVE_SHOTS to a folder";
  MemoryPreferences prefs;
  prefs.install();
  FirebaseReady::resetForTesting();
  AppOwner::set(AppOwner::kGuest);
  for (const QString& code : {QStringLiteral("en"), QStringLiteral("ar")}) {
    shots::useLanguage(code);
    KestroveApp app;
    app.resize(1280, 720);
    app.show();
    settle();
    Navigator* nav = app.mainNavigator();
    for (const QString& route : AppRoutes::names()) {
      if (!AppRoutes::hasScreen(route)) continue;
      for (bool dark : {false, true}) {
        app.theme().setThemeMode(dark ? ThemeMode::dark : ThemeMode::light);
        settle();
        startDetached(nav->pushNamed(route), "route shots");
        settle();
        app.grab().save(shots::fileFor(shotName(route), code, dark));
        if (!dark) {
          app.theme().setThemeMode(ThemeMode::dark);
          settle();
          app.grab().save(shots::fileFor(shotName(route) + QStringLiteral("-switched"), code, true));
        }
        backToFirst(nav);
      }
    }
    app.theme().setThemeMode(ThemeMode::light);
  }
  shots::useLanguage(QStringLiteral("en"));
}
