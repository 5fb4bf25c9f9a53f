#pragma once

// What the kill-sheet family gives the root view: the list of saved sheets, the lite sheet
// over the root's lite controller, the advanced sheet over the root's advanced controller
// and the classic sheet, which takes its pumps from the pump library; the advanced and the
// classic sheets take their pipes from the tubular catalogue. Each source hands out the
// root's controller (none once the root view is gone).

#include <functional>

class AdvancedSurfaceSheetController;
class DatasheetController;
class LiteKillSheetController;
class MudPumpController;

namespace KillSheetFamily {
void install(std::function<LiteKillSheetController*()> lite, std::function<AdvancedSurfaceSheetController*()> advanced,
             std::function<MudPumpController*()> pumps, std::function<DatasheetController*()> sheets);
}
