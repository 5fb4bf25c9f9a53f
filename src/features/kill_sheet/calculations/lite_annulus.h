#pragma once

#include "features/kill_sheet/models/lite_records.h"

#include <QList>

namespace liteannulus {

// The generated annulus of the lite sheet: one row per piece of string inside each casing
// or hole interval, shallowest first, with typed capacities carried over by exact key.
// Rows the user added by hand are kept, ahead of the generated ones.
QList<LiteAnnularSection> generate(const LiteSheetState& s);

}  // namespace liteannulus
