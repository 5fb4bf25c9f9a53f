#pragma once

// What the tallies family gives the root view: the tallies home ("/bha", "/tallies"), the
// three tally editors, the string builder and the inventory. Pipes are picked from the root's
// tubular catalogue, the user's rows included, which `sheets` hands out (the built-in rows
// once the root view is gone).

#include <functional>

class DatasheetController;

namespace TalliesFamily {
void install(std::function<DatasheetController*()> sheets);
}
