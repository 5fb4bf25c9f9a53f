#include "features/formulas/formulas_install.h"

#include "features/formulas/screens/formula_screens.h"

namespace FormulasFamily {
void install() { registerFormulaScreens(); }
}  // namespace FormulasFamily
