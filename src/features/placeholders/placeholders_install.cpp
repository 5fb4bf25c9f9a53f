#include "features/placeholders/placeholders_install.h"

#include "features/placeholders/placeholder_screens.h"

namespace PlaceholdersFamily {
void install() { registerPlaceholderScreens(); }
}  // namespace PlaceholdersFamily
