#pragma once

#include "core/utils/json.h"
#include "features/kill_sheet/calculations/lite_calculations.h"
#include "features/kill_sheet/controllers/draft_hooks.h"
#include "features/kill_sheet/models/lite_records.h"

#include <QDateTime>
#include <memory>
#include <optional>

// The lite kill sheet of the app. The screen writes value texts straight into values()
// without a notification; structural edits notify and schedule the draft.
class LiteKillSheetController : public DraftedController {
  Q_OBJECT
 public:
  explicit LiteKillSheetController(QObject* parent = nullptr);
  ~LiteKillSheetController() override;

  const LiteSheetState& state() const { return s_; }
  LiteSheetState& values() { return s_; }
  // An engine over the sheet and the numbers this controller holds: each typed text is read
  // once per change, however many engines and figures follow.
  LiteCalculations calc() const { return LiteCalculations(s_, numbers_); }

  void addCasing(const QString& type);
  void removeCasing(int position);
  void addHole(const QString& type);
  void removeHole(int position);
  void addDrillString(const QString& type);
  void removeDrillString(int position);
  void addAnnular(const QString& type);
  void removeAnnular(int position);
  void addMudPump();
  void removeMudPump(int position);
  void setActiveMudPump(int position);
  int stepDownGraphOption() const { return stepDownGraphOption_; }
  // The chart follows the option, so choosing one notifies.
  void setStepDownGraphOption(int option) {
    if (option == stepDownGraphOption_) return;
    stepDownGraphOption_ = option;
    notifyListeners();
  }
  // A silent write the screen wants shown now (a typed capacity, for its volume line).
  void notifyEdited() { notifyListeners(); }
  void calculateAnnularSections();

  struct Header {
    QString country, wellName, rigName, remarks;
    QDateTime date;
  };
  Header generalInfo() const;
  void setGeneralInfo(const Header& h);

  Json toJson() const;
  // False (nothing changed) when a key holds a value of the wrong kind.
  bool loadFromJson(const Json& map);
  const std::optional<Json>& units() const { return units_; }
  const std::optional<QString>& savedName() const { return savedName_; }
  const std::optional<QString>& lastSavedJson() const { return lastSavedJson_; }
  // Records what the workspace saved, so that isDirty compares against it.
  void setSaved(const std::optional<QString>& name, const std::optional<QString>& json);
  bool isDirty() const;
  bool hasData() const;
  void clearData();

  // The draft keeps the name it has always been stored under.
  QString screenIdentifier() const override { return QStringLiteral("general_kill_sheet_draft"); }
  Json draftDocument() const override;
  bool applyDraft(const Json& draft) override;
  bool draftIsUnsaved() const override { return hasData() && isDirty(); }
  void resetForNewOwner() override;

 private:
  // The assistant's "fill_kill_sheet": the well name, remarks, mud weight, formation and
  // kick texts, as they come.
  void _onAgentAction();

  LiteSheetState s_;
  std::shared_ptr<LiteNumbers> numbers_ = std::make_shared<LiteNumbers>();
  int stepDownGraphOption_ = 0;
  std::optional<Json> units_;
  std::optional<QString> savedName_, lastSavedJson_;
  int agentListener_ = 0;
};
