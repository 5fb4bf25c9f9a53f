#pragma once
// The SI-unit package (internal to the package layers): numbers, units and quantities in
// the manner of LaTeX's siunitx. One immutable settings record (SiOptions) drives pure
// formatters that turn argument texts into math-mode TeX; the commands read their
// arguments, format, and hand the TeX back to the parser. The settings that \sisetup and
// the declarations make live in the macro table's grouped state, so TeX groups scope them.
#include "tesk_latex/macros/extensions/extensions.h"

#include <QHash>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

namespace tesk::latex::pkg {

enum class PerMode { power, fraction, symbol };

// What one command's formatting may spend: its composed text is cut off past `textCap`
// characters (the command then ends in the token limit), and user units expand to at most
// `unitTokensLeft` unit tokens in all (beyond that a unit stays named). Formatting without
// a work record has no text cap and a fresh unit allowance per unit text.
struct SiWork {
    qint64 textCap = 0;
    bool overflow = false;
    qint64 unitTokensLeft = 10000;
    qint64 unitTokensExpanded = 0;
    // True (and remembered) once a text passed the cap.
    bool full(qint64 size)
    {
        if (textCap > 0 && size > textCap) overflow = true;
        return overflow;
    }
};
constexpr qint64 kSiUnitTokenLimit = 10000;
// A processed number is written as input once padding would take a digit string past this.
constexpr int kSiMaxDigits = 10000;

class SiOptions {
public:
    using Map = QHash<QString, QString>;

    // The explicit setting, else the default, else the empty text.
    QString operator[](const QString &key) const;
    bool isSet(const QString &key) const { return settings_.contains(key); }
    // The value is exactly "true".
    bool flag(const QString &key) const { return (*this)[key] == QLatin1String("true"); }
    // The value trimmed and read as a decimal integer, else the fallback.
    qint64 intValue(const QString &key, qint64 fallback) const;
    // The stored per-mode, else the fallback's name.
    QString perMode() const;
    PerMode perModeFallback() const { return perMode_; }

    // The record with a key=value list applied (a key alone means "true"); older key names
    // and values are stored in their current names.
    SiOptions apply(const QString &optionList) const &;
    SiOptions apply(const QString &optionList) &&;
    SiOptions declareUnit(const QString &name, const QString &definition, const std::optional<QString> &options) &&;
    SiOptions declarePrefix(const QString &name, const QString &symbol) &&;
    SiOptions declareQualifier(const QString &name, const QString &symbol) &&;
    SiOptions declarePower(const QString &preName, const QString &postName, const QString &value) &&;
    // The options in force for a quantity with this unit argument: the options declared with
    // the unit (or built in for it) under the explicit settings.
    SiOptions forUnit(const QString &unitText) const;

    const Map &settings() const { return settings_; }
    const Map &units() const { return units_; }
    const Map &unitOptions() const { return unitOptions_; }
    const Map &prefixes() const { return prefixes_; }
    const Map &qualifiers() const { return qualifiers_; }
    const Map &powers() const { return powers_; }

    // The work record of the command being formatted (not part of the settings).
    SiWork *work = nullptr;

private:
    PerMode perMode_ = PerMode::power;
    Map settings_, units_, unitOptions_, prefixes_, qualifiers_, powers_;
};

using KeyValues = std::vector<std::pair<QString, std::optional<QString>>>;
// The pieces of an option list split at commas outside braces, each a key and its value.
KeyValues siKeyValues(const QString &text);
// A value trimmed, with one outer pair of braces removed when it encloses the whole value.
QString siUnbrace(const QString &value);
// Older key names and values in their current form (one or two pairs).
std::vector<std::pair<QString, QString>> siNormalise(const QString &key, const QString &value);

// Numbers (text that is not a number comes back unchanged).
QString numToTex(const QString &number, const SiOptions &options);
QString complexToTex(const QString &number, const SiOptions &options);
// Twelve significant digits, trailing zeros of a positional form dropped.
QString siDouble(double value);
// Two TeX texts joined, with a blank where a control word would run into a letter or digit.
QString siCat(const QString &a, const QString &b);

// Units and quantities.
QString unitToTex(const QString &unit, const SiOptions &options);
QString unitToTexWith(const QString &unit, const SiOptions &options, double powerMultiplier);
QString quantityToTex(const QString &number, const QString &unit, const SiOptions &options);
QString complexQuantityToTex(const QString &number, const QString &unit, const SiOptions &options);
// The symbol of a built-in unit command ("\metre" -> "m"), or none.
std::optional<QString> builtinUnitSymbol(const QString &command);

// Lists, ranges, products, durations and angles.
QString listToTex(const QString &items, const SiOptions &options, const QString &unit = QString());
QString rangeToTex(
    const QString &first, const QString &last, const SiOptions &options, const QString &unit = QString());
QString productToTex(const QString &factors, const SiOptions &options, const QString &unit = QString());
QString durationToTex(const QString &parts, const SiOptions &options);
QString angleToTex(const QString &parts, const SiOptions &options);

// The 26 commands in their order.
const OrderedMacros &siunitxCommands();
// The settings in force for an expander (the default record when nothing was set).
SiOptions siOptions(const MacroExpander &x);

namespace si {
// Joins a unit's TeX to a number's (the quantity product, none for the degree marks).
QString quantityParts(
    const QString &numberTex, const QString &unitText, const QString &unitTex, const SiOptions &options);
// A quantity whose unit TeX is already known (under the unit's options).
QString quantityWithUnit(
    const QString &number, const QString &unitText, const QString &unitTex, const SiOptions &unitOptions);
} // namespace si

} // namespace tesk::latex::pkg
