#include "features/assistant/assistant_install.h"

namespace AssistantRoutes {

void install() {}

}  // namespace AssistantRoutes
