#pragma once

// What the formulas family gives the root view: the drilling formula pages, and the
// assistant its formula tool.
namespace FormulasFamily {
void install();
}
