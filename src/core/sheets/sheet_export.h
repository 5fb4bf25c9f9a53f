#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <functional>
#include <memory>

class QWidget;
class SheetWorkspace;

// What Share opens: the export sheet (showExportSheet), given the screen, the workspace
// (whose buildReport makes the report and whose keepFile keeps a copy of the delivered
// file) and the kind's store folder; it completes when the sheet closes. Tests put a
// stand-in in its place.
class SheetExporter {
 public:
  using Open =
      std::function<QCoro::Task<void>(QWidget* context, std::shared_ptr<SheetWorkspace> workspace, QString folder)>;
  static void install(Open open);  // an empty function: the export sheet again
  static QCoro::Task<void> open(QWidget* context, std::shared_ptr<SheetWorkspace> workspace, QString folder);
};
