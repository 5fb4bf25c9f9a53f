// The stored-file loaders: any text read as the JSON of a saved worksheet, file record or
// sheet layout. Every read gives a record or a clean read error, and a record written back
// reads again to the same record.

#include "core/export/office_writer.h"
#include "core/sheet_grid/sheet_layout.h"
#include "core/utils/json.h"
#include "features/files/models/local_file.h"
#include "features/kill_sheet/models/kill_sheet_data.h"
#include "features/mud_pumps/models/mud_pump_config.h"
#include "features/tallies/models/tally_sheet.h"
#include "features/trip_sheet/models/trip_legacy.h"
#include "features/trip_sheet/models/trip_models.h"
#include "features/volumes/models/volume_models.h"
#include "fuzz_support.h"

#include <exception>
#include <string_view>

namespace {

// A record read, written and read again: the second writing must be the first. A loader may
// refuse a stored text with its read error, never what it wrote itself.
template <typename Read>
void roundTrip(const Json& stored, const Read& read, const char* what) {
  decltype(read(stored)) first;
  try {
    first = read(stored);
  } catch (const std::exception&) {
    return;
  }
  if (!first) return;
  const Json written = first->toJson();
  const auto again = read(written);
  fuzz::check(again.has_value(), what);
  fuzz::check(again->toJson() == written, what);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > 64 * 1024) return 0;
  fuzz::ensureApp();
  const auto parsed = json::parse(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  if (!parsed) return 0;
  const Json& j = *parsed;
  try {
    switch (data[0] % 9) {
      case 0:
        roundTrip(
            j, [](const Json& x) { return KillSheetData::fromJson(x); }, "a kill sheet reads back otherwise");
        break;
      case 1:
        roundTrip(
            j, [](const Json& x) { return VolumeSheetData::fromJson(x); }, "a volume sheet reads back otherwise");
        break;
      case 2: TripLegacy::read(j); break;
      case 3:
        roundTrip(
            j, [](const Json& x) { return std::optional<TallySheet>(TallySheet::fromJson(x)); },
            "a tally reads back otherwise");
        break;
      case 4:
        roundTrip(
            j, [](const Json& x) { return std::optional<MudPumpConfig>(MudPumpConfig::fromJson(x)); },
            "a pump set-up reads back otherwise");
        break;
      case 5:
        roundTrip(
            j, [](const Json& x) { return std::optional<LocalFile>(LocalFile::fromJson(x)); },
            "a file record reads back otherwise");
        break;
      case 6:
        roundTrip(
            j, [](const Json& x) { return std::optional<SheetLayout>(SheetLayout::fromJson(x)); },
            "a sheet layout reads back otherwise");
        break;
      case 7: OfficeDocument::fromJson(j); break;
      default:
        if (const TripDocumentP d = TripDocument::fromJson(j)) d->toJson();
        break;
    }
  } catch (const std::exception&) {
    // The loaders' read errors (a wrong kind, a missing key) end a read cleanly.
  }
  return 0;
}
