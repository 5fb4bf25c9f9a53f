#include "features/trip_sheet/widgets/column_formula_check.h"

#include "core/sheet_grid/cell_value.h"
#include "features/trip_sheet/grid/trip_grid_source.h"
#include "features/trip_sheet/widgets/trip_dialog.h"

std::function<bool(TripDialog&, int)> columnFormulaCheck(TripGridSource* source, std::shared_ptr<QString> stored,
                                                         QString field) {
  return [source, stored, field](TripDialog& d, int) {
    QString f = d.texts().value(1).trimmed();
    if (f.isEmpty()) {
      stored->clear();
      return true;
    }
    if (!f.startsWith(QLatin1Char('='))) f.prepend(QLatin1Char('='));
    try {
      *stored = source->formulaText().store(f, true);
      return true;
    } catch (const FormulaError& e) {
      d.setError(field, e.code());
      return false;
    }
  };
}
