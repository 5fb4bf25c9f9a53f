#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <functional>
#include <memory>

class QWidget;
class SheetWorkspace;

// What Share opens: the export sheet of report export, given the screen, the workspace
// (whose report it builds and through whose keepFile it keeps a copy) and the kind's
// store folder; it completes when the sheet closes. Report export installs it at start.
class SheetExporter {
 public:
  using Open = std::function<QCoro::Task<void>(QWidget* context, std::shared_ptr<SheetWorkspace> workspace,
                                               QString folder)>;
  static void install(Open open);  // an empty function: none again
  static bool isInstalled();
  // Opens the installed export sheet; without one it writes a debug line and ends.
  static QCoro::Task<void> open(QWidget* context, std::shared_ptr<SheetWorkspace> workspace, QString folder);
};
