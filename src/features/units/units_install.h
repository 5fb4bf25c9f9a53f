#pragma once

// What the units family gives the root view: the units pages.
namespace UnitsFamily {
void install();
}
