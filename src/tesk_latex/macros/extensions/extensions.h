#pragma once
// The package macro layers of a parse: the extension layer of the enabled packages
// (mhchem, siunitx, physics), the fallback layer below the built-in one, the command names
// those packages offer for suggestions, and the colours a document defines with
// \definecolor. The parser reads all four when it first builds its shared tables.
// The command sets: chemistry (mhchem.h), SI units (siunitx.h), physics (physics.h), the
// derivative commands (derivative.h) and the package macro table (packages.h).
#include "tesk_latex/ast/values.h"
#include "tesk_latex/macros/macro.h"

#include <optional>

namespace tesk::latex {

// A macro map that keeps the order its names were added in.
struct OrderedMacros {
    MacroHash entries;
    QStringList names;
};

// Fills an ordered macro map: a later entry of a name replaces its definition and keeps the
// place of the first. The package layers' builders add their own shorthands to it.
struct OrderedMacrosBuilder {
    OrderedMacros m;
    void add(const QString &name, MacroPtr def)
    {
        if (!m.entries.contains(name)) m.names << name;
        m.entries.insert(name, std::move(def));
    }
    void add(const char *name, MacroPtr def) { add(QString::fromLatin1(name), std::move(def)); }
};

// The extension layer for the options' extensions and physics settings, fixed, one map
// per distinct setting for the whole process.
MacroMapPtr extensionMacros(const ParseOptions &options);
// The lowest layer's candidates in their order (the parser keeps the names it does not
// know itself).
const OrderedMacros &fallbackMacros();
// The command names of the chemistry, SI-unit and physics macro sets, in that order.
const QStringList &allExtensionCommands();
// A colour the document defined: the token macro "\color@" + the trimmed name, whose body
// texts read as a colour; none otherwise.
std::optional<LatexColor> definedColor(const MacroTable &table, const QString &name);

namespace pkg {
// The 13 chemistry commands (\ce, \pu and their relatives) in their order.
const OrderedMacros &chemistryCommands();
} // namespace pkg

} // namespace tesk::latex
