#pragma once

// A data-sheet row as the assistant reads it: what the tubular lookup and the value cases
// use, and a flange's rating, studs, gasket and make-up torque for the flange look-up.

#include "agent/bridge/tubular_lookup.h"
#include "features/datasheets/models/tubular_data.h"

TubularRow assistantRowOf(const TubularData& row);
