#pragma once
// Colour text to LatexColor: names (dvipsnames case-sensitively, CSS Level 4 in any case),
// hex codes, xcolor expressions ("red!30!blue", "-red") and explicit models. The parsers
// never throw and never report; they return none.
#include "tesk_latex/ast/values.h"

#include <QHash>
#include <functional>
#include <optional>

namespace tesk::latex {

// Resolves a trimmed colour name that the document defined (\definecolor), or none.
using DefinedColor = std::function<std::optional<LatexColor>(const QString &name)>;

std::optional<LatexColor> parseColor(const QString &text, const DefinedColor &defined = {});
std::optional<LatexColor> parseModelColor(const QString &model, const QString &text, const DefinedColor &defined = {});

const QHash<QString, LatexColor> &dvipsColors(); // 68 names
const QHash<QString, LatexColor> &cssColors();   // 148 names, lower case

} // namespace tesk::latex
