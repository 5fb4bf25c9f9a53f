#include "core/sheets/sheet_export.h"

#include <QDebug>

namespace {
SheetExporter::Open& slot() {
  static SheetExporter::Open open;
  return open;
}
}  // namespace

void SheetExporter::install(Open open) { slot() = std::move(open); }
bool SheetExporter::isInstalled() { return static_cast<bool>(slot()); }

QCoro::Task<void> SheetExporter::open(QWidget* context, std::shared_ptr<SheetWorkspace> workspace, QString folder) {
  if (!slot()) {
    qDebug().noquote() << "The export sheet is not built in: nothing to open";
    co_return;
  }
  const Open open = slot();
  auto opening = open(context, std::move(workspace), std::move(folder));
  co_await opening;
}
