#pragma once

// What the assistant's screens give the root view: their routes (the memory panel among them)
// and, once the chat panel is built, its place above every page.
namespace AssistantRoutes {
void install();
}
