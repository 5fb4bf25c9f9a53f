#pragma once

#include "core/export/report_model.h"
#include "features/kill_sheet/models/advanced_sheet_state.h"
#include "features/kill_sheet/models/kill_sheet_data.h"
#include "features/kill_sheet/models/lite_records.h"
#include "features/shared/schematic/well_geometry.h"

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QList>
#include <functional>
#include <optional>

class AdvancedSurfaceSheetController;
class AppLocalizations;
class LiteKillSheetController;
class KillSheetController;

// The export reports of the three kill sheets: the engineering page with the headline,
// kill results, kick and well data, geometry tables, pumps, volumes, the step-down table
// and chart, the schematic, the data checks and the sign-off, in the user's units and the
// current language.
//
// Each builder copies the sheet's state before anything else and builds the whole report
// from that copy, so an edit made meanwhile can neither mix two states into one report
// nor change a list that is being walked.
class KillSheetReports {
 public:
  static QCoro::Task<SheetReport> advanced(const AdvancedSurfaceSheetController& controller);
  static QCoro::Task<SheetReport> lite(const LiteKillSheetController& controller);
  static QCoro::Task<SheetReport> surface(const KillSheetController& controller);

  // The same reports from a copy of a sheet, in the given language.
  static SheetReport advancedOf(const AdvancedSheetState& sheet, const AppLocalizations& strings);
  static SheetReport liteOf(const LiteSheetState& sheet, const AppLocalizations& strings);
  static SheetReport surfaceOf(const KillSheetData& sheet, int stepDownInterval, const AppLocalizations& strings);

  // The well picture (renderSchematicPng unless replaced; an empty function restores it).
  using SchematicRenderer =
      std::function<std::optional<QByteArray>(const QList<SchematicCasing>&, const QList<SchematicDrillString>&,
                                              const QList<SchematicHole>&, DrillStringOrder)>;
  static void setSchematicRenderer(SchematicRenderer renderer);
};
