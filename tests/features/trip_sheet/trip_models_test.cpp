/*
 * Pins down how trip documents, rows, components and tanks are written to JSON, read back, copied
 * with changes and queried for derived values. Most tests feed short JSON texts to a fromJson
 * reader and check which inputs fall back to a default, which get repaired and which throw. The
 * round-trip and copy tests share one fully filled document, built fresh on each call. Models are
 * edited as plain values, frozen by make, and changed afterwards only through with, which hands
 * back a new object.
 */
#include "core/utils/json.h"
#include "features/trip_sheet/models/trip_models.h"
#include "trip_test_env.h"

#include <QStringList>
#include <cmath>
#include <limits>

using namespace triptest;

namespace {

// Dereferences the parse result without a check, so the text passed in has to be well-formed JSON.
// Wrong value types are fine here; they are judged later by the fromJson readers.
Json modelsParse(const char* text) { return *json::parse(text); }

// Collects keys in iteration order without sorting, so comparing the joined string checks the
// order of writing as well as the set of keys.
QStringList modelsKeysOf(const Json& j) {
  QStringList out;
  for (auto it = j.begin(); it != j.end(); ++it) out << QString::fromStdString(it.key());
  return out;
}

// A document with every field set away from its default.
TripDocumentP fullDocument() {
  TripComponent c = TripComponent::ofKind("5in DP", TripComponentKind::drillPipe, 0.0076, 93);
  c.od = 5;
  c.innerDiameter = 4.276;
  c.weight = 19.5;
  c.closedEndDisplacement = 0.0254;
  c.length = 279;
  c.rowUnits = 4;
  c.unitLengths = {93.1, 92.9, 31};
  c.unitKinds = {TripUnit::stand, TripUnit::stand, TripUnit::joint};
  c.source = "tally:Run 2";
  TripComponent unknown = TripComponent::ofKind("Motor", TripComponentKind::bha, 0, 30);
  // Only the steel flag is cleared here. The round-trip test expects no closed_end_unknown key for
  // this component, since steel_unknown alone is enough for the reader to clear both flags.
  unknown.steelKnown = false;
  TripComponent noId = TripComponent::ofKind("DC", TripComponentKind::collar, 0.03, 31);
  noId.closedEndKnown = false;

  TripRow r0;
  r0.bitDepth = 279;
  r0.tripTank = 40;
  TripRow r1;
  // Six fraction digits are used so that the part below a millisecond is covered: .123456 has to
  // come back with micros equal to 456.
  r1.time = IsoStamp::parse("2026-03-01T08:15:00.123456");
  r1.direction = TripDirection::rih;
  r1.componentId = "c1";
  r1.mode = TripMode::wet;
  r1.bitDepth = 186;
  r1.units = 1;
  r1.unit = TripUnit::stand;
  r1.tripTank = 38.5;
  r1.refill = -1.5;
  r1.flowCheck = "static";
  r1.remarks = "tight spot";
  // colB is placed before colA so that a map which sorted its keys would be noticed; the
  // round-trip test expects colB to stay first.
  r1.custom = TripTextMap({{"colB", "x"}, {"colA", "7"}});
  r1.overrides = TripTextMap({{"theo", "1.2"}, {"cumDiff", "0.4"}});

  SheetLayout layout;
  layout.theme = "rig";
  layout.columns = QStringList{"depth", "tt"};
  layout.titles.insert("tt", "Tank (bbl)");

  TripDocument d;
  d.sheetName = "Trip 7";
  d.isSaved = true;
  d.createdAt = IsoStamp::parse("2026-02-28T23:59:59.001");
  d.modifiedAt = IsoStamp::parse("2026-03-01T01:02:03.004005Z");
  d.wellName = "W-1";
  d.rigName = "Rig 9";
  d.country = "Oman";
  d.date = "2026-03-01";
  d.comments = "wiper to shoe";
  d.jobType = TripJobType::wiper;
  d.reason = "bit change";
  d.holeSize = "8 1/2";
  d.lastCasing = "9 5/8";
  d.shoeDepth = 4000;
  d.mudType = "OBM";
  d.mudWeight = 10.5;
  d.startDepth = 279;
  d.endDepth = 0;
  d.slug = "20 bbl";
  d.tolerance = 3.5;
  d.driller = "A";
  d.toolpusher = "B";
  d.openHoleUnits = 2;
  d.firstDirection = TripDirection::rih;
  d.firstMode = TripMode::wet;
  d.components =
      FixedList<TripComponentP>({TripComponent::make(c), TripComponent::make(unknown), TripComponent::make(noId)});
  d.rows = FixedList<TripRowP>({TripRow::make(r0), TripRow::make(r1)});
  d.tripTanks =
      FixedList<TripTank>({TripTank::make("Tank A", QString("tank_9")).withLimits(50, 2, 47),
                           TripTank::make("Tank B", QString("tank_10")).withLimits(std::nullopt, 3, std::nullopt)});
  // Points at the second tank. activeTripTank falls back to the first one for an unknown id, so
  // choosing the first would hide a lost id.
  d.activeTripTankId = "tank_10";
  d.recalculatedFrom = "theoMinusMeas";
  d.layout = std::make_shared<const SheetLayout>(layout);
  d.columns = FixedList<TripColumn>({TripColumn{"k1", "Ratio", "={tt@+0}/2"}, TripColumn{"k2", "", ""}});
  d.wholeString = true;
  d.entryMore = true;
  d.oldImport = true;
  return TripDocument::make(std::move(d));
}

}  // namespace

