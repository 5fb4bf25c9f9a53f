#pragma once

// What the pump library gives the root view: its list and detail pages over the root's pump
// controller, which `pumps` hands out (none once the root view is gone).

#include <functional>

class MudPumpController;

namespace MudPumpsFamily {
void install(std::function<MudPumpController*()> pumps);
}
