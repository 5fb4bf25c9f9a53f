#pragma once

#include "features/kill_sheet/calculations/surface_calculations.h"
#include "features/kill_sheet/controllers/draft_hooks.h"
#include "features/kill_sheet/models/kill_sheet_data.h"

#include <memory>
#include <optional>

// The classic surface kill sheet of one screen visit. Lists are replaced, never changed
// in place, so a list handed out earlier stays as it was.
class KillSheetController : public DraftedController {
  Q_OBJECT
 public:
  explicit KillSheetController(QObject* parent = nullptr);

  // The present state as a document; the identifier is fixed once saved or loaded.
  KillSheetData _currentData() const;
  // An engine over the document as it is, with the numbers this controller holds: each typed
  // text is read once per change, however many engines and figures follow.
  SurfaceCalculations calc() const {
    return SurfaceCalculations(_currentData(), stepDownInterval_, KillUnits::instance(),
                               SurfaceBreakdownTexts::english(), numbers_.get());
  }

  const std::optional<QString>& identifier() const { return identifier_; }
  const std::optional<QString>& sheetName() const { return sheetName_; }
  bool hasUnsavedChanges() const { return dirty_; }
  const KillSheetData& state() const { return s_; }
  QList<KillSheetWellSectionModel> wellSections() const { return s_.wellSections; }
  QList<KillSheetStringComponentModel> stringComponents() const { return s_.stringComponents; }
  QList<KillSheetMudPumpModel> mudPumps() const { return s_.mudPumps; }
  int stepDownInterval() const { return stepDownInterval_; }

  void updateWellData(const QString& wellName, const QString& remarks, const QString& totalTvd, const QString& totalMd,
                      const QString& shoeMd, const QString& shoeTvd, const QString& currentMudWeight);
  void updateFormationData(const QString& lotPressure, const QString& lotMudWeight, const QString& fractureGradient);
  void updateKickData(std::optional<QString> sidpp = {}, std::optional<QString> sicp = {},
                      std::optional<QString> pitGain = {}, std::optional<QString> timeOfShutIn = {});

  void addStringComponent(const KillSheetStringComponentModel& c);
  void updateStringComponent(int position, const KillSheetStringComponentModel& c);
  void removeStringComponent(int position);
  void moveStringComponent(int position, int offset);
  void addWellSection(const KillSheetWellSectionModel& s);
  void updateWellSection(int position, const KillSheetWellSectionModel& s);
  void removeWellSection(int position);
  void moveWellSection(int position, int offset);
  void addMudPump(const KillSheetMudPumpModel& p);
  void updateMudPump(int position, const KillSheetMudPumpModel& p);
  void removeMudPump(int position);
  void addScrReading(int pumpPosition, const KillSheetScrReading& r);
  void removeScrReading(int pumpPosition, int readingPosition);
  void selectScrReading(int pumpPosition, int readingPosition);
  void setStepDownInterval(int strokes);

  void load(const KillSheetData& data, const std::optional<QString>& name = std::nullopt);
  void newSheet();
  // `writtenId` is the id the saved document carried; without it the sheet keeps its own or takes one now.
  void markSaved(const QString& name, std::optional<QString> writtenId = std::nullopt);
  bool hasData() const;

  QString screenIdentifier() const override { return QStringLiteral("surface_kill_sheet_draft"); }
  Json draftDocument() const override;
  bool applyDraft(const Json& draft) override;
  bool draftIsUnsaved() const override { return hasData() && dirty_; }
  void resetForNewOwner() override {}

 private:
  void markDirty();
  void recalculateGeometries();
  // A change of the well sections: shoe and totals are worked out again.
  void geometryChanged();

  KillSheetData s_;
  std::unique_ptr<SurfaceNumbers> numbers_ = std::make_unique<SurfaceNumbers>();
  std::optional<QString> identifier_, sheetName_;
  bool dirty_ = false;
  int stepDownInterval_ = 0;
};
