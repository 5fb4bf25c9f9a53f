#pragma once
// Screen readers see a Math widget as one equation named by its spoken description, with a
// child per visible part (nested along the formula, each with its own description and place).
namespace tesk::latex::view {

// Installs the accessibility factory for Math widgets (once per process).
void installMathAccessibility();

} // namespace tesk::latex::view
