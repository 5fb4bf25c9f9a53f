#pragma once

// The memory screen's route, "/memory_panel".
namespace MemoryPanelRoutes {
void install();
}
