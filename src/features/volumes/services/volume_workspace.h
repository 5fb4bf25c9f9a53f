#pragma once

#include "core/runtime/change_notifier.h"
#include "core/sheets/sheet_hub.h"
#include "core/sheets/hub_sheet_workspace.h"
#include "features/shared/sheets/controller_workspace.h"
#include "features/volumes/models/volume_models.h"

#include <QPointer>
#include <optional>
#include <vector>

class VolumeController;

// The old per-user cloud collection of hole-volume sheets ("volume_sheets"), read once to
// be copied into the file store.
class SheetStorageService {
 public:
  // Every readable sheet, newest first; a document that does not read as a sheet is
  // skipped with a log line. None when the collection could not be read at all, so that
  // the copy is tried again later instead of being recorded as done.
  QCoro::Task<std::optional<QList<VolumeSheetData>>> getAllSheets();
  static inline const QString kCollection = QStringLiteral("volume_sheets");
};

// What the sheet frame knows of the hole-volume sheet: save writes the controller's
// snapshot through a SheetHub of the kind, open loads a saved sheet, new clears the
// controller, restore applies the draft. Listing first copies the user's old cloud sheets
// once. Holds no sheet data.
class VolumeWorkspace final : public ControllerWorkspace<HubSheetWorkspace, VolumeController> {
 public:
  explicit VolumeWorkspace(VolumeController& controller);

  QString suggestedName() const override;
  QCoro::Task<bool> open(SavedSheetEntry entry) override;
  QCoro::Task<void> save(QString name) override;
  void startNew() override;
  QCoro::Task<bool> restoreDraft() override;
  QCoro::Task<SheetReport> buildReport() override;

  // The facts of a saved sheet's card.
  static QList<SheetFact> facts(const VolumeSheetData& sheet);
  // A saved file's card, newest first in the listing; a file whose sheet does not read is
  // left out with a log line.
  static std::optional<SavedSheetEntry> entryOf(const SheetRecord& record);
};
