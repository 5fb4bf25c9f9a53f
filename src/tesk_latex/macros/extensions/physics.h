#pragma once
// The physics package's commands (internal to the package layers): automatic brackets,
// evaluation bars, commutators, vectors and vector operators, named operators, quick words,
// differentials and derivatives, Dirac notation and matrices with generated arrays. Each is
// a token macro with a fixed body or a function macro that rewrites itself into plain TeX.
#include "tesk_latex/ast/values.h"
#include "tesk_latex/macros/extensions/extensions.h"

namespace tesk::latex::pkg {

// A new map of the 202 commands, in their order of registration. The definitions that
// several names share (\quantity and \qty, the partial derivative, \bra, \ket, the inner
// and outer products, the expectation value and the matrix element) are one object each
// for the whole process.
OrderedMacros physicsCommands();
// The map built once and kept (suggestions, the \qty dispatcher, the fallback layer).
const OrderedMacros &sharedPhysics();
// The physics map for a set of physics options, built on first request and kept.
const OrderedMacros &physicsFor(const PhysicsOptions &options);
// The \quantity command: a size of the \big family, then a braced, bracketed,
// parenthesised or bar-delimited argument in matching automatic brackets.
const MacroPtr &quantityCommand();

} // namespace tesk::latex::pkg
