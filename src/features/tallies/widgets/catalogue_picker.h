#pragma once

// Picks a row of the tubular catalogue for a tally's pipe, and turns it into the tally's
// pipe spec.

#include "features/datasheets/models/tubular_data.h"
#include "features/tallies/models/tally_kind.h"
#include "features/tallies/models/tally_sheet.h"

#include <qcoro/qcorotask.h>

#include <QWidget>
#include <functional>
#include <optional>

// The pipe spec of a catalogue row; `full` also takes the catalogue id and the volumes.
PipeSpec specFromTubular(const TubularData& t, bool full);
// "5-1/2 21.9# S-135 NC50": size, weight, grade and connection.
QString tubularLabel(const TubularData& t);

namespace CataloguePicker {
// The rows offered: the app's catalogue when the app set it, else the built-in rows.
void setSource(std::function<QList<TubularData>()> rows);
QList<TubularData> rows();
QList<TubularData> builtInRows();
// The rows that suit the kind (casing for casing, pipe and tools for the others), in order.
QList<TubularData> rowsFor(TallyKind kind, const QString& query);
}  // namespace CataloguePicker

QCoro::Task<std::optional<TubularData>> pickFromCatalogue(QWidget* context, TallyKind kind);
