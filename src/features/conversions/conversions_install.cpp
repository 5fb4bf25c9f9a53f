#include "features/conversions/conversions_install.h"

#include "features/conversions/screens/unit_converter_screen.h"

namespace ConversionsFamily {
void install() { registerConverterScreens(); }
}  // namespace ConversionsFamily
