#pragma once

#include "core/utils/json.h"
#include "features/kill_sheet/calculations/advanced_annulus.h"
#include "features/kill_sheet/calculations/advanced_calculations.h"
#include "features/kill_sheet/controllers/draft_hooks.h"
#include "features/kill_sheet/models/advanced_sheet_state.h"

#include <QDateTime>
#include <memory>
#include <optional>

// The one advanced kill sheet open in the app. Edits mark the sheet dirty and notify;
// results come from calc(), worked out from the texts as they are on every read.
class AdvancedSurfaceSheetController : public DraftedController {
  Q_OBJECT
 public:
  explicit AdvancedSurfaceSheetController(QObject* parent = nullptr);
  ~AdvancedSurfaceSheetController() override;

  const AdvancedSheetState& state() const { return s_; }
  // An engine over the sheet and the numbers this controller holds: each typed text is read
  // once per change, however many engines and figures follow.
  AdvancedCalculations calc() const { return AdvancedCalculations(s_, numbers_); }

  const std::optional<QString>& sheetName() const { return sheetName_; }
  bool isDirty() const { return dirty_; }
  const std::optional<Json>& units() const { return units_; }
  int stepDownGraphOption() const { return stepDownGraphOption_; }
  void setStepDownGraphOption(int v);

  // Text setters: nothing happens when the text is unchanged.
  void setWellName(const QString& v) { setText(&AdvancedSheetState::wellName, v); }
  void setRigName(const QString& v) { setText(&AdvancedSheetState::rigName, v); }
  void setDate(const QString& v) { setText(&AdvancedSheetState::date, v); }
  void setRemarks(const QString& v) { setText(&AdvancedSheetState::remarks, v); }
  void setCurrentMudWeight(const QString& v) { setText(&AdvancedSheetState::currentMudWeight, v); }
  void setWellTvdInput(const QString& v) { setText(&AdvancedSheetState::wellTvdInput, v); }
  void setWellMdInput(const QString& v) { setText(&AdvancedSheetState::wellMdInput, v); }
  void setShoeTvdInput(const QString& v) { setText(&AdvancedSheetState::shoeTvdInput, v); }
  void setShoeMdInput(const QString& v) { setText(&AdvancedSheetState::shoeMdInput, v); }
  void setLotPressure(const QString& v) { setText(&AdvancedSheetState::lotPressure, v); }
  void setShoeTestMw(const QString& v) { setText(&AdvancedSheetState::shoeTestMw, v); }
  void setFormationFractureGradientInput(const QString& v) {
    setText(&AdvancedSheetState::formationFractureGradientInput, v);
  }
  void setSidpp(const QString& v) { setText(&AdvancedSheetState::sidpp, v); }
  void setSicp(const QString& v) { setText(&AdvancedSheetState::sicp, v); }
  void setPitGain(const QString& v) { setText(&AdvancedSheetState::pitGain, v); }
  void setShutInTime(const QString& v) { setText(&AdvancedSheetState::shutInTime, v); }

  // Header: the date as an ISO date, the present moment when the text is not one.
  struct Header {
    QString country, wellName, rigName, remarks;
    QDateTime date;
  };
  Header generalInfo() const;
  void setGeneralInfo(const Header& h);

  // Geometry and string (the screen's appends and dialog edits).
  void addCasing(const AdvancedCasingSection& c);
  void updateCasing(int index, const AdvancedCasingSection& c);
  void removeCasing(int index);
  void addHole(const AdvancedHoleSection& h);
  void updateHole(int index, const AdvancedHoleSection& h);
  void removeHole(int index);
  void addDrillString(const AdvancedDrillStringSection& d);  // at the front: the list stays top first
  void updateDrillString(int index, const AdvancedDrillStringSection& d);
  void removeDrillString(int index);
  void clearWellGeometry();
  void clearDrillStrings();
  void updateShoeFromCasings();

