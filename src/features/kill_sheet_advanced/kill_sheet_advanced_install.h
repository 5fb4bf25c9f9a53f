#pragma once

// What the advanced kill sheet gives the root view: its page over the root's advanced sheet
// controller, with pipes from the tubular catalogue (each none once the root view is gone).

#include <functional>

class AdvancedSurfaceSheetController;
class DatasheetController;

namespace KillSheetAdvancedFamily {
void install(std::function<AdvancedSurfaceSheetController*()> sheet, std::function<DatasheetController*()> sheets);
}
