#pragma once

// The worksheet of one open tally editor as the common sheet frame drives it: save, save
// as, open, new, export, the leave guard and the draft, over the controller and the
// saved-sheet hub of its kind.

#include "core/sheets/sheet_workspace.h"
#include "features/tallies/services/tally_library.h"

#include <QPointer>

class TallyEditorController;

class TallyWorkspace final : public SheetWorkspace {
 public:
  explicit TallyWorkspace(TallyEditorController& controller);

  SheetKind kind() const override;
  std::optional<QString> sheetName() const override;
  QString suggestedName() const override;
  bool isDirty() const override;
  bool hasData() const override;
  ChangeNotifier& listenable() override;
  AutoSaveMixin* autoSave() override;
  QCoro::Task<QList<SavedSheetEntry>> listSaved() override;
  QCoro::Task<bool> open(SavedSheetEntry entry) override;
  QCoro::Task<void> save(QString name) override;
  QCoro::Task<void> deleteSaved(SavedSheetEntry entry) override;
  void startNew() override;
  QCoro::Task<bool> restoreDraft() override;
  QCoro::Task<SheetReport> buildReport() override;
  QCoro::Task<void> keepFile(QString fileName, QByteArray bytes, QString mimeType) override;

  static SavedSheetEntry entryOf(const SavedTallyEntry& e);

 private:
  TallyEditorController& _c() const;
  QPointer<TallyEditorController> _controller;
  TallyKind _kind;
};
