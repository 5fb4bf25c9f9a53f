#include "core/utils/json.h"
#include "features/mud_tanks/models/board_layout.h"
#include "features/mud_tanks/models/mud_tank_system.h"
#include "features/mud_tanks/models/mud_type.h"
#include "fakes/units_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

constexpr double kPi = std::numbers::pi;

// Hand formulas, written from the geometry and not from the engine.
double handRect(double l, double w, double h) { return l * w * h / 5.6146; }
double handVertical(double d, double h) { return kPi * (d / 2) * (d / 2) * h / 5.6146; }
// The circular segment r²(θ − sin θ)/2 with θ = 2·acos((r − h)/r), times the length.
double handSegment(double d, double len, double h) {
  const double r = d / 2;
  const double theta = 2 * std::acos((r - h) / r);
  return r * r * (theta - std::sin(theta)) / 2 * len / 5.6146;
}

MudTank silo(double d, double len) {
  MudTank t = MudTank::create("Silo", TankShape::horizontalSilo);
  t.diameter = d;
  t.length = len;
  t.depth = d;
  t.capacityPerFt = tankgeometry::horizontalSiloCapacityPerFt(d, len);
  return t;
}

Json parsed(const char* text) { return *json::parse(text); }

}  // namespace

TEST(TankGeometry, CapacitiesAgreeWithHandFormulas) {
  const MudTank pit = MudTank::create("Pit 1", TankShape::rectangular, 10, 8);
  EXPECT_NEAR(pit.capacityPerFt, 14.24857, 5e-6);
  EXPECT_NEAR(pit.fullCapacity(), 113.98853, 5e-6);
  EXPECT_NEAR(pit.fullCapacity(), handRect(10, 8, 8), 1e-12);
  EXPECT_EQ(MudTank::create("V", TankShape::verticalSilo).capacityPerFt, 0);
  EXPECT_EQ(MudTank::create("V", TankShape::verticalSilo).depth, 8);
  EXPECT_EQ(MudTank::create("H", TankShape::horizontalSilo).depth, 0);

  // Tanks of our own beside the examples.
  struct Dims {
    double l, w;
  };
  for (const Dims d : {Dims{12.5, 7.25}, Dims{30, 9.75}, Dims{1, 1}}) {
    EXPECT_NEAR(tankgeometry::rectangularCapacityPerFt(d.l, d.w) * 6.5, handRect(d.l, d.w, 6.5), 1e-10);
  }
  for (const double d : {4.0, 10.0, 13.25})
    EXPECT_NEAR(tankgeometry::verticalSiloCapacityPerFt(d) * 9, handVertical(d, 9), 1e-10);

  const MudTank h = silo(8, 20);
  EXPECT_NEAR(h.fullCapacity(), 179.05276, 5e-6);
  EXPECT_NEAR(h.capacityPerFt, 22.38160, 5e-6);
  EXPECT_NEAR(h.horizontalSiloVolumeAtLevel(2), 35.00501, 5e-6);
  EXPECT_NEAR(h.horizontalSiloVolumeAtLevel(1), 12.91809, 5e-6);
  EXPECT_NEAR(h.levelAtVolume(h.fullCapacity() / 2), 4, 1e-12);
  EXPECT_NEAR(h.levelAtVolume(h.horizontalSiloVolumeAtLevel(2)), 2, 1e-12);
  for (const double level : {0.3, 1.0, 2.0, 5.5, 7.9}) {
    EXPECT_NEAR(h.horizontalSiloVolumeAtLevel(level), handSegment(8, 20, level), 1e-10) << level;
  }
  const MudTank odd = silo(5.5, 31);
  for (const double level : {0.01, 2.75, 4.4})
    EXPECT_NEAR(odd.horizontalSiloVolumeAtLevel(level), handSegment(5.5, 31, level), 1e-10);
}

TEST(TankGeometry, LevelsOfVolumes) {
  MudTank pit = MudTank::create("Pit");
  pit.capacityPerFt = 14.25;
  pit.depth = 8;
  EXPECT_EQ(pit.levelAtVolume(57), 4);
  EXPECT_EQ(pit.levelAtVolume(200), 8);
  EXPECT_EQ(pit.levelAtVolume(-5), 0);
  EXPECT_EQ(pit.levelAtVolume(std::nan("")), 0);

  MudTank flat = silo(0, 20);
  flat.capacityPerFt = 10;
  flat.depth = 8;
  EXPECT_EQ(flat.levelAtVolume(40), 0);  // no diameter: no segment to solve
  MudTank deadOnly = pit;
  deadOnly.currentVolume = 30;
  deadOnly.deadVolume = 40;
  EXPECT_EQ(deadOnly.pumpableVolume(), 0);
  deadOnly.currentVolume = 130;
  EXPECT_LT(deadOnly.availableVolume(), 0);
}

