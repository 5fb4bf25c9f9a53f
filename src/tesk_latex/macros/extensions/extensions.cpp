#include "tesk_latex/macros/extensions/extensions.h"

#include "tesk_latex/symbols/colors.h"

namespace tesk::latex {

MacroMapPtr extensionMacros(const ParseOptions &)
{
    // No package set is loaded yet: every setting shares one empty fixed layer.
    static const MacroMapPtr empty = fixedMacros({});
    return empty;
}

const OrderedMacros &fallbackMacros()
{
    static const OrderedMacros none;
    return none;
}

const QStringList &allExtensionCommands()
{
    static const QStringList none;
    return none;
}

std::optional<LatexColor> definedColor(const MacroTable &table, const QString &name)
{
    const QString key = QStringLiteral("\\color@") + name.trimmed();
    const auto *m = macroAs<TokenMacro>(table[key]);
    if (!m) return std::nullopt;
    return parseColor(joinTexts(m->body()));
}

} // namespace tesk::latex
