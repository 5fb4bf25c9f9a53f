#pragma once
// Scoped changes of the parser's state (internal to the library): a handler that reads a
// part in another mode, or inside a group of its own, gets the old state back on every way
// out, an early return and an exception among them.
#include "tesk_latex/parser/parser.h"

namespace tesk::latex {

// The parser's mode for the scope; with `on` false the scope changes nothing (a handler that
// switches only in some cases keeps one code path).
struct ModeScope {
    LatexParser &p;
    Mode saved;
    bool active;
    ModeScope(LatexParser &parser, Mode m, bool on = true) : p(parser), saved(parser.mode), active(on)
    {
        if (active) p.setMode(m);
    }
    ~ModeScope()
    {
        if (active) p.setMode(saved);
    }
    ModeScope(const ModeScope &) = delete;
    ModeScope &operator=(const ModeScope &) = delete;
};

// A group of the macro table for the scope: definitions made inside it end with it.
struct GroupScope {
    MacroTable &t;
    explicit GroupScope(MacroTable &table) : t(table) { t.beginGroup(); }
    ~GroupScope() { t.endGroup(); }
    GroupScope(const GroupScope &) = delete;
    GroupScope &operator=(const GroupScope &) = delete;
};

} // namespace tesk::latex
