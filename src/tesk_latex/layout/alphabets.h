#pragma once
// The math alphabets: which styled alphabet a character takes in math, by default and under
// an alphabet command, and which code point of Mathematical Alphanumeric Symbols (or of the
// Letterlike holes) stands for it there.
#include <QString>

namespace tesk::latex {

enum class MathVariant {
    normal,
    bold,
    italic,
    boldItalic,
    script,
    boldScript,
    fraktur,
    boldFraktur,
    doubleStruck,
    doubleStruckItalic,
    sans,
    sansBold,
    sansItalic,
    sansBoldItalic,
    monospace,
};
QString toString(MathVariant v); // "MathVariant.bold"

char32_t styledCodePoint(char32_t u, MathVariant v);
MathVariant defaultVariant(char32_t u);
MathVariant variantFor(const QString &command, char32_t u);

} // namespace tesk::latex