// A fresh document writes these keys even when they hold nothing, with null as the value for
// fields such as sheetName. Settings such as layout, columns, firstMode and wholeString have no
// key here, so adding an unconditional key to the writer breaks this test.
TEST(TripDocumentFormat, BlankWritesExactlyTheAlwaysKeys) {
  const Json j = TripDocument::blank()->toJson();
  EXPECT_EQ(modelsKeysOf(j).join(','),
            "v,id,sheetName,isSaved,createdAt,modifiedAt,wellName,rigName,country,date,comments,jobType,reason,"
            "holeSize,lastCasing,shoeDepth,mudType,mudWeight,startDepth,endDepth,slug,tolerance,driller,toolpusher,"
            "openHoleUnits,components,rows,tripTanks,activeTripTankId");
  EXPECT_EQ(j["v"], 2);
  EXPECT_TRUE(j["sheetName"].is_null());
  EXPECT_EQ(j["isSaved"], false);
  EXPECT_TRUE(j["openHoleUnits"].is_null());
  // Compares the dumped text because the JSON values 2 and 2.0 are equal as numbers. The text
  // shows that the tolerance is written as a floating-point number.
  EXPECT_EQ(j["tolerance"].dump(), "2.0");
  EXPECT_EQ(j["tripTanks"].dump(), R"([{"id":"tank_1","name":"Trip Tank"}])");
}

// Writes, reads and writes again, then compares the two texts, which catches changed values, key
// order and number formatting. That compares one written form with another, so the checks on back
// also look at fields of the object that was read.
TEST(TripDocumentFormat, WrittenAndReadKeepsEveryFieldAndOrder) {
  const TripDocumentP d = fullDocument();
  const Json first = d->toJson();
  const TripDocumentP back = TripDocument::fromJson(first);
  const Json second = back->toJson();
  // The only change: a tank holding exactly 50, 2 and 48 would lose them; 50, 2, 47 stays.
  EXPECT_EQ(second.dump(), first.dump());
  EXPECT_EQ(back->id, d->id);
  EXPECT_EQ(back->rows[1]->time->micros, 456);
  EXPECT_EQ(back->rows[1]->custom.entries().front().first, "colB");
  EXPECT_EQ(back->activeTripTank().name, "Tank B");
  // The steel-unknown component writes only its own mark, the no-ID one its mark.
  EXPECT_EQ(first["components"][1]["steel_unknown"], true);
  EXPECT_FALSE(first["components"][1].contains("closed_end_unknown"));
  EXPECT_EQ(first["components"][2]["closed_end_unknown"], true);
  // Counts are written as integers and depths as floating-point numbers, so 1 stays "1" while 279
  // becomes "279.0".
  EXPECT_EQ(first["rows"][1]["units"].dump(), "1");
  EXPECT_EQ(first["rows"][0]["depth"].dump(), "279.0");
}

