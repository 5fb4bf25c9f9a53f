#pragma once

// The worksheet of one open tally editor as the common sheet frame drives it: save, save
// as, open, new, export, the leave guard and the draft, over the controller and the
// saved-sheet hub of its kind.

#include "features/tallies/services/tally_hub_workspace.h"

class TallyEditorController;

class TallyWorkspace final : public TallyHubWorkspace<TallyEditorController> {
 public:
  explicit TallyWorkspace(TallyEditorController& controller);

  std::optional<QString> sheetName() const override;
  AutoSaveMixin* autoSave() override;
  QCoro::Task<SheetReport> buildReport() override;

 private:
  const TallyHeader& header(const TallyEditorController& c) const override;
  Json sheetJson(const TallyEditorController& c) const override;
  // A file that is no tally of the kind is logged and left unread.
  bool loadSaved(TallyEditorController& c, const Json& data, const QString& name) override;
};
