// The guard of a kept tank system against what today's build makes: a system as the tests
// build it, written as the tank store writes it, and that file read and written back byte for
// byte.
#include "core/utils/json.h"
#include "features/mud_tanks/models/mud_tank_system.h"
#include "support/report_fixture_text.h"

#include <gtest/gtest.h>

namespace {

MudTankSystem pitSystem() {
  const IsoStamp at = IsoStamp::parse(QStringLiteral("2026-03-07T09:05:00.000"));
  MudTankSystem s;
  s.id = QStringLiteral("system-1");
  s.name = QStringLiteral("Pit System");
  s.updatedAt = at;
  s.wellName = QStringLiteral("A-12");
  s.rigName = QStringLiteral("Rig 7");
  s.date = QStringLiteral("2026-03-07");
  MudTank pit = MudTank::create(QStringLiteral("Pit 1"), TankShape::rectangular, 10, 8);
  pit.id = QStringLiteral("tank-1");
  pit.isActive = true;
  pit.currentLevel = 6.25;
  pit.currentVolume = pit.capacityPerFt * pit.currentLevel;
  pit.weight = 10.4;
  pit.groupId = QStringLiteral("group-1");
  MudTank silo = MudTank::create(QStringLiteral("Silo"), TankShape::verticalSilo);
  silo.id = QStringLiteral("tank-2");
  silo.diameter = 9;
  silo.deadVolume = 3.5;
  silo.showAgitator = true;
  silo.agitatorName = QStringLiteral("Agitator A");
  s.tanks = {pit, silo};
  s.groups = {TankGroupDefinition{QStringLiteral("group-1"), QStringLiteral("Active"), 0xFF2196F3}};
  MudTankOperationEntry fill;
  fill.id = QStringLiteral("op-1");
  fill.tankId = pit.id;
  fill.tankName = pit.name;
  fill.volumeBbl = 50;
  fill.note = QStringLiteral("from the plant");
  fill.timestamp = at;
  fill.mudWeightPpg = 10.4;
  fill.volumeAfterBbl = pit.currentVolume;
  s.operationsLog = {fill};
  return s;
}

TEST(TankGuards, StoredSystemWritesBackByteForByte) {
  const auto readAndWrite = [](const Json& j) -> std::optional<Json> {
    const std::optional<MudTankSystem> back = MudTankSystem::fromJson(j);
    if (!back) return std::nullopt;
    return back->toJson();
  };
  EXPECT_EQ(
      report_fixture::differenceOfStoredKind(QStringLiteral("tank-system.json"), pitSystem().toJson(), readAndWrite),
      QString());
}

}  // namespace