// The three limits are dropped together only when they are exactly 50, 2 and 48. Tank a matches,
// with 2.0 counting as 2, and loses all three; tank b differs in fullLimit alone and keeps its 47.
TEST(TripDocumentFormat, OldDefaultTankLimitsDropOnRead) {
  const TripDocumentP d = TripDocument::fromJson(modelsParse(
      R"({"tripTanks":[{"id":"a","name":"A","capacity":50,"emptyLimit":2.0,"fullLimit":48},
                       {"id":"b","capacity":50,"emptyLimit":2,"fullLimit":47}]})"));
  EXPECT_FALSE(d->tripTanks[0].capacity || d->tripTanks[0].emptyLimit || d->tripTanks[0].fullLimit);
  EXPECT_EQ(d->tripTanks[1].fullLimit, 47);
  EXPECT_EQ(d->tripTanks[1].name, "Trip Tank");
  // An empty list is replaced by one default tank, so a document read from a file still has a
  // first tank for activeTripTank to fall back on.
  const TripDocumentP empty = TripDocument::fromJson(modelsParse(R"({"tripTanks":[]})"));
  EXPECT_EQ(empty->tripTanks.size(), 1);
  EXPECT_EQ(empty->tripTanks[0].id, "tank_1");
}

TEST(TripDocumentFormat, EmptyRecordsReadWithTheirDefaults) {
  const TripDocumentP d = TripDocument::fromJson(Json::object());
  EXPECT_EQ(d->id.size(), 36);
  // A missing isSaved key reads as true, although a blank document writes false. The reader's
  // default and the blank document's value are separate and must not be merged.
  EXPECT_TRUE(d->isSaved);
  // Holds only if the clock gives the same reading during the read and on this line.
  EXPECT_EQ(d->createdAt.toIso(), IsoStamp::now().toIso());
  EXPECT_EQ(d->jobType, TripJobType::pooh);
  EXPECT_EQ(d->tolerance, 2);
  EXPECT_TRUE(d->layout->isDefault());
  EXPECT_FALSE(d->wholeString || d->entryMore || d->oldImport);

  const TripComponentP c = TripComponent::fromJson(Json::object());
  EXPECT_EQ(c->id.size(), 36);
  EXPECT_EQ(c->kind, TripComponentKind::other);
  EXPECT_EQ(c->unit, TripUnit::stand);
  EXPECT_EQ(c->rowUnits, 1);
  EXPECT_TRUE(c->steelKnown && c->closedEndKnown);
  EXPECT_FALSE(c->weight);

  const TripRowP r = TripRow::fromJson(Json::object());
  EXPECT_EQ(r->direction, TripDirection::pooh);
  EXPECT_EQ(r->mode, TripMode::dry);
  EXPECT_FALSE(r->time || r->componentId || r->bitDepth || r->units || r->unit || r->tripTank);
  EXPECT_EQ(r->refill, 0);
  const Json written = r->toJson();
  // An empty row still writes depth and tt, while unset fields such as time and units, and a
  // refill of 0, leave no key.
  EXPECT_EQ(modelsKeysOf(written).join(','), "id,dir,mode,depth,tt");
}

