#pragma once

// The export of a trip sheet: header, well and trip, the string, the trip record (one
// line per reading, with live formulas for the workbook), the summary, sign-off and the
// chart of the cumulative discrepancy. Labels come from the app's current catalogue; the
// words inside the cells are English in an English export and the catalogue's otherwise.

#include "core/export/report_model.h"
#include "features/trip_sheet/models/trip_models.h"

#include <qcoro/qcorotask.h>

#include <QString>
#include <optional>

class TripController;

class TripSheetReports {
 public:
  // The report of the controller's document, titled by its sheet name when it has one.
  static QCoro::Task<SheetReport> fromController(TripController& controller);
  static SheetReport fromDoc(const TripDocument& d, std::optional<QString> title = std::nullopt);
  // The trip record laid out as the sheet's own grid shows it (no formulas).
  static ReportSection sheetRecord(const TripDocument& d);

  static QString statusName(TripStatus s);
  // "1 std", "3 jts", "2 tools"; empty when either is absent.
  static QString unitsName(std::optional<TripUnit> unit, std::optional<int> count);
  static QString unitsOf(const TripComponent& c);
};
