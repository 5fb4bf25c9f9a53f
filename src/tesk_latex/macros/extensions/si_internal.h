#pragma once
// The steps of the SI formatters shared between their source files.
#include "tesk_latex/macros/extensions/siunitx.h"

namespace tesk::latex::pkg {

// A parsed number: digit strings, never floating point.
struct SiNumber {
    QString comparator;              // "\approx", "<", ... or empty
    QString sign;                    // "", "+", "-", "\pm", "\mp"
    std::optional<QString> integer;  // absent without a mantissa
    std::optional<QString> decimal;  // absent without a decimal marker
    QString uncertainty;             // aligned to the last decimal place; empty without
    QString exponentSign;            // "", "+", "-"
    std::optional<QString> exponent; // absent without an exponent
    bool isZero() const;
};

struct SiParts {
    QString mantissa, exponent;
};

struct SiComplex {
    std::optional<QString> real; // or the magnitude
    QString imaginary;           // or the angle
    bool polar = false;
};

QString normaliseNumber(const QString &text);
std::optional<SiNumber> parseNumber(const QString &text, const SiOptions &o);
// None when padding would pass the digit bound or an exponent leaves 64 bits.
std::optional<SiNumber> processNumber(const SiNumber &n, const SiOptions &o);
SiParts formatParts(const SiNumber &n, const SiOptions &o, bool quantity);
QString formatNumber(const SiNumber &n, const SiOptions &o, bool quantity = false);
QString groupInteger(const QString &digits, const SiOptions &o);
QString decimalPart(const QString &digits, const SiOptions &o);
QString augment(const QString &digits, qint64 places, const SiOptions &o);
QString ordComma(const QString &marker);
QString colored(const QString &colour, const QString &text);
std::optional<double> readReal(const QString &text);
std::optional<SiComplex> parseComplex(const QString &text, const SiOptions &o);
// The text and whether it has two parts (a unit after it then needs parentheses).
std::pair<QString, bool> formatComplex(const SiComplex &c, const SiOptions &o);

} // namespace tesk::latex::pkg
