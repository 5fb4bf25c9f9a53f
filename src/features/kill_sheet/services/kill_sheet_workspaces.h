#pragma once

#include "core/runtime/change_notifier.h"
#include "core/sheets/sheet_hub.h"
#include "core/sheets/hub_sheet_workspace.h"
#include "features/kill_sheet/services/kill_sheet_storage_service.h"
#include "features/shared/sheets/controller_workspace.h"

#include <QPointer>
#include <functional>

class AdvancedSurfaceSheetController;
class LiteKillSheetController;
class KillSheetController;

// What the sheet frame knows of a kill sheet: one workspace per kind over the kind's
// controller and a SheetHub of its kind. Save writes the controller's document, open loads
// it back, new clears the controller, restore applies the draft, export builds the kind's
// report. Listing first copies the signed-in user's old cloud kill sheets of the kind into
// the hub, once per user and kind, then lists the hub's sheets newest first with their facts.
//
// The workspaces hold no sheet data. A controller that has gone (the classic one lives as
// long as its screen) leaves the workspace answering as for an empty sheet.
class KillSheetWorkspace : public HubSheetWorkspace {
 public:
  // The well name trimmed, else "Kill sheet" and today's date.
  static QString suggested(const QString& wellName);
  // The old cloud sheets of a kind ("advanced", "lite", "surface") as the import writes
  // them: (name, map) in the store's order. Throws when the collection could not be read,
  // so that the import is tried again later; a record without a usable name is skipped.
  static QCoro::Task<SheetHub::LegacyPairs> legacySheets(QString kind);
  // The name of an old record: the id; for the classic sheet its "sheetName" when that is
  // a text, else its "wellName" when that is a text, else the id, and "Kill sheet" with
  // today's date when that is blank.
  static QString legacyName(const QString& kind, const Json& record);

  // Called once a saved sheet is opened, or a draft restored, into the controller: the lite
  // and advanced screens show that sheet's results at once, not only after Calculate.
  void setOnOpened(std::function<void()> f) { onOpened_ = std::move(f); }

 protected:
  KillSheetWorkspace(SheetKind kind, QString legacyKind);
  void opened() const {
    if (onOpened_) onOpened_();
  }

 private:
  std::function<void()> onOpened_;
};

// A kind's workspace over its controller; the suggested name is the well's.
template <class Controller>
class KillSheetWorkspaceOf : public ControllerWorkspace<KillSheetWorkspace, Controller> {
 public:
  QString suggestedName() const override {
    return KillSheetWorkspace::suggested(this->controller_ ? this->controller_->state().wellName : QString());
  }

 protected:
  using ControllerWorkspace<KillSheetWorkspace, Controller>::ControllerWorkspace;
};

class AdvancedKillSheetWorkspace final : public KillSheetWorkspaceOf<AdvancedSurfaceSheetController> {
 public:
  explicit AdvancedKillSheetWorkspace(AdvancedSurfaceSheetController& controller);

  QCoro::Task<bool> open(SavedSheetEntry entry) override;
  QCoro::Task<void> save(QString name) override;
  void startNew() override;
  QCoro::Task<bool> restoreDraft() override;
  QCoro::Task<SheetReport> buildReport() override;
  // The open sheet was deleted: it stays on screen, unnamed, unsaved when it holds data.
  bool forgetSavedName() override;

 private:
  KillSheetStorageService storage_;
};

// The sheet is dirty while its JSON text differs from the last saved one.
class LiteKillSheetWorkspace final : public KillSheetWorkspaceOf<LiteKillSheetController> {
 public:
  // Whatever the controller holds when its first workspace is made counts as saved.
  explicit LiteKillSheetWorkspace(LiteKillSheetController& controller);

  // The controller's changes and the workspace's own.
  ChangeNotifier& listenable() override { return merged_; }
  QCoro::Task<bool> open(SavedSheetEntry entry) override;
  QCoro::Task<void> save(QString name) override;
  void startNew() override;
  QCoro::Task<bool> restoreDraft() override;
  QCoro::Task<SheetReport> buildReport() override;

 private:
  // The saved name and the last saved JSON become the sheet's present state; the
  // workspace's own listeners hear of it (no draft is written for it).
  void _settle(const std::optional<QString>& name);

  KillSheetStorageService storage_;
  ChangeNotifier merged_;
};

class SurfaceKillSheetWorkspace final : public KillSheetWorkspaceOf<KillSheetController> {
 public:
  // `resync` copies the controller's values back into the screen's fields.
  SurfaceKillSheetWorkspace(KillSheetController& controller, std::function<void()> resync);

  QCoro::Task<bool> open(SavedSheetEntry entry) override;
  QCoro::Task<void> save(QString name) override;
  void startNew() override;
  QCoro::Task<bool> restoreDraft() override;
  QCoro::Task<SheetReport> buildReport() override;

 private:
  void _resync() const;
  KillSheetStorageService storage_;
  std::function<void()> resync_;
};
