#include "l10n/plural_rules.h"

#include <gtest/gtest.h>
#include <unicode/locid.h>
#include <unicode/plurrule.h>

#include <memory>
#include <string>
#include <vector>

using l10n::choosePluralForm;
using l10n::PluralForm;
namespace F = l10n::PluralForms;

namespace {

constexpr unsigned kAll = F::Zero | F::One | F::Two | F::Few | F::Many | F::Other;

PluralForm fromIcu(const icu::UnicodeString& keyword) {
  std::string k;
  keyword.toUTF8String(k);
  if (k == "zero") return PluralForm::Zero;
  if (k == "one") return PluralForm::One;
  if (k == "two") return PluralForm::Two;
  if (k == "few") return PluralForm::Few;
  if (k == "many") return PluralForm::Many;
  return PluralForm::Other;
}

struct Case {
  const char* locale;
  std::int64_t count;
  unsigned forms;
  PluralForm expected;
};

}  // namespace

TEST(PluralRules, AgreeWithIcuForEveryCountUpToAThousand) {
  for (const char* code : {"ar", "en", "es", "fr", "pt", "ru", "zh"}) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::PluralRules> rules(icu::PluralRules::forLocale(icu::Locale(code), status));
    ASSERT_TRUE(U_SUCCESS(status)) << code;
    std::vector<std::int64_t> counts;
    for (std::int64_t n = 0; n <= 1000; ++n) counts.push_back(n);
    for (std::int64_t n : {1000000LL, 2000000LL, 1000001LL, 10000000LL}) counts.push_back(n);
    for (std::int64_t n : counts) {
      EXPECT_EQ(l10n::pluralCategory(QString::fromLatin1(code), n), fromIcu(rules->select(static_cast<int32_t>(n))))
          << code << " " << n;
    }
  }
}

TEST(PluralRules, ChooseTheFormEachLanguageGives) {
  const Case cases[] = {
      // Arabic with all six forms.
      {"ar", 0, kAll, PluralForm::Zero},
      {"ar", 1, kAll, PluralForm::One},
      {"ar", 2, kAll, PluralForm::Two},
      {"ar", 3, kAll, PluralForm::Few},
      {"ar", 10, kAll, PluralForm::Few},
      {"ar", 11, kAll, PluralForm::Many},
      {"ar", 99, kAll, PluralForm::Many},
      {"ar", 100, kAll, PluralForm::Other},
      {"ar", 101, kAll, PluralForm::Other},
      {"ar", 102, kAll, PluralForm::Other},
      {"ar", 103, kAll, PluralForm::Few},
      {"ar", 111, kAll, PluralForm::Many},
      // Arabic with one, two and other only: the few and many counts take other.
      {"ar", 5, F::One | F::Two | F::Other, PluralForm::Other},
      {"ar", 2, F::One | F::Few | F::Other, PluralForm::Few},  // a missing two falls back to few
      // Russian with one, few and many.
      {"ru", 1, F::One | F::Few | F::Many | F::Other, PluralForm::One},
      {"ru", 2, F::One | F::Few | F::Many | F::Other, PluralForm::Few},
      {"ru", 5, F::One | F::Few | F::Many | F::Other, PluralForm::Many},
      {"ru", 11, F::One | F::Few | F::Many | F::Other, PluralForm::Many},
      {"ru", 21, F::One | F::Few | F::Many | F::Other, PluralForm::One},
      {"ru", 22, F::One | F::Few | F::Many | F::Other, PluralForm::Few},
      {"ru", 25, F::One | F::Few | F::Many | F::Other, PluralForm::Many},
      {"ru", 12, F::One | F::Few | F::Many | F::Other, PluralForm::Many},
      {"ru", 14, F::One | F::Few | F::Many | F::Other, PluralForm::Many},
      {"ru", 100, F::One | F::Few | F::Many | F::Other, PluralForm::Many},
      {"ru", 111, F::One | F::Few | F::Many | F::Other, PluralForm::Many},
      {"ru", 0, F::Zero | F::One | F::Few | F::Many | F::Other, PluralForm::Zero},
      {"ru", 0, F::One | F::Few | F::Many | F::Other, PluralForm::Many},
      // Russian with one and other only (the trip units): many counts take other.
      {"ru", 5, F::One | F::Other, PluralForm::Other},
      {"ru", 21, F::One | F::Other, PluralForm::One},
      // French and Portuguese: 0 takes zero where given, else one.
      {"fr", 0, F::One | F::Other, PluralForm::One},
      {"fr", 0, F::Zero | F::One | F::Other, PluralForm::Zero},
      {"fr", 1, F::One | F::Other, PluralForm::One},
      {"fr", 2, F::One | F::Other, PluralForm::Other},
      {"pt", 0, F::One | F::Other, PluralForm::One},
      {"pt", 1000000, F::One | F::Many | F::Other, PluralForm::Many},
      {"es", 0, F::One | F::Other, PluralForm::Other},
      {"es", 1000000, F::One | F::Other, PluralForm::Other},
      // Chinese: a one form only by the exact count 1.
      {"zh", 1, F::One | F::Other, PluralForm::One},
      {"zh", 1, F::Other, PluralForm::Other},
      {"zh", 0, F::Zero | F::Other, PluralForm::Zero},
      {"zh", 21, F::One | F::Other, PluralForm::Other},
      // English.
      {"en", 0, F::One | F::Other, PluralForm::Other},
      {"en", 1, F::One | F::Other, PluralForm::One},
      {"en", -1, F::One | F::Other, PluralForm::One},
      {"en", 1, F::Other, PluralForm::Other},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(choosePluralForm(QString::fromLatin1(c.locale), c.count, c.forms), c.expected)
        << c.locale << " " << c.count;
  }
}

TEST(PluralRules, ExtremeCountsNeverFail) {
  for (const char* code : {"ar", "en", "es", "fr", "pt", "ru", "zh", "xx"}) {
    const QString name = QString::fromLatin1(code);
    (void)choosePluralForm(name, std::numeric_limits<std::int64_t>::min(), kAll);
    (void)choosePluralForm(name, std::numeric_limits<std::int64_t>::max(), kAll);
  }
  // |INT64_MIN| = 2^63: mod 10 is 8, mod 100 is 8.
  EXPECT_EQ(l10n::pluralCategory(QStringLiteral("ru"), std::numeric_limits<std::int64_t>::min()), PluralForm::Many);
  EXPECT_EQ(l10n::pluralCategory(QStringLiteral("ar"), std::numeric_limits<std::int64_t>::min()), PluralForm::Few);
}
