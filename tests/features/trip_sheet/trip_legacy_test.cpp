#include "core/utils/json.h"
#include "features/trip_sheet/calc/trip_calc.h"
#include "features/trip_sheet/models/trip_legacy.h"
#include "trip_test_env.h"

#include <QSet>

using namespace triptest;

namespace {

Json legacyParse(const char* text) { return *json::parse(text); }

// Drill pipe of 31 ft joints, 3 a stand, [(stand, 10), (joint, 2)] over a BHA of three 30 ft joints.
Json legacyOldSheet(const char* operation, Json rows = Json::array()) {
  Json j = legacyParse(R"({
    "id": "old-1", "wellName": "W-7", "remarks": "first version", "condition": "dry",
    "calculationMethod": "theoMinusMeas", "initialTripTankVolume": 40,
    "components": [
      {"id": "dp", "name": "5in DP", "componentType": "Drill Pipe", "od": 5, "idInner": 4.276,
       "displacementDry": 0.0076, "displacementWet": 0.0254, "averageLength": 31, "jointsPerStand": 3,
       "sequence": [{"type": "stand", "count": 10}, {"type": "joint", "count": 2}]},
      {"id": "bha", "name": "BHA", "averageLength": 30, "sequence": [{"type": "joint", "count": 3}]}
    ],
    "tripTanks": [{"id": "t1", "name": "Tank 1"}, {"id": "t2", "capacity": 50, "emptyLimit": 2, "fullLimit": 47}]
  })");
  j["operation"] = operation;
  j["tripRows"] = std::move(rows);
  return j;
}

Json oldRows(int n) {
  Json rows = Json::array();
  for (int i = 0; i < n; ++i) rows.push_back(Json{{"tripTankVolume", 39 - i}, {"remarks", "r" + std::to_string(i)}});
  return rows;
}

}  // namespace

TEST(TripLegacyRead, TheVersionKeyDecides) {
  const Json current = TripDocument::blank()->toJson();
  Json asFloat = current;
  asFloat["v"] = 2.0;
  EXPECT_EQ(TripLegacy::read(asFloat)->id, current["id"].get<std::string>().c_str());
  for (const Json& v : {Json(1), Json("2"), Json(nullptr)}) {
    Json j = legacyOldSheet("pooh");
    j["v"] = v;
    EXPECT_EQ(TripLegacy::read(j)->startDepth, 1082);  // converted
  }
  EXPECT_THROW(TripLegacy::read(Json::array()), TripReadError);
}

TEST(TripLegacyConvert, PullingOutWalksTheBlocksFromTheTop) {
  const auto d = TripLegacy::convert(legacyOldSheet("pooh", oldRows(3)));
  EXPECT_EQ(d->startDepth, 1082);
  EXPECT_EQ(d->endDepth, 0);
  EXPECT_EQ(depths(*d), (std::vector<double>{1082, 1020, 90, 0}));
  EXPECT_EQ(d->rows[0]->tripTank, 40);
  EXPECT_EQ(d->rows[1]->componentId, "dp");
  EXPECT_EQ(d->rows[1]->units, 2);
  EXPECT_EQ(d->rows[2]->units, 10);
  EXPECT_EQ(d->rows[3]->componentId, "bha");
  EXPECT_EQ(d->rows[3]->remarks, "r2");
  const auto& dp = *d->components[0];
  EXPECT_EQ(dp.kind, TripComponentKind::drillPipe);
  EXPECT_EQ(dp.unit, TripUnit::stand);
  EXPECT_EQ(dp.unitLength, 93);
  EXPECT_EQ(dp.rowUnits, 10);
  EXPECT_EQ(dp.length, 992);
  EXPECT_EQ(dp.closedEndDisplacement, 0.0254);
  EXPECT_EQ(d->components[1]->unit, TripUnit::joint);
  EXPECT_EQ(d->comments, "first version");
  EXPECT_EQ(d->jobType, TripJobType::pooh);
  EXPECT_EQ(d->recalculatedFrom, "theoMinusMeas");
  EXPECT_TRUE(d->isSaved);
  EXPECT_FALSE(d->firstDirection);
  // Tanks: the first version's defaults mean no limits; 50, 2, 47 stays.
  EXPECT_FALSE(d->tripTanks[0].capacity);
  EXPECT_EQ(d->tripTanks[0].name, "Tank 1");
  EXPECT_EQ(d->tripTanks[1].fullLimit, 47);
  EXPECT_EQ(d->tripTanks[1].name, "Trip Tank");
  // The volumes are worked out again.
  const auto res = TripCalc::compute(*d);
  EXPECT_NEAR(*res[1].meas, 1, 1e-12);
  EXPECT_NEAR(*res[1].intDiff, 1 - 62 * 0.0076, 1e-12);
}

TEST(TripLegacyConvert, RunningInAndRowPairs) {
  const auto d = TripLegacy::convert(legacyOldSheet("rih", oldRows(2)));
  EXPECT_EQ(d->startDepth, 0);
  EXPECT_EQ(d->endDepth, 1082);
  EXPECT_EQ(depths(*d), (std::vector<double>{0, 90, 1020}));
  EXPECT_EQ(d->rows[1]->componentId, "bha");
  EXPECT_EQ(d->rows[1]->direction, TripDirection::rih);
  EXPECT_EQ(d->jobType, TripJobType::rih);
  EXPECT_FALSE(d->recalculatedFrom);  // theoMinusMeas running in kept the current sign
  EXPECT_EQ(TripLegacy::convert(legacyOldSheet("pooh", oldRows(5)))->rows.size(), 4);  // rows beyond the blocks drop
  EXPECT_FALSE(TripLegacy::convert(legacyOldSheet("pooh"))->recalculatedFrom);  // no reading, nothing recalculated
  EXPECT_TRUE(TripLegacy::signDiffers(TripCalculationMethod::dynamicMethod, TripOperation::rih));
  EXPECT_TRUE(TripLegacy::signDiffers(TripCalculationMethod::defaultMethod, TripOperation::rih));
  EXPECT_FALSE(TripLegacy::signDiffers(TripCalculationMethod::defaultMethod, TripOperation::pooh));
}

