#include "features/assistant/assistant_install.h"

#include "features/assistant/memory/memory_panel_install.h"

namespace AssistantRoutes {

void install() { MemoryPanelRoutes::install(); }

}  // namespace AssistantRoutes
