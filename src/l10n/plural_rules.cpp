#include "l10n/plural_rules.h"

namespace l10n {
namespace {

bool has(unsigned forms, PluralForm f) { return (forms & (1u << static_cast<unsigned>(f))) != 0; }

}  // namespace

PluralForm pluralCategory(const QString& localeName, std::int64_t n) {
  // |INT64_MIN| does not fit; its residues are those of INT64_MAX + 1 = 2^63.
  const std::uint64_t v = n < 0 ? std::uint64_t(0) - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
  const std::uint64_t mod10 = v % 10;
  const std::uint64_t mod100 = v % 100;
  if (localeName == u"zh") return PluralForm::Other;
  if (localeName == u"ar") {
    if (v == 0) return PluralForm::Zero;
    if (v == 1) return PluralForm::One;
    if (v == 2) return PluralForm::Two;
    if (mod100 >= 3 && mod100 <= 10) return PluralForm::Few;
    if (mod100 >= 11 && mod100 <= 99) return PluralForm::Many;
    return PluralForm::Other;
  }
  if (localeName == u"ru") {
    if (mod10 == 1 && mod100 != 11) return PluralForm::One;
    if (mod10 >= 2 && mod10 <= 4 && !(mod100 >= 12 && mod100 <= 14)) return PluralForm::Few;
    return PluralForm::Many;
  }
  if (localeName == u"fr" || localeName == u"pt") {
    if (v <= 1) return PluralForm::One;
    if (v % 1000000 == 0) return PluralForm::Many;
    return PluralForm::Other;
  }
  if (localeName == u"es") {
    if (v == 1) return PluralForm::One;
    if (v != 0 && v % 1000000 == 0) return PluralForm::Many;
    return PluralForm::Other;
  }
  return v == 1 ? PluralForm::One : PluralForm::Other;
}

PluralForm choosePluralForm(const QString& localeName, std::int64_t n, unsigned forms) {
  if (n == 0 && has(forms, PluralForm::Zero)) return PluralForm::Zero;
  if (n == 1 && has(forms, PluralForm::One)) return PluralForm::One;
  if (n == 2 && has(forms, PluralForm::Two)) return PluralForm::Two;
  PluralForm c = pluralCategory(localeName, n);
  if (c == PluralForm::Two && !has(forms, PluralForm::Two)) c = PluralForm::Few;
  return c != PluralForm::Other && has(forms, c) ? c : PluralForm::Other;
}

}  // namespace l10n
