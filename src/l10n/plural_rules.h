#pragma once

#include <QString>
#include <cstdint>

namespace l10n {

// CLDR plural categories, and the forms a plural message gives in one language.
enum class PluralForm : std::uint8_t { Zero, One, Two, Few, Many, Other };

namespace PluralForms {
constexpr unsigned Zero = 1u << 0;
constexpr unsigned One = 1u << 1;
constexpr unsigned Two = 1u << 2;
constexpr unsigned Few = 1u << 3;
constexpr unsigned Many = 1u << 4;
constexpr unsigned Other = 1u << 5;
}  // namespace PluralForms

// The CLDR category of a whole number in one of the catalogue's seven languages
// (locale name "ar", "en", "es", "fr", "pt", "ru" or "zh"); any other name gets the
// English rule. Negative counts are categorised by their absolute value.
PluralForm pluralCategory(const QString& localeName, std::int64_t n);

// The form a plural message shows for a count, given the forms it has (a PluralForms
// mask; Other is always taken as present). Exact 0, 1 and 2 pick the zero, one and two
// forms when given; otherwise the category decides, a missing two falling back to few,
// and any missing form to other.
PluralForm choosePluralForm(const QString& localeName, std::int64_t n, unsigned forms);

}  // namespace l10n
