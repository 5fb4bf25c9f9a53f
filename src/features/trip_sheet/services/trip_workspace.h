#pragma once

// The trip sheet as the sheet frame sees it: save, save as, open, new sheet, drafts and
// export work on the one app-wide trip controller through this. Saved trip sheets are
// the document's JSON in the hub's folder for trip sheets; the older per-user cloud
// collection "trip_sheets" is copied into that folder once per signed-in user.

#include "core/sheets/sheet_hub.h"
#include "core/sheets/hub_sheet_workspace.h"
#include "features/trip_sheet/models/trip_models.h"

#include <functional>

class TripController;

class TripWorkspace final : public HubSheetWorkspace {
 public:
  // `beforeSave` runs at the start of every save (a form writes itself into the
  // controller); `afterLoad` after a sheet was opened, a new one started or a draft
  // restored (a form shows the controller's document).
  explicit TripWorkspace(TripController& controller, std::function<void()> beforeSave = nullptr,
                         std::function<void()> afterLoad = nullptr);

  std::optional<QString> sheetName() const override;
  QString suggestedName() const override;
  bool isDirty() const override;
  bool hasData() const override;
  ChangeNotifier& listenable() override;
  AutoSaveMixin* autoSave() override;

  QCoro::Task<bool> open(SavedSheetEntry entry) override;
  QCoro::Task<void> save(QString name) override;
  void startNew() override;
  QCoro::Task<bool> restoreDraft() override;
  QCoro::Task<SheetReport> buildReport() override;

  // The card of a saved sheet, dated by the document's own modification time (the
  // listing's order, newest first).
  static SavedSheetEntry entryOf(const QString& name, const TripDocument& d);
  // A saved file's card; a file that does not read is left out with a debug line (opening
  // it fails).
  static std::optional<SavedSheetEntry> entryOf(const SheetRecord& record);
  // The name an older cloud sheet is copied under: its sheet name, else its well name,
  // else "Trip sheet" and the date it was made.
  static QString legacyName(const TripDocument& d);

  TripController& controller() const { return controller_; }
  // A form's edits not yet written into the controller; they count as unsaved work.
  void setUnwritten(std::function<bool()> unwritten) { unwritten_ = std::move(unwritten); }

 private:
  TripController& controller_;
  std::function<void()> beforeSave_;
  std::function<void()> afterLoad_;
  std::function<bool()> unwritten_;
};
