#pragma once
// The text fonts of formulas: the four Latin Modern families (roman, sans, mono, roman small
// caps) that the app ships in its asset folder, registered with Qt on first use, and the font
// a text run of the layout asks for.
#include "tesk_latex/layout/context.h"

#include <QFont>
#include <QHashFunctions>
#include <QString>
#include <QStringList>

namespace tesk::latex::view {

struct MathTextFonts {
    QString roman, sans, mono, romanCaps;
    QStringList fallback;
    // The roman's 7 and 5 pt designs, for text in scripts and second scripts (upright and
    // bold; the 7 pt also italic); empty: the roman.
    QString romanScript, romanScriptScript;

    bool operator==(const MathTextFonts &o) const = default;
    // The Latin Modern families as Qt reports them once the asset fonts are registered.
    static const MathTextFonts &defaults();
    // The font of a run: family by request (small caps always the roman caps family, the
    // roman in the design of the run's size where there is one), weight, italic, and a pixel
    // size. Slant is drawn by the painter, not asked of the font.
    QFont fontFor(const TextFont &font, int pixelSize) const;
};
size_t qHash(const MathTextFonts &f, size_t seed = 0);

// The folder the Latin Modern .otf files are read from (the app's data/assets/fonts/lm).
QString textFontFolder();

} // namespace tesk::latex::view
