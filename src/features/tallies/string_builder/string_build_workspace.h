#pragma once

// The combined string's worksheet as the common sheet frame drives it: save, save as,
// open, new, export, the leave guard and the draft, over the string build controller and
// the saved strings.

#include "core/sheets/sheet_workspace.h"

#include <QPointer>

class StringBuildController;

class StringBuildWorkspace final : public SheetWorkspace {
 public:
  explicit StringBuildWorkspace(StringBuildController& controller);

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

 private:
  StringBuildController& _c() const;
  QPointer<StringBuildController> _controller;
};