TEST(TripDocumentFormat, ReadFallbacksOfFields) {
  // Names are matched with their case, so "WET" is unknown and becomes dry. An unknown unit
  // becomes stand, whereas a missing unit stays empty, as the test above shows. A bad time or a
  // list in place of the overrides is dropped without failing the read.
  const TripRowP wet = TripRow::fromJson(modelsParse(R"({"mode":"WET","unit":"pipe","time":"not a time","over":[1]})"));
  EXPECT_EQ(wet->mode, TripMode::dry);
  EXPECT_EQ(wet->unit, TripUnit::stand);
  EXPECT_FALSE(wet->time);
  EXPECT_TRUE(wet->overrides.empty());
  // Values in a text map that are not strings are turned into their JSON text, so 5 becomes "5"
  // and null becomes the word "null".
  const TripRowP map = TripRow::fromJson(modelsParse(R"({"custom":{"a":5,"b":null,"c":"t"}})"));
  EXPECT_EQ(*map->custom.find("a"), "5");
  EXPECT_EQ(*map->custom.find("b"), "null");

  // Unit and rows per entry default by kind: casing gets joints and 5, where a record without a
  // kind gets stands and 1.
  const TripComponentP casing = TripComponent::fromJson(modelsParse(R"({"kind":"casing"})"));
  EXPECT_EQ(casing->unit, TripUnit::joint);
  EXPECT_EQ(casing->rowUnits, 5);
  const TripComponentP dp =
      TripComponent::fromJson(modelsParse(R"({"kind":"drillPipe","unit_kinds":["joint","crate"]})"));
  EXPECT_EQ(dp->unit, TripUnit::stand);
  // The unknown "crate" becomes a stand and keeps its place in the list. Dropping it would shift
  // later kinds against the unit lengths they are paired with by position.
  EXPECT_EQ(dp->unitKinds, (std::vector<TripUnit>{TripUnit::joint, TripUnit::stand}));
  const TripComponentP ce = TripComponent::fromJson(modelsParse(R"({"steel":0.01,"id_in":3})"));
  // With no closed-end value in the record, it is worked out from the steel and the inside
  // diameter: 0.01 for the steel plus about 0.008743 for a 3 inch bore.
  EXPECT_NEAR(ce->closedEndDisplacement, 0.0187430, 5e-8);
  const TripComponentP unknown = TripComponent::fromJson(modelsParse(R"({"steel_unknown":true})"));
  EXPECT_FALSE(unknown->steelKnown || unknown->closedEndKnown);
  // Unknown steel also makes the closed-end value unknown, yet only noDisplacement is reported for
  // it. noId appears when the closed-end value alone is unknown.
  EXPECT_EQ(unknown->problems(), (std::vector<TripProblem>{TripProblem::noSize, TripProblem::noDisplacement}));
  const TripComponentP noId = TripComponent::fromJson(modelsParse(R"({"closed_end_unknown":true})"));
  EXPECT_EQ(noId->problems(), (std::vector<TripProblem>{TripProblem::noSize, TripProblem::noId}));
  // Only a real true sets the mark; the string "yes" is ignored without an error. Giving an od is
  // also enough to clear the noSize problem.
  const TripComponentP notTrue = TripComponent::fromJson(modelsParse(R"({"steel_unknown":"yes","od":5})"));
  EXPECT_TRUE(notTrue->steelKnown);
  EXPECT_TRUE(notTrue->problems().empty());

  EXPECT_EQ(TripColumn::fromJson(modelsParse(R"({"id":7})")).id, "7");
  // An unknown firstDirection falls back to pooh, while a null firstMode stays unset. The number 1
  // does not count as true for wholeString, and a layout of the wrong shape does not stop the
  // read.
  const TripDocumentP d = TripDocument::fromJson(modelsParse(R"({"jobType":"drilling","firstDirection":"up",
      "firstMode":null,"wholeString":1,"layout":[3]})"));
  EXPECT_EQ(d->jobType, TripJobType::pooh);
  EXPECT_EQ(d->firstDirection, TripDirection::pooh);
  EXPECT_FALSE(d->firstMode);
  EXPECT_FALSE(d->wholeString);
}

// An unknown word in a known field falls back to a default, but a wrong JSON type in these fields
// throws. One bad value deep inside a row, component, tank or column rejects the whole document,
// so no partly read document is returned.
TEST(TripDocumentFormat, AValueOfTheWrongKindFailsTheWholeRead) {
  const char* bad[] = {
      R"({"isSaved":"yes"})",
      R"({"wellName":5})",
      R"({"tolerance":"2"})",
      R"({"openHoleUnits":"3"})",
      R"({"components":{}})",
      R"({"components":[1]})",
      R"({"rows":[{"depth":"100"}]})",
      R"({"rows":[{"units":true}]})",
      R"({"rows":[{"remarks":["a"]}]})",
      R"({"components":[{"unit_lengths":[93,"x"]}]})",
      R"({"components":[{"name":null,"steel":"0.1"}]})",
      R"({"tripTanks":[{"capacity":"50"}]})",
      R"({"columns":[{"id":"a","formula":3}]})",
  };
  for (const char* text : bad) EXPECT_THROW(TripDocument::fromJson(modelsParse(text)), TripReadError) << text;
}

