#include "core/runtime/app_pauses.h"

#include <QGuiApplication>

bool followAppPauses(std::function<void()> paused, std::function<void()> quitting) {
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (!app) return false;
  QObject::connect(app, &QGuiApplication::applicationStateChanged, app,
                   [paused = std::move(paused)](Qt::ApplicationState state) {
                     if (state != Qt::ApplicationActive) paused();
                   });
  QObject::connect(app, &QCoreApplication::aboutToQuit, app, std::move(quitting));
  return true;
}
