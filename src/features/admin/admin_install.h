#pragma once

// What the staff console gives the root view: its screen on the deferred route
// "/admin_dashboard" (a text argument chooses the first tab or opens a report).
namespace AdminRoutes {
void install();
}
