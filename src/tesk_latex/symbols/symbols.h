#pragma once
// The vocabulary of the TeX front end: math symbols with their atom class, text symbols,
// accents, the atom class of a typed character and the delimiter a text stands for. All
// tables are built once on first use and then only read.
#include "tesk_latex/ast/values.h"

#include <QHash>
#include <QString>
#include <optional>

namespace tesk::latex {

struct SymbolInfo {
    QString text; // the character(s) drawn
    AtomType atom = AtomType::Ord;
    bool variant = false; // asks for the variant glyph form
};

struct AccentInfo {
    QString accent; // a character, or a name the layout draws itself ("widetriangle")
    bool stretchy = false;
    bool under = false;
    bool textMode = false;
    bool mathMode = false;
};

// Keyed by the control sequence with its backslash ("\alpha").
const QHash<QString, SymbolInfo> &mathSymbols(); // 2,876 names
const QHash<QString, QString> &textSymbols();    // 180 names
const QHash<QString, AccentInfo> &accents();     // 100 names
// The names of each table in table order (core, first and second extension for the math
// symbols); command suggestions prefer earlier names.
const std::vector<QString> &mathSymbolOrder();
const std::vector<QString> &textSymbolOrder();
const std::vector<QString> &accentOrder();

// The atom class of one character cluster in math; ord for anything unknown.
AtomType atomForCharacter(const QString &text);

// The delimiter a character or delimiter command stands for ("<" gives "⟨", "\vert" "∣"),
// or none when it is no delimiter.
std::optional<QString> delimiterText(const QString &text);

} // namespace tesk::latex
