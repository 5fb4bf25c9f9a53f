#pragma once

#include "core/database/auto_save_mixin.h"
#include "core/runtime/one_shot.h"
#include "core/sheets/sheet_hub.h"
#include "core/sheets/sheet_workspace.h"
#include "core/utils/json.h"

#include <QStringList>
#include <memory>
#include <optional>

// A worksheet reduced to a map of values, with drafts, for tests of the sheet frame and
// of anything that saves and opens sheets: a real AutoSaveMixin controller and a
// SheetWorkspace over it that keeps its sheets through a real SheetHub.
//
//   TestSheetController controller;       // AutoSaved<TestSheetControllerBase>
//   controller.initAutoSave();
//   auto workspace = std::make_shared<TestWorksheet>(controller);
//   controller.set("wellName", "Well 3");  // dirty, with data
class TestSheetControllerBase : public AutoSaveMixin {
 public:
  explicit TestSheetControllerBase(QString screen = QStringLiteral("test_sheet_draft")) : screen_(std::move(screen)) {}

  QString screenIdentifier() const override { return screen_; }
  Json serializeState() override;
  void deserializeState(const Json& state) override;
  bool draftIsUnsaved() const override { return unsaved_; }
  void resetForNewOwner() override { clear(); }

  const Json& values() const { return values_; }
  const std::optional<QString>& savedName() const { return savedName_; }
  bool isUnsaved() const { return unsaved_; }
  bool hasData() const { return !values_.empty(); }

  // An edit: the sheet gets data and unsaved changes.
  void set(const std::string& key, Json value);
  void markSaved(const QString& name);
  void load(const Json& values, const QString& name);
  void clear();

 private:
  QString screen_;
  Json values_ = Json::object();
  std::optional<QString> savedName_;
  bool unsaved_ = false;
};
using TestSheetController = AutoSaved<TestSheetControllerBase>;

class TestWorksheet : public SheetWorkspace {
 public:
  explicit TestWorksheet(TestSheetControllerBase& controller, SheetKind kind = SheetKind::trip, bool drafts = true);

  SheetKind kind() const override { return kind_; }
  std::optional<QString> sheetName() const override { return controller_.savedName(); }
  QString suggestedName() const override;
  bool isDirty() const override { return controller_.isUnsaved(); }
  bool hasData() const override { return controller_.hasData(); }
  ChangeNotifier& listenable() override { return controller_; }
  AutoSaveMixin* autoSave() override { return drafts_ ? &controller_ : nullptr; }
  // Newest first; well and rig from "wellName" and "rigName", a fact chip from "depth".
  QCoro::Task<QList<SavedSheetEntry>> listSaved() override;
  QCoro::Task<bool> open(SavedSheetEntry entry) override;
  QCoro::Task<void> save(QString name) override;
  QCoro::Task<void> deleteSaved(SavedSheetEntry entry) override;
  void startNew() override { controller_.clear(); }
  QCoro::Task<bool> restoreDraft() override { return controller_.restoreDraft(); }
  // A report of one section with a field per value.
  QCoro::Task<SheetReport> buildReport() override;
  QCoro::Task<void> keepFile(QString fileName, QByteArray bytes, QString mimeType) override;

  SheetHub& hub() { return hub_; }
  TestSheetControllerBase& controller() { return controller_; }

  // Failures to inject: the next `failSaves` saves throw, the next `failLists` listings.
  int failSaves = 0;
  int failLists = 0;
  int failDeletes = 0;
  // When set, saves wait for it before they write (a slow store).
  std::shared_ptr<OneShot> holdSaves;
  // What was called, in order: "save Name", "open Name", "delete Name", "list", "new".
  QStringList calls;

 private:
  TestSheetControllerBase& controller_;
  SheetKind kind_;
  SheetHub hub_;
  bool drafts_;
};
