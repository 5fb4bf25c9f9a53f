#pragma once

// What the trip-sheet family gives the root view: its routes over the root's trip
// controller, with pipes from the root's tubular catalogue (none once the root view is gone),
// and the assistant its trip-sheet tool, the trip fill's string and the saved sheets.

#include <functional>

class DatasheetController;
class TripController;

namespace TripSheetFamily {
void install(std::function<TripController*()> trip, std::function<DatasheetController*()> sheets);
}
