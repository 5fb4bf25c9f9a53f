/*
 * Opens the export sheet for a workspace through one replaceable function in a process-wide slot;
 * while the slot is empty, the call falls back on exportSheetOf.
 */
#include "core/sheets/sheet_export.h"

#include "core/export/export_sheet.h"
#include "core/sheets/sheet_workspace.h"

namespace {
SheetExporter::Open& slot() {
  static SheetExporter::Open open;
  return open;
}

QCoro::Task<void> exportSheetOf(QWidget* context, std::shared_ptr<SheetWorkspace> workspace, QString folder) {
  // Each callback holds its own shared_ptr, so the workspace lives as long as either of them does.
  ReportBuilder build = [workspace] { return workspace->buildReport(); };
  KeepFile keep = [workspace](QString name, QByteArray bytes, QString mimeType) {
    return workspace->keepFile(std::move(name), std::move(bytes), std::move(mimeType));
  };
  auto showing = showExportSheet(context, build, keep, folder);
  co_await showing;
}
}  // namespace

void SheetExporter::install(Open open) { slot() = std::move(open); }

QCoro::Task<void> SheetExporter::open(QWidget* context, std::shared_ptr<SheetWorkspace> workspace, QString folder) {
  // A local copy, so an install() during the wait cannot destroy the function that is running.
  const Open open = slot() ? slot() : Open(&exportSheetOf);
  auto opening = open(context, std::move(workspace), std::move(folder));
  co_await opening;
}
