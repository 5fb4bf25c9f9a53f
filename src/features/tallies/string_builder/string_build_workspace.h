#pragma once

// The combined string's worksheet as the common sheet frame drives it: save, save as,
// open, new, export, the leave guard and the draft, over the string build controller and
// the saved strings.

#include "features/tallies/services/tally_hub_workspace.h"

class StringBuildController;

class StringBuildWorkspace final : public TallyHubWorkspace<StringBuildController> {
 public:
  explicit StringBuildWorkspace(StringBuildController& controller);

  std::optional<QString> sheetName() const override;
  AutoSaveMixin* autoSave() override;
  QCoro::Task<SheetReport> buildReport() override;

 private:
  const TallyHeader& header(const StringBuildController& c) const override;
  Json sheetJson(const StringBuildController& c) const override;
  // A file that does not read throws; the controller keeps its build.
  bool loadSaved(StringBuildController& c, const Json& data, const QString& name) override;
};