TEST(TripLegacyConvert, ReZeroBecomesTheNextRowsRefill) {
  const Json rows =
      legacyParse(R"([{"tripTankVolume": 30, "newZeroVolume": 40}, {"tripTankVolume": 38, "newZeroVolume": 5},
                              {"newZeroVolume": 20}])");
  const auto out = TripLegacy::convert(legacyOldSheet("pooh", rows));
  EXPECT_EQ(out->rows[1]->refill, 0);
  EXPECT_EQ(out->rows[2]->refill, 10);
  EXPECT_EQ(out->rows[3]->refill, -33);
  const auto in = TripLegacy::convert(legacyOldSheet("rih", rows));
  EXPECT_EQ(in->rows[2]->refill, -10);
  Json unread = legacyParse(R"([{"newZeroVolume": 40}, {"tripTankVolume": 38}])");
  EXPECT_EQ(TripLegacy::convert(legacyOldSheet("pooh", unread))->rows[2]->refill, 0);
}

TEST(TripLegacyConvert, DefaultsOfMissingParts) {
  const auto bare = TripLegacy::convert(legacyParse(R"({"components":[{"name":"Pipe"},
      {"name":"Odd","sequence":[{"type":"stand","count":0},{"type":"joint","count":2.7},{"type":"stand","count":-4}]}]})"));
  EXPECT_TRUE(bare->isSaved);
  ASSERT_EQ(bare->tripTanks.size(), 1);
  EXPECT_EQ(bare->tripTanks[0].name, "Active Tank");
  EXPECT_FALSE(bare->tripTanks[0].capacity || bare->tripTanks[0].emptyLimit);
  EXPECT_TRUE(bare->tripTanks[0].id.startsWith("tank_"));
  const auto& pipe = *bare->components[0];
  EXPECT_EQ(pipe.length, 0);
  EXPECT_EQ(pipe.unit, TripUnit::stand);
  EXPECT_EQ(pipe.unitLength, 94.5);
  EXPECT_EQ(pipe.rowUnits, 1);
  // Counts of none or fewer add nothing; 2.7 is cut to 2.
  EXPECT_EQ(bare->components[1]->length, 63);
  EXPECT_EQ(bare->startDepth, 63);
  const auto empty = TripLegacy::convert(legacyParse(R"({"tripTanks":[]})"));
  EXPECT_EQ(empty->tripTanks[0].id, "tank_1");
  // Tanks of the first version took their id from a millisecond clock.
  const auto twins = TripLegacy::convert(legacyParse(R"({"tripTanks":[{"name":"A"},{"name":"B"},{"name":"C"}]})"));
  QSet<QString> ids;
  for (const auto& t : twins->tripTanks) ids.insert(t.id);
  EXPECT_EQ(ids.size(), 3);
}

TEST(TripLegacyConvert, WrongKindsFailTheRead) {
  const char* bad[] = {
      R"({"components":"x"})",
      R"({"tripRows":[1]})",
      R"({"createdAt":"yesterday"})",
      R"({"createdAt":12})",
      R"({"isSaved":"true"})",
      R"({"components":[{"od":"5"}]})",
      R"({"components":[{"sequence":[{"count":"2"}]}]})",
      R"({"tripRows":[{"tripTankVolume":"30"}]})",
      R"({"tripTanks":[{"capacity":true}]})",
  };
  for (const char* text : bad) EXPECT_THROW(TripLegacy::convert(legacyParse(text)), TripReadError) << text;
}

// The two readers share their wrong-kind rules; each failure still names its own sheet,
// the record and the key, so a crew can tell an old file from a current one.
TEST(TripLegacyConvert, AWrongKindNamesTheSheetTheRecordAndTheKey) {
  auto message = [](auto read) -> std::string {
    try {
      read();
    } catch (const TripReadError& e) {
      return e.what();
    }
    return "no error";
  };
  const std::string old =
      message([] { TripLegacy::convert(legacyParse(R"({"tripRows":[{"tripTankVolume":"30"}]})")); });
  EXPECT_EQ(old.rfind("The first-version trip sheet's ", 0), 0u) << old;
  EXPECT_NE(old.find("\"tripTankVolume\" is not a number."), std::string::npos) << old;
  const std::string now = message([] { TripDocument::fromJson(legacyParse(R"({"wellName":5})")); });
  EXPECT_EQ(now.rfind("The trip sheet's ", 0), 0u) << now;
  EXPECT_NE(now.find("\"wellName\" is not a text."), std::string::npos) << now;
}

TEST(TripLegacyConvert, HugeCountsStayNumbers) {
  const auto d = TripLegacy::read(legacyParse(R"({"components":[{"name":"DP","averageLength":31,"jointsPerStand":1e15,
      "sequence":[{"type":"joint","count":1e12}]}],"tripRows":[{"tripTankVolume":1}]})"));
  EXPECT_EQ(d->rows[1]->units, std::numeric_limits<int>::max());
  EXPECT_EQ(TripCalc::compute(*d).size(), 2u);
}