// Converting a double outside the int range is undefined behaviour in C++, so the limits have to
// be applied before the cast. Fractions are cut towards zero: -3.9 gives -3 and 4.7 gives 4. The
// lower bound is minus the int maximum, not the int minimum.
TEST(TripDocumentFormat, CountsFromFilesAreCutAndClampedBeforeTheCast) {
  const TripRowP r = TripRow::fromJson(modelsParse(R"({"units":2000000000000})"));
  EXPECT_EQ(r->units, std::numeric_limits<int>::max());
  EXPECT_EQ(TripRow::fromJson(modelsParse(R"({"units":-3.9})"))->units, -3);
  EXPECT_EQ(TripComponent::fromJson(modelsParse(R"({"row_units":4.7})"))->rowUnits, 4);
  EXPECT_EQ(TripDocument::fromJson(modelsParse(R"({"openHoleUnits":-1e300})"))->openHoleUnits,
            -std::numeric_limits<int>::max());
}

// A rejected tolerance keeps the value held before: the default 2 when reading a file, or 3 when
// copying a document that has 3. NaN needs its own handling because a plain "less than zero" test
// is false for it. Zero is a valid tolerance.
TEST(TripDocumentFormat, NegativeToleranceKeepsThePrevious) {
  EXPECT_EQ(TripDocument::fromJson(modelsParse(R"({"tolerance":-1})"))->tolerance, 2);
  const TripDocumentP d = TripDocument::fromJson(modelsParse(R"({"tolerance":3})"));
  EXPECT_EQ(d->with([](TripDocument& x) { x.tolerance = -0.5; })->tolerance, 3);
  EXPECT_EQ(d->with([](TripDocument& x) { x.tolerance = std::nan(""); })->tolerance, 3);
  EXPECT_EQ(d->with([](TripDocument& x) { x.tolerance = 0; })->tolerance, 0);
}

TEST(TripDocumentFormat, TankIdsAreNeverShared) {
  const TripDocumentP d =
      TripDocument::fromJson(modelsParse(R"({"tripTanks":[{"id":"t"},{"id":"t"},{"id":"t_2"},{"id":"t"}]})"));
  QStringList ids;
  for (const auto& t : d->tripTanks) ids << t.id;
  // The first "t" keeps its id. The second cannot take t_2, because a later tank already has it,
  // so it gets t_3, and the last one gets t_4. Ids present in the file must therefore be known
  // before suffixes are handed out.
  EXPECT_EQ(ids.join(','), "t,t_3,t_2,t_4");
  // Tanks made in the same clock tick still get their own ids.
  EXPECT_NE(TripTank::newId(), TripTank::newId());
}

TEST(TripDocumentCopies, WithKeepsIdentityAndStampsTheChange) {
  const TripDocumentP d = fullDocument();
  triptest::clock().advance(std::chrono::seconds(5));
  // The callback edits a copy, after which the id is put back, so setting it has no effect. Other
  // edits, such as clearing shoeDepth, stay.
  const TripDocumentP c = d->with([](TripDocument& x) {
    x.id = "other";
    x.shoeDepth.reset();
  });
  EXPECT_EQ(c->id, d->id);
  EXPECT_EQ(c->createdAt, d->createdAt);
  EXPECT_EQ(c->recalculatedFrom, d->recalculatedFrom);
  EXPECT_NE(c->modifiedAt, d->modifiedAt);
  EXPECT_FALSE(c->shoeDepth);
  EXPECT_TRUE(c->rows.sameAs(d->rows));  // untouched lists are shared
  // Components protect their source as well as their id, while the name can be changed freely.
  const TripComponentP comp = d->components[0]->with([](TripComponent& x) {
    x.id = "x";
    x.source = "y";
    x.name = "DP";
    x.closedEndKnown = true;
  });
  EXPECT_EQ(comp->id, d->components[0]->id);
  EXPECT_EQ(comp->source, "tally:Run 2");
  EXPECT_EQ(comp->name, "DP");
  const TripComponentP unknown = d->components[1]->with([](TripComponent& x) { x.closedEndKnown = true; });
  EXPECT_FALSE(unknown->closedEndKnown);  // follows the unknown steel displacement
}

