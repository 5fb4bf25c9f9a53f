#pragma once

// What the mud-tank family gives the root view: the list of tank systems and one system's
// page, over the root's tank controller, mud types and display settings, which `scope` hands
// out (none once the root view is gone; the pages are then empty).

#include "features/mud_tanks/widgets/mud_tank_scope.h"

#include <functional>
#include <optional>

namespace MudTanksFamily {
void install(std::function<std::optional<MudTankScope>()> scope);
}
