// The guard of the kept pump library against what today's build makes: a triplex and a
// duplex pump written as the library writes them, and that file read and written back byte
// for byte.
#include "core/utils/json.h"
#include "features/mud_pumps/models/mud_pump_config.h"
#include "support/report_fixture_text.h"

#include <gtest/gtest.h>

namespace {

Json library() {
  MudPumpConfig triplex = MudPumpConfig::empty(MudPumpType::triplex);
  triplex.id = QStringLiteral("pump-1");
  triplex.name = QStringLiteral("MP 1");
  triplex.manufacturer = QStringLiteral("National");
  triplex.model = QStringLiteral("12-P-160");
  triplex.date = QStringLiteral("2026-03-07");
  triplex.linerId = 6.5;
  triplex.maxPressure = 5000;
  triplex.popOffPressure = 4800;
  MudPumpConfig duplex = MudPumpConfig::empty(MudPumpType::duplex);
  duplex.id = QStringLiteral("pump-2");
  duplex.name = QStringLiteral("MP 2");
  duplex.rodDiameter = 2.5;
  duplex.strokeLength = 16;
  duplex.remarks = QStringLiteral("spare");
  return Json::array({triplex.toJson(), duplex.toJson()});
}

TEST(PumpGuards, StoredLibraryWritesBackByteForByte) {
  const auto readAndWrite = [](const Json& j) -> std::optional<Json> {
    if (!j.is_array()) return std::nullopt;
    Json out = Json::array();
    try {
      for (const Json& p : j) out.push_back(MudPumpConfig::fromJson(p).toJson());
    } catch (const std::exception&) {
      return std::nullopt;
    }
    return out;
  };
  EXPECT_EQ(report_fixture::differenceOfStoredKind(QStringLiteral("pumps.json"), library(), readAndWrite), QString());
}

}  // namespace