TEST(TankGeometry, StrappingRoundTripFromEmptyToFull) {
  for (const MudTank& t : {silo(8, 20), silo(6.5, 33.3)}) {
    for (int i = 0; i * 0.1 <= t.diameter + 1e-12; ++i) {
      const double level = std::min(i * 0.1, t.diameter);
      const double v = t.horizontalSiloVolumeAtLevel(level);
      EXPECT_NEAR(t.levelAtVolume(v), level, 1e-9) << "D " << t.diameter << " at " << level;
    }
  }
}

class WeightUnits : public UnitsFixture {};

TEST_F(WeightUnits, TenPpgInEveryUnitAndBack) {
  struct Case {
    WeightUnit unit;
    double value;
    const char* label;
  };
  for (const Case c : {Case{WeightUnit::ppg, 10, "PPG"}, Case{WeightUnit::sg, 1.19826, "SG"},
                       Case{WeightUnit::kgm3, 1198.26427, "kg/m³"}, Case{WeightUnit::pcf, 74.80519, "pcf"},
                       Case{WeightUnit::psi1000ft, 520, "psi/1000ft"}}) {
    const double shown = WeightUnitExtension::fromPPG(c.unit, 10);
    EXPECT_NEAR(shown, c.value, 5e-6) << c.label;
    EXPECT_NEAR(WeightUnitExtension::toPPG(c.unit, shown), 10, 1e-12) << c.label;
    EXPECT_EQ(WeightUnitExtension::label(c.unit), QString::fromUtf8(c.label));
  }
}

TEST(TankRecords, ATankOfIdAndNameOnlyTakesTheDefaults) {
  const auto t = MudTank::fromJson(parsed(R"({"id":"t1","name":"Pit 1"})"));
  ASSERT_TRUE(t);
  EXPECT_EQ(t->tankShape, TankShape::rectangular);
  EXPECT_FALSE(t->isActive);
  EXPECT_EQ(t->depth, 8);
  EXPECT_EQ(t->capacityPerFt, 0);
  EXPECT_EQ(t->mudTypeId, "wbm");
  EXPECT_FALSE(t->isCombined());
  EXPECT_FALSE(t->showAgitator);
  EXPECT_FALSE(t->isPlaced());
  const Json j = t->toJson();
  EXPECT_EQ(j.size(), 23u);
  EXPECT_TRUE(j["groupId"].is_null());
  EXPECT_EQ(json::dump(j).toStdString().find("\"id\":\"t1\",\"name\":\"Pit 1\",\"tankShape\":\"rectangular\""), 1u);
}

TEST(TankRecords, TheOlderIntegerMudTypeWins) {
  struct Case {
    const char* json;
    const char* type;
  };
  for (const Case c : {Case{R"({"id":"a","name":"A","mudType":2,"mudTypeId":"obm"})", "brine"},
                       Case{R"({"id":"a","name":"A","mudType":7})", "wbm"},
                       Case{R"({"id":"a","name":"A","mudType":"2","mudTypeId":"obm"})", "obm"},
                       Case{R"({"id":"a","name":"A","mudType":4})", "other"},
                       Case{R"({"id":"a","name":"A","tankShape":"roundish"})", "wbm"}}) {
    const auto t = MudTank::fromJson(parsed(c.json));
    ASSERT_TRUE(t) << c.json;
    EXPECT_EQ(t->mudTypeId, c.type) << c.json;
    EXPECT_EQ(t->tankShape, TankShape::rectangular);
  }
}

