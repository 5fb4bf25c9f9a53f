// The number and quantity readers: any text read as a typed number, a stored quantity of
// each kind, an oilfield number with or without its kind's mark, and a spreadsheet number.
// A usable reading is a finite value within its kind's limit.

#include "core/export/layout_grid.h"
#include "core/units/oilfield_number.h"
#include "core/utils/number_parser.h"
#include "core/utils/quantity_input.h"
#include "fuzz_support.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 4096) return 0;
  const QString text = fuzz::text(fuzz::bytes(data, size));
  for (bool compact : {false, true})
    if (const auto v = NumberParser::parse(text, compact)) fuzz::check(!std::isnan(*v), "a number reads as NaN");
  NumberParser::parseInt(text);
  NumberParser::normalizeDigits(text);
  fuzz::check(std::isfinite(parseOilfieldNum(text)), "an oilfield number is not finite");
  for (UnitKind kind : unitkind::all) {
    for (const quantity::Reading& r : {quantity::positive(text, kind), quantity::finite(text, kind)}) {
      fuzz::check(r.usable() == r.value.has_value(), "a reading's value and its problem disagree");
      if (r.value)
        fuzz::check(std::isfinite(*r.value) && std::fabs(*r.value) <= quantity::limitOf(kind),
                    "a usable quantity is past its kind's limit");
    }
    fuzz::check(std::isfinite(parseOilfieldNum(text, kind)), "a stored quantity is not finite");
  }
  const quantity::Reading rate = quantity::positiveRate(text);
  if (rate.value) fuzz::check(*rate.value > 0 && *rate.value <= quantity::kRateLimit, "a pump rate is out of range");
  layout::spreadsheetNumber(text);
  return 0;
}
