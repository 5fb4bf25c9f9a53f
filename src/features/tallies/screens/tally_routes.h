#pragma once

// What the app's root view hands the tally editor: its three routes and the catalogue of
// tubulars its pipe is picked from (the app's own, with the user's rows). Kept apart from the
// screen so that the root does not take in the tally document types.

#include "features/datasheets/models/tubular_data.h"

#include <QList>
#include <functional>

namespace TallyScreens {
// "/tallies/bha", "/tallies/drill_pipe" and "/tallies/casing" open the editor of their kind.
void registerRoutes();
void setCatalogue(std::function<QList<TubularData>()> rows);
QList<TubularData> builtInCatalogue();
}  // namespace TallyScreens