TEST(TankRecords, WrongKindsAndMissingKeysFailTheRecord) {
  for (const char* bad : {R"({"name":"A"})", R"({"id":"a"})", R"({"id":"a","name":"A","length":"10"})",
                          R"({"id":"a","name":"A","isActive":1})", R"({"id":"a","name":"A","groupId":5})",
                          R"({"id":"a","name":"A","mudTypeId":3})", R"([1,2])"}) {
    QString why;
    EXPECT_FALSE(MudTank::fromJson(parsed(bad), &why)) << bad;
    EXPECT_FALSE(why.isEmpty());
  }
  // A null number reads as absent.
  const auto t = MudTank::fromJson(parsed(R"({"id":"a","name":"A","depth":null,"weight":null})"));
  ASSERT_TRUE(t);
  EXPECT_EQ(t->depth, 8);
  EXPECT_FALSE(TankGroupDefinition::fromJson(parsed(R"({"id":"g","name":"G","colorInt":1.5})")));
  EXPECT_FALSE(TankGroupDefinition::fromJson(parsed(R"({"id":"g","name":"G"})")));
  EXPECT_TRUE(TankGroupDefinition::fromJson(parsed(R"({"id":"g","name":"G","colorInt":4294951175})")));
  for (const char* bad :
       {R"({"id":"s"})", R"({"id":"s","name":"S","tanks":[1]})", R"({"id":"s","name":"S","tanks":{}})",
        R"({"id":"s","name":"S","wellName":3})", R"({"id":"s","name":"S","operationsLog":[{"type":4}]})"}) {
    QString why;
    EXPECT_FALSE(MudTankSystem::fromJson(parsed(bad), &why)) << bad;
    EXPECT_FALSE(why.isEmpty()) << bad;
  }
}

TEST(TankRecords, AnEmptyGroupIsNoGroupAndClearingWritesNull) {
  auto t = *MudTank::fromJson(parsed(R"({"id":"a","name":"A","groupId":""})"));
  EXPECT_FALSE(t.isCombined());
  t = t.inGroup("g1");
  EXPECT_TRUE(t.isCombined());
  t = t.inGroup("");
  EXPECT_FALSE(t.groupId.has_value());
  EXPECT_TRUE(t.toJson()["groupId"].is_null());
}

TEST(TankRecords, NonFiniteNumbersNeverReachTheRecord) {
  MudTank t = MudTank::create("A");
  t.currentVolume = std::numeric_limits<double>::infinity();
  t.depth = std::nan("");
  t.boardX = -std::numeric_limits<double>::infinity();
  const Json j = t.toJson();
  EXPECT_EQ(j["currentVolume"], 0.0);
  EXPECT_EQ(j["depth"], 8.0);
  EXPECT_EQ(j["boardX"], 0.0);
  EXPECT_EQ(json::dump(j).count("null"), 1);  // the group alone
}

TEST(TankRecords, EntriesWriteTheirOptionalKeysOnlyWhenSet) {
  MudTank a = MudTank::create("A");
  a.currentVolume = 90;
  const auto plain =
      MudTankOperationEntry::fromTank(std::nullopt, a, nullptr, std::nullopt, std::nullopt, 10, TankOpType::pump);
  const Json p = plain.toJson();
  for (const char* k : {"targetTankId", "targetTankName", "note", "targetMudTypeId", "targetMudWeightPpg",
                        "targetViscosity", "targetVolumeAfterBbl"})
    EXPECT_FALSE(p.contains(k)) << k;
  EXPECT_EQ(p.size(), 10u);
  MudTank b = MudTank::create("B");
  b.currentVolume = 50;
  const auto full = MudTankOperationEntry::fromTank(QString("moved"), a, &b, b.id, b.name, 10, TankOpType::transfer);
  const Json f = full.toJson();
  EXPECT_EQ(f.size(), 17u);
  EXPECT_EQ(f["targetVolumeAfterBbl"], 50.0);
  EXPECT_TRUE(plain.isVolumeEvent());
  MudTankOperationEntry props = plain;
  props.type = TankOpType::propertiesUpdated;
  EXPECT_FALSE(props.isVolumeEvent());
  // Read back: the same text, keys in the same order.
  EXPECT_EQ(json::dump(MudTankOperationEntry::fromJson(f)->toJson()), json::dump(f));
  // A missing type or time.
  const auto bare = MudTankOperationEntry::fromJson(parsed(R"({"type":"sideways","timestamp":"yesterday"})"));
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->type, TankOpType::fill);
  EXPECT_TRUE(bare->timestamp.isValid());
  EXPECT_FALSE(bare->id.isEmpty());
}

