#pragma once

// What the formulas family gives the root view: the drilling formula pages.
namespace FormulasFamily {
void install();
}
