#include "features/units/units_install.h"

#include "features/units/screens/units_screen.h"

namespace UnitsFamily {
void install() { registerUnitsScreens(); }
}  // namespace UnitsFamily