TEST(TankRecords, SystemTotalsAndRoundTrip) {
  MudTankSystem empty = MudTankSystem::create("Pit System");
  EXPECT_EQ(empty.totalCapacity(), 0);
  EXPECT_EQ(empty.emptyCapacity(), 0);
  EXPECT_EQ(empty.percentOfCapacity(50), 0);

  MudTankSystem s = MudTankSystem::create("Pits");
  for (int i = 0; i < 4; ++i) {
    MudTank t = MudTank::create(QString("Pit %1").arg(i));
    t.capacityPerFt = 12.5;  // 100 bbl each, 400 in all
    t.currentVolume = i == 3 ? 130 : 20 * i;
    t.deadVolume = 5;
    t.isActive = i % 2 == 0;
    s.tanks << t;
  }
  EXPECT_EQ(s.totalCapacity(), 400);
  EXPECT_EQ(s.totalVolume(), 0 + 20 + 40 + 130);
  EXPECT_EQ(s.activeVolume(), 0 + 40);
  EXPECT_EQ(s.activeTankCount(), 2);
  EXPECT_EQ(s.totalDeadVolume(), 20);
  EXPECT_EQ(s.emptyCapacity(), 100 + 80 + 60);  // the over-full tank adds nothing
  EXPECT_EQ(s.percentOfCapacity(50), 13);

  s.groups << TankGroupDefinition{"g", "Suction", 0xFFFFC107};
  s.tanks[1] = s.tanks[1].inGroup("g");
  s.operationsLog << MudTankOperationEntry::fromTank(QString("n"), s.tanks[0], &s.tanks[1], s.tanks[1].id,
                                                     s.tanks[1].name, 5, TankOpType::transfer);
  const QString text = json::dump(s.toJson());
  const auto back = MudTankSystem::fromJson(*json::parse(text));
  ASSERT_TRUE(back);
  EXPECT_EQ(json::dump(back->toJson()), text);
  EXPECT_TRUE(*back == s);
  const MudTankSystem later = s.touched();
  EXPECT_TRUE(later.updatedAt.isValid());
}

TEST(BoardLayout, DefaultPlacesSnapAndClamp) {
  EXPECT_EQ(MudTankBoardLayout::defaultPlace(0), (BoardRect{0.01, 0.01, 0.12, 0.14}));
  const BoardRect nine = MudTankBoardLayout::defaultPlace(9);
  EXPECT_EQ(nine.x, 0.14);
  EXPECT_EQ(nine.y, 0.16000000000000003);
  EXPECT_EQ(MudTankBoardLayout::defaultPlace(7).x + 0.12, 1.04);

  MudTank half = MudTank::create("A");
  half.boardX = 0.5;
  half.boardWidth = 0.3;
  EXPECT_EQ(MudTankBoardLayout::applyDefaultIfNeeded(half, 1).boardX, 0.14);
  EXPECT_EQ(MudTankBoardLayout::applyDefaultIfNeeded(half, 1).boardWidth, 0.12);

  EXPECT_EQ(MudTankBoardLayout::snapNorm(0.105, 1200), 0.1);
  EXPECT_EQ(MudTankBoardLayout::snapNorm(0.11, 1200), 0.12);
  EXPECT_EQ(MudTankBoardLayout::clamp(-0.2, 0, 0.001, 2), (BoardRect{-0.2, 0, 0.015, 1.5}));
  const BoardRect wild =
      MudTankBoardLayout::clamp(std::nan(""), 1e300, std::nan(""), -std::numeric_limits<double>::infinity());
  EXPECT_EQ(wild, (BoardRect{0, MudTankBoardLayout::kMaxOffset, 0.015, 0.02}));
}

