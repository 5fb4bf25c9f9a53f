#pragma once

#include "features/kill_sheet/models/lite_records.h"

#include <QList>
#include <QString>
#include <optional>

namespace liteannulus {

// The generated annulus of the lite sheet: one row per piece of string inside each casing
// or hole interval, shallowest first, with typed capacities carried over by exact key.
// Rows the user added by hand are kept, ahead of the generated ones. Every interval without
// a capacity of the crew's whose hole size and pipe OD read takes the one worked out from
// them, marked as computed; a computed capacity whose sizes no longer read is cleared.
QList<LiteAnnularSection> generate(const LiteSheetState& s);

// The capacity of the annulus between a hole (or casing bore) and a pipe, (hole² − OD²) /
// 1029.4 bbl/ft from their texts in inches; none unless both read and the hole is wider.
std::optional<double> capacityOf(const QString& holeSize, const QString& pipeOd);
// How a computed capacity is written: to the sixth decimal.
QString capacityText(double capacity);

}  // namespace liteannulus
