#pragma once

#include "core/sheets/sheet_workspace.h"

#include <QList>
#include <QPointer>
#include <memory>
#include <optional>

class Navigator;
class Route;
class QWidget;

// One open sheet screen: its page route and its workspace.
struct OpenSheet {
  Route* route = nullptr;  // compared, and followed only while it is on its navigator
  QPointer<Navigator> navigator;
  QPointer<QWidget> page;
  std::shared_ptr<SheetWorkspace> workspace;

  // The route is still on its navigator (pushed and not popped or removed).
  bool isActive() const;
};

// The open sheet screens, newest last. The leave guard registers and unregisters them;
// the assistant finds the sheet of a kind, of the top page or of a route through it.
class OpenSheets {
 public:
  static void opened(Route* route, std::shared_ptr<SheetWorkspace> workspace);
  static void closed(const SheetWorkspace* workspace);
  static QList<OpenSheet> all();
  // The sheet of the top page (the route tracker's), or without tracked pages the newest active one.
  static std::optional<OpenSheet> top();
  static bool isTop(const SheetWorkspace* workspace);
  // The newest active sheet of a kind.
  static std::optional<OpenSheet> ofKind(SheetKind kind);
  static std::optional<OpenSheet> onRoute(const Route* route);
  static void clearForTesting();
};
