#pragma once

// What the hole-volume family gives the root view: its page, which makes its own sheet
// controller and takes pipes from the root's tubular catalogue (none once the root view is gone).

#include <functional>

class DatasheetController;

namespace VolumesFamily {
void install(std::function<DatasheetController*()> sheets);
}
