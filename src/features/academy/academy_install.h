#pragma once

// What the academy family gives the root view: its screens on the deferred route
// "/academy" (an item id as the route's argument opens that item above the hub), and the
// assistant's way to open an item there.
namespace AcademyRoutes {
void install();
}