TEST(BoardLayout, TheNextFreeSlotIsTheFirstThatNoTankCovers) {
  auto placed = [](double x, double y, double w, double h) {
    MudTank t = MudTank::create("T");
    t.boardX = x;
    t.boardY = y;
    t.boardWidth = w;
    t.boardHeight = h;
    return t;
  };
  auto at = [&](int slot) {
    const BoardRect r = MudTankBoardLayout::defaultPlace(slot);
    return placed(r.x, r.y, r.width, r.height);
  };
  const MudTank unplaced = MudTank::create("U");
  struct Case {
    const char* what;
    QList<MudTank> tanks;
    int slot;
  };
  const Case cases[] = {
      {"an empty board", {}, 0},
      {"slots 0 and 1 taken", {at(0), at(1)}, 2},
      {"the first tank moved away", {placed(0.5, 0.6, 0.2, 0.2), at(1)}, 0},
      {"a tank without a place holds the slot of its index", {unplaced, at(2)}, 1},
      {"a wide tank over slots 0 to 3", {placed(0.01, 0.01, 0.5, 0.14)}, 4},
      {"a tall tank over the first column", {placed(0.0, 0.0, 0.1, 0.5)}, 1},
      {"a tank that only touches slot 0's edge", {placed(0.13, 0.01, 0.1, 0.1)}, 0},
      {"a full first row", {at(0), at(1), at(2), at(3), at(4), at(5), at(6), at(7)}, 8},
      {"a tank far off the board", {placed(-40, 900, 0.2, 0.2)}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(MudTankBoardLayout::nextFreeSlot(c.tanks), c.slot) << c.what;

  // A stored tank larger than any the board makes can cover every slot: the new tank then
  // takes the slot after the last index.
  EXPECT_EQ(MudTankBoardLayout::nextFreeSlot({placed(-1, -1, 500, 500), at(3)}), 2);
}

TEST(MudTypes, BuiltInColours) {
  const auto& b = MudTypeDefinition::builtIns();
  ASSERT_EQ(b.size(), 6);
  EXPECT_EQ(b[2].colorInt, 0x9980DEEA);
  EXPECT_EQ(b[3].colorInt, 0x80BBDEFB);
  EXPECT_EQ(b[4].colorInt, 0x99FFE082);
  EXPECT_EQ(MudTypeDefinition::builtInOther().id, "other");
}

namespace {
MudTank member(const char* name, double cpf, double volume, double depth = 8) {
  MudTank t = MudTank::create(name);
  t.capacityPerFt = cpf;
  t.currentVolume = volume;
  t.depth = depth;
  return t.inGroup("g");
}
double groupTotal(const MudTankSystem& s) {
  double sum = 0;
  for (const auto& t : s.tanks) sum += t.currentVolume;
  return sum;
}
}  // namespace

TEST(GroupLevel, OneLevelThatKeepsTheTotal) {
  // An update of one member spreads the group's new total by capacity.
  MudTankSystem s = MudTankSystem::create("S");
  s.tanks << member("A", 10, 100) << member("B", 30, 300);
  MudTank a = s.tanks[0];
  a.currentVolume = 200;
  ASSERT_TRUE(s.replaceTank(a));
  EXPECT_EQ(s.tanks[0].currentLevel, 12.5);
  EXPECT_EQ(s.tanks[1].currentLevel, 12.5);
  EXPECT_EQ(s.tanks[0].currentVolume, 125);
  EXPECT_EQ(s.tanks[1].currentVolume, 375);

  // A member is full at its own depth; the deeper one takes the rest.
  MudTankSystem d = MudTankSystem::create("D");
  d.tanks << member("Deep", 10, 100, 8) << member("Shallow", 10, 20, 4);
  ASSERT_TRUE(d.levelGroup("g"));
  EXPECT_EQ(d.tanks[0].currentVolume, 80);
  EXPECT_EQ(d.tanks[0].currentLevel, 8);
  EXPECT_EQ(d.tanks[1].currentVolume, 40);
  EXPECT_EQ(d.tanks[1].currentLevel, 4);
  d.tanks[0].currentVolume = 30;
  d.tanks[1].currentVolume = 30;
  ASSERT_TRUE(d.levelGroup("g"));
  EXPECT_EQ(d.tanks[0].currentLevel, 3);
  EXPECT_EQ(d.tanks[1].currentVolume, 30);

  // A horizontal silo holds its circular segment at the common level.
  MudTankSystem h = MudTankSystem::create("H");
  MudTank cyl = silo(8, 20).inGroup("g");
  cyl.currentVolume = 50;
  h.tanks << cyl << member("Pit", 10, 50);
  ASSERT_TRUE(h.levelGroup("g"));
  const double level = h.tanks[1].currentLevel;
  EXPECT_NEAR(h.tanks[0].currentLevel, level, 1e-12);
  EXPECT_NEAR(h.tanks[0].currentVolume, handSegment(8, 20, level), 1e-9);
  EXPECT_NEAR(h.tanks[1].currentVolume, 10 * level, 1e-9);
  EXPECT_NEAR(groupTotal(h), 100, 1e-9);
  EXPECT_NEAR(h.tanks[0].levelAtVolume(h.tanks[0].currentVolume), level, 1e-9);

  // Nothing to level by: every capacity 0.
  MudTankSystem z = MudTankSystem::create("Z");
  z.tanks << member("A", 0, 10) << member("B", 0, 30);
  EXPECT_FALSE(z.levelGroup("g"));
  EXPECT_EQ(z.tanks[1].currentVolume, 30);
}
