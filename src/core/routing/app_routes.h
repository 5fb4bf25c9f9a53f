#pragma once

#include "core/routing/navigator.h"

#include <QStringList>
#include <map>
#include <memory>

// The one route table of the main navigator: the deferred routes first, then the
// fixed ones, each wrapped by the guest guard. Screens register their builder as
// they are built; a route whose screen is not built yet has no page.
class AppRoutes {
 public:
  static std::map<QString, RoutePageBuilder> table();
  // Every route name of the table, in table order.
  static const QStringList& names();
  static bool hasScreen(const QString& route);
  static void registerScreen(const QString& route, std::function<QWidget*(const RouteSettings&)> builder);
  // A feature whose home tile opens a page in front of its named route (the trip sheet's
  // choice of sheet type) registers that way in; none when the tile pushes the route itself.
  static void registerEntry(const QString& route, std::function<void(QWidget* from)> open);
  static std::function<void(QWidget* from)> entry(const QString& route);
  // Names outside the table: "/brain/<share id>" gives the shared-file page, others none.
  static std::unique_ptr<Route> generate(const RouteSettings& settings);
};
