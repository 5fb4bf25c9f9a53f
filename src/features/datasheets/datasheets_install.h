#pragma once

// What the tubular catalogue gives the root view: its page over the root's catalogue
// controller, which `sheets` hands out (none once the root view is gone).

#include <functional>

class DatasheetController;

namespace DatasheetsFamily {
void install(std::function<DatasheetController*()> sheets);
}