TEST(TripDocumentDerived, KindGuessesFromNames) {
  // Order of matching matters: "HWDP" contains "DP" but must give hwdp, and casing wins over
  // tubing when both words occur. "DC" counts only as a whole word, so "DCX" and "dc_1" do not
  // match, while the slash in "DC/jar" ends the word.
  const std::pair<const char*, TripComponentKind> cases[] = {
      {"HWDP 5in", TripComponentKind::hwdp},
      {"Heavy weight", TripComponentKind::hwdp},
      {"Tubing inside casing", TripComponentKind::casing},
      {"3.5 tbg", TripComponentKind::tubing},
      {"Tubing", TripComponentKind::tubing},
      {"8in DC", TripComponentKind::collar},
      {"DCX sub", TripComponentKind::other},
      {"dc_1", TripComponentKind::other},
      {"Mud motor", TripComponentKind::bha},
      {"5in DP", TripComponentKind::drillPipe},
      {"Drill pipe", TripComponentKind::drillPipe},
      {"Drill collar", TripComponentKind::collar},
      {"Liner", TripComponentKind::casing},
      {"Stabiliser", TripComponentKind::other},
      {"DC/jar", TripComponentKind::collar},
  };
  for (const auto& [name, kind] : cases) EXPECT_EQ(TripComponentKindDefaults::guess(name), kind) << name;
}

TEST(TripDocumentDerived, StartDirectionModeTankAndSource) {
  const auto withJob = [](TripJobType job) {
    TripDocument d;
    d.jobType = job;
    return TripDocument::make(std::move(d));
  };
  EXPECT_EQ(withJob(TripJobType::wiper)->startDirection(), TripDirection::pooh);
  EXPECT_EQ(withJob(TripJobType::liner)->startDirection(), TripDirection::rih);
  EXPECT_EQ(withJob(TripJobType::stripping)->startMode(), TripMode::wet);
  EXPECT_EQ(withJob(TripJobType::wiper)->startMode(), TripMode::dry);
  // Once there are rows, the first row decides: it says pooh, which beats both firstDirection and
  // the liner job's own rih.
  const TripDocumentP rows = withJob(TripJobType::liner)->with([](TripDocument& x) {
    x.rows = FixedList<TripRowP>({row(0, TripDirection::pooh, TripMode::dry)});
    x.firstDirection = TripDirection::rih;
  });
  EXPECT_EQ(rows->startDirection(), TripDirection::pooh);
  EXPECT_EQ(rows->startMode(), TripMode::dry);

  const TripDocumentP d = fullDocument()->with([](TripDocument& x) { x.activeTripTankId = "nope"; });
  EXPECT_EQ(d->activeTripTank().id, "tank_9");
  EXPECT_EQ(d->sourceString(), "Run 2");
  // The source string is what follows "tally:". With nothing after the prefix the result is unset,
  // not an empty string.
  const TripDocumentP bare = d->with([&](TripDocument& x) {
    TripComponent c = TripComponent::ofKind("x", TripComponentKind::other, 0, 0);
    c.source = "tally:";
    x.components = FixedList<TripComponentP>({TripComponent::make(c)});
  });
  EXPECT_FALSE(bare->sourceString());

  TripComponent pieces = TripComponent::ofKind("J", TripComponentKind::casing, 0, 40);
  pieces.unitLengths = {1, 2, 3, 4, 5};
  // Three kinds for five lengths: the two pieces without a kind count as the component's own unit,
  // which is joint for casing. That gives 2 stands and 1 + 2 = 3 joints.
  pieces.unitKinds = {TripUnit::stand, TripUnit::stand, TripUnit::joint};
  const auto counts = pieces.unitCounts();
  ASSERT_EQ(counts.size(), 2u);
  EXPECT_EQ(counts[0], std::make_pair(TripUnit::stand, 2));
  EXPECT_EQ(counts[1], std::make_pair(TripUnit::joint, 3));
}
