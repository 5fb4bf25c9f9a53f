#pragma once

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <optional>

#include "core/units/unit_table.h"

class AdvancedKillSheetWorkspace;
class AdvancedSurfaceSheetController;
class DatasheetController;
class FractionalAwareTextField;
class GeneralInfoWidget;
class QLabel;
class QVBoxLayout;
class SheetAppBar;

// The page of the advanced surface kill sheet ("/kill_sheet/advanced") over the app-wide
// controller: the pumps, the well and formation data with their live limits, the shut-in
// data, Calculate and the results. Every edit goes to the controller's setters; the fields
// stay while the sheet is edited and show the controller's values whenever it notifies.
class AdvancedSurfaceSheetScreen : public QWidget {
  Q_OBJECT
 public:
  // `catalogue`: the tubular rows the geometry and string dialogs offer (none: no picker).
  explicit AdvancedSurfaceSheetScreen(AdvancedSurfaceSheetController* controller, QWidget* parent = nullptr,
                                      DatasheetController* catalogue = nullptr);
  ~AdvancedSurfaceSheetScreen() override;

  void calculate();
  bool resultsShown() const { return resultsShown_; }
  const QStringList& missingInputs() const { return missing_; }
  FractionalAwareTextField* field(const QString& key) const;

 private:
  struct Field {
    QString key;
    FractionalAwareTextField* view;
    QString (*shown)(const AdvancedSurfaceSheetController&);
    QString label;
    std::optional<UnitKind> kind;
  };
  void refresh();
  void rebuildLive();
  void rebuildResults();

  QPointer<AdvancedSurfaceSheetController> c_;
  std::shared_ptr<AdvancedKillSheetWorkspace> workspace_;
  SheetAppBar* bar_ = nullptr;
  GeneralInfoWidget* header_ = nullptr;
  QList<Field> fields_;
  QWidget* live_ = nullptr;
  QVBoxLayout* liveLayout_ = nullptr;
  QWidget* results_ = nullptr;
  QVBoxLayout* resultsLayout_ = nullptr;
  bool resultsShown_ = false;
  bool refreshQueued_ = false;
  QStringList missing_;
};