  // Annulus.
  QList<advancedannulus::ConduitInterval> wellConduits() const { return advancedannulus::wellConduits(s_); }
  void calculateAnnularSections();
  void removeAnnular(int index);
  // Only notify: the section that changed a factor marks the sheet changed. A factor
  // below 0 or not finite is refused (it would take volume away from the annulus).
  void editAnnularFactor(int row, double value);
  void resetAnnularFactor(int row);
  // Marks the sheet changed (and notifies), for the operations above that only notify.
  void markChanged() { markDirty(); }

  // Pumps and extra volumes.
  void addMudPump(const AdvancedMudPump& p);
  void updateMudPump(int index, const AdvancedMudPump& p);
  void removeMudPump(int index);
  void togglePumpSelection(int index);
  void clearMudPumps();
  void addScrReading(int pump, const AdvancedScrReading& r);
  void updateScrReading(int pump, int reading, const AdvancedScrReading& r);
  void removeScrReading(int pump, int reading);
  void selectScrReading(int pump, int reading);
  void addExtraVolume(const AdvancedExtraVolume& v);
  void removeExtraVolume(const AdvancedExtraVolume& v);

  // The assistant's live fill: records built from its numbers (oilfield units), inserted
  // at the front of their lists. A number that is not finite counts as absent; without a
  // finite OD and MD (or length) nothing is inserted and the answer is false.
  bool injectCasingSection(std::optional<double> capacity, std::optional<double> id, std::optional<double> shoeTvd,
                           double od, double shoeMd, std::optional<double> topMd = std::nullopt,
                           const QString& type = QStringLiteral("Casing"));
  bool injectHoleSection(std::optional<double> tvd, double holeSize, double md);
  // Fills a component the caller made with its type; false (untouched) without a finite
  // length and OD. The caller then adds it with addDrillString.
  static bool populateSection(AdvancedDrillStringSection& section, std::optional<double> capacity,
                              std::optional<double> id, double length, double od);
  bool injectDrillStringSection(const QString& type, std::optional<double> capacity, std::optional<double> id,
                                double length, double od);
  // A pump named "MP <n>" with one SCR reading, always selected.
  void injectPumpData(std::optional<double> output, std::optional<double> spm, double pressure, double strokesPerBbl);
  // Missing inputs, the results in stored units, the schedule and the string and annulus
  // as texts, for the assistant to read back. A limit that cannot be worked out (maximum
  // allowable mud weight, MAASP before and after the kill, fracture pressure) is the text of
  // what it needs ("not known: needs the shoe TVD"), never 0; so in agentState and agentReport.
  Json agentResultSummary() const;

  // Document and lifecycle.
  Json toJson() const;
  // False (and nothing changed) when a value has the wrong JSON kind.
  bool loadFromJson(const Json& map, const std::optional<QString>& sheetName);
  void markSaved(const QString& name);
  void forgetSavedName();
  void clearData();
  bool hasData() const;
  // What the assistant reads back: inputs, results, volumes and times, pump, step-downs.
  Json agentState(bool stepDown = true, bool geometry = true);
  // The sheet as the assistant's plain-text report.
  QString agentReport();

  // Draft hooks.
  QString screenIdentifier() const override { return QStringLiteral("advanced_surface_sheet_draft"); }
  Json draftDocument() const override;
  bool applyDraft(const Json& draft) override;
  bool draftIsUnsaved() const override { return hasData() && dirty_; }
  void resetForNewOwner() override { clearData(); }

 private:
  void setText(QString AdvancedSheetState::*field, const QString& v);
  void markDirty();
  // A change of casings, holes or string: the annulus rows are generated again.
  void geometryChanged();
  void regenerate() { s_.annulars = advancedannulus::generate(s_); }
  // The assistant's "fill_kill_sheet" (not those marked for the lite sheet): header, depth,
  // formation and kick texts.
  void _onAgentAction();

  AdvancedSheetState s_;
  std::shared_ptr<AdvancedNumbers> numbers_ = std::make_shared<AdvancedNumbers>();
  std::optional<QString> sheetName_;
  bool dirty_ = false;
  std::optional<Json> units_;
  int stepDownGraphOption_ = 0;
  int agentListener_ = 0;
};
