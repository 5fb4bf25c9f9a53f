#include "tesk_latex/macros/extensions/extensions.h"

#include "tesk_latex/macros/extensions/physics.h"
#include "tesk_latex/macros/extensions/siunitx.h"
#include "tesk_latex/symbols/colors.h"

#include <mutex>

namespace tesk::latex {

MacroMapPtr extensionMacros(const ParseOptions &options)
{
    // One fixed map per key for the whole process: the macro table caches its merged lower
    // layers by the identity of the maps, so every parse with the same options shares one.
    // The key's six parts (three extensions, three flags) index the cache directly.
    const int index = (options.extensions.contains(LatexExtension::mhchem) ? 1 : 0) |
                      (options.extensions.contains(LatexExtension::siunitx) ? 2 : 0) |
                      (options.extensions.contains(LatexExtension::physics) ? 4 : 0) | (options.physics.a ? 8 : 0) |
                      (options.physics.b ? 16 : 0) | (options.physics.c ? 32 : 0);
    static std::mutex lock;
    static MacroMapPtr cache[64];
    std::lock_guard<std::mutex> g(lock);
    if (cache[index]) return cache[index];
    MacroHash map;
    auto add = [&map](const OrderedMacros &m) {
        for (auto it = m.entries.cbegin(); it != m.entries.cend(); ++it) map.insert(it.key(), it.value());
    };
    if (options.extensions.contains(LatexExtension::mhchem)) add(pkg::chemistryCommands());
    if (options.extensions.contains(LatexExtension::siunitx)) add(pkg::siunitxCommands());
    // With physics on, its \qty replaces the SI dispatcher.
    if (options.extensions.contains(LatexExtension::physics)) add(pkg::physicsFor(options.physics));
    cache[index] = fixedMacros(std::move(map));
    return cache[index];
}

const QStringList &allExtensionCommands()
{
    static const QStringList names =
        pkg::chemistryCommands().names + pkg::siunitxCommands().names + pkg::sharedPhysics().names;
    return names;
}

std::optional<LatexColor> definedColor(const MacroTable &table, const QString &name)
{
    const QString key = QStringLiteral("\\color@") + name.trimmed();
    const auto *m = macroAs<TokenMacro>(table[key]);
    if (!m) return std::nullopt;
    return parseColor(joinTexts(m->body()));
}

} // namespace tesk::latex
