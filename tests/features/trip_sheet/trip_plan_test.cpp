/*
 * Checks how the next row of a trip is planned and how a component's real pieces are repaired and
 * grouped into blocks. Plans start from a document and a bit depth, and TripCalc returns an
 * optional holding the new depth, the unit count and the component, empty when there is nothing
 * left to plan. Documents and components are changed through with(), whose result carries the
 * edit, so one DpOverBha can serve several variants in a test. The TripPieces tests cover the
 * piece lists that the planning tests feed in by hand.
 */
#include "features/trip_sheet/calc/trip_calc.h"
#include "features/trip_sheet/models/trip_pieces.h"
#include "trip_test_env.h"

using namespace triptest;

namespace {

constexpr auto POOH = TripDirection::pooh;
constexpr auto RIH = TripDirection::rih;
constexpr auto DRY = TripMode::dry;

// Drill pipe of 9000 ft (stands of 93 ft, 5 a row) above a BHA of 1000 ft.
struct DpOverBha {
  TripComponentP dp = comp("5in DP", TripComponentKind::drillPipe, 9000, 93, 5, 0.0076);
  TripComponentP bha = comp("BHA", TripComponentKind::bha, 1000, 30, 1, 0.03);
  // Components are listed from the top down while depths count up from the bit, so the BHA spans 0
  // to 1000 ft and the drill pipe 1000 to 10000 ft.
  TripDocumentP d = doc({dp, bha});
};

TripComponentP withPieces(TripComponentP c, std::vector<double> lengths, std::vector<TripUnit> kinds) {
  return c->with([&](TripComponent& x) {
    x.unitLengths = std::move(lengths);
    x.unitKinds = std::move(kinds);
    double sum = 0;
    // Sums the member, not the parameter, because lengths has been moved from by now. The total
    // replaces whatever length comp() was given, which is why callers pass 0.
    for (double l : x.unitLengths) sum += l;
    x.length = sum;
  });
}

}  // namespace

TEST(TripPlanning, StandsAlongTheStringStopAtComponentBoundaries) {
  DpOverBha s;
  auto p = TripCalc::proposeFrom(*s.d, 10000, POOH, DRY);
  ASSERT_TRUE(p);
  // A full row is 5 stands of 93 ft, or 465 ft, and 10000 - 465 = 9535.
  EXPECT_EQ(p->bitDepth, 9535);
  EXPECT_EQ(p->units, 5);
  EXPECT_EQ(p->component, s.dp);
  EXPECT_FALSE(p->unit);
  p = TripCalc::proposeFrom(*s.d, 1200, POOH, DRY);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->bitDepth, 1000);
  EXPECT_EQ(p->units, 2);  // 200 ft of 93 ft stands
  // A boundary depth belongs to both components, so direction decides: pulling out takes the part
  // below it, running in the part above. At 0 ft nothing is left to pull.
  EXPECT_EQ(TripCalc::componentAt(*s.d, POOH, 1000), s.bha);
  EXPECT_EQ(TripCalc::componentAt(*s.d, RIH, 1000), s.dp);
  EXPECT_EQ(TripCalc::componentAt(*s.d, RIH, 0), s.bha);
  EXPECT_FALSE(TripCalc::componentAt(*s.d, POOH, 0));
  // Running in on the top component never runs out of span.
  p = TripCalc::proposeFrom(*s.d, 20000, RIH, DRY);
  ASSERT_TRUE(p);
  // 20000 + 465, although the string itself is only 10000 ft long.
  EXPECT_EQ(p->bitDepth, 20465);
  EXPECT_FALSE(TripCalc::proposeFrom(*s.d, std::nullopt, POOH, DRY));
}

TEST(TripPlanning, EndDepthShoeAndStripping) {
  DpOverBha s;
  auto d = s.d->with([](TripDocument& x) { x.endDepth = 5000; });
  auto p = TripCalc::proposeFrom(*d, 4800, RIH, DRY);
  ASSERT_TRUE(p);
  // The end depth cuts the row short: 465 ft would reach 5265, but only 200 ft remain, counted as
  // 2 stands.
  EXPECT_EQ(p->bitDepth, 5000);
  EXPECT_EQ(p->units, 2);
  const auto atEnd = d->with([&](TripDocument& x) {
    x.rows = FixedList<TripRowP>({row(4800, RIH, DRY), row(5000, RIH, DRY, s.dp->id)});
  });
  // proposeNext starts from the sheet's rows. The last one already stands at the end depth, so
  // there is no next row.
  EXPECT_FALSE(TripCalc::proposeNext(*atEnd));
  p = TripCalc::proposeFrom(*d->with([](TripDocument& x) { x.endDepth = 5200; }), 5300, POOH, DRY);
  ASSERT_TRUE(p);
  // Pulling out honours the end depth too: a full row would have gone on to 4835.
  EXPECT_EQ(p->bitDepth, 5200);

  const auto shoe = s.d->with([](TripDocument& x) {
    x.openHoleUnits = 1;
    x.shoeDepth = 4000;
  });
  // With the bit exactly at the shoe, running in enters open hole and uses openHoleUnits, while
  // pulling out stays above the shoe and keeps the component's 5 per row.
  EXPECT_EQ(TripCalc::proposeFrom(*shoe, 4000, RIH, DRY)->units, 1);
  EXPECT_EQ(TripCalc::proposeFrom(*shoe, 4000, POOH, DRY)->units, 5);
  const auto strip = s.d->with([](TripDocument& x) {
    x.jobType = TripJobType::stripping;
    x.openHoleUnits = 4;
    x.shoeDepth = 0;
  });
  // Stripping goes one stand at a time, 8000 - 93, whatever the component's row count or
  // openHoleUnits say.
  EXPECT_EQ(TripCalc::proposeFrom(*strip, 8000, POOH, DRY)->bitDepth, 7907);
}

TEST(TripPlanning, RealPiecesGroupByKindAndToolLength) {
  const auto joints = withPieces(comp("DP", TripComponentKind::drillPipe, 0, 93, 5, 0.0076), {31, 31, 31},
                                 {TripUnit::joint, TripUnit::joint, TripUnit::joint});
  auto p = TripCalc::proposeFrom(*doc({joints}), 0, RIH, DRY);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->bitDepth, 93);
  EXPECT_EQ(p->units, 3);
  EXPECT_EQ(p->unit, TripUnit::joint);
  // Real pieces: running in beyond the last piece plans nothing.
  EXPECT_FALSE(TripCalc::proposeFrom(*doc({joints}), 93, RIH, DRY));

  const auto tools = withPieces(comp("BHA", TripComponentKind::bha, 0, 93, 1, 0.03), {30, 40, 50},
                                {TripUnit::tool, TripUnit::tool, TripUnit::tool});
  p = TripCalc::proposeFrom(*doc({tools}), 0, RIH, DRY);
  ASSERT_TRUE(p);
  // Tools are grouped while they fit the component's 93 ft unit length: 30 + 40 = 70 fits, and
  // adding 50 would make 120.
  EXPECT_EQ(p->bitDepth, 70);
  EXPECT_EQ(p->units, 2);

  const auto mixed = withPieces(comp("DP", TripComponentKind::drillPipe, 0, 93, 5, 0.0076), {93, 93, 31, 31},
                                {TripUnit::stand, TripUnit::stand, TripUnit::joint, TripUnit::joint});
  p = TripCalc::proposeFrom(*doc({mixed}), 0, RIH, DRY);
  EXPECT_EQ(p->bitDepth, 186);
  EXPECT_EQ(p->unit, TripUnit::stand);
  // Pulling out from the top, the two joints come out first and the row ends at the stands.
  p = TripCalc::proposeFrom(*doc({mixed}), 248, POOH, DRY);
  EXPECT_EQ(p->bitDepth, 186);
  EXPECT_EQ(p->units, 2);
  EXPECT_EQ(p->unit, TripUnit::joint);
}

TEST(TripPlanning, AlongRealLengthsWhenThePiecesDoNotCoverTheComponent) {
  // The pieces (200 ft) fall short of the 1000 ft component: nominal stands follow them.
  auto c = withPieces(comp("DP", TripComponentKind::drillPipe, 0, 93, 2, 0.0076), {90, 110},
                      {TripUnit::stand, TripUnit::stand});
  // withPieces set the length to the 200 ft sum, so it is raised afterwards to leave 800 ft
  // without pieces.
  c = c->with([](TripComponent& x) { x.length = 1000; });
  const auto d = doc({comp("Top", TripComponentKind::drillPipe, 5000, 93, 5, 0.0076), c});
  EXPECT_EQ(TripCalc::proposeFrom(*d, 0, RIH, DRY)->bitDepth, 200);
  EXPECT_EQ(TripCalc::proposeFrom(*d, 50, RIH, DRY)->bitDepth, 200);  // completes the piece, then one more
  // Above the pieces the nominal stands start at 200 ft, so two of them lead from 386 back to 200.
  // From 150 the row finishes the 110 ft piece at 90, then takes the 90 ft one to 0.
  EXPECT_EQ(TripCalc::proposeFrom(*d, 386, POOH, DRY)->bitDepth, 200);
  EXPECT_EQ(TripCalc::proposeFrom(*d, 150, POOH, DRY)->bitDepth, 0);
  // A huge count of units per row stops at the component's end, not after billions of steps.
  const auto huge = doc({comp("Top", TripComponentKind::drillPipe, 5000, 93, 5, 0.0076),
                         c->with([](TripComponent& x) { x.rowUnits = 2000000000; })});
  EXPECT_EQ(TripCalc::proposeFrom(*huge, 0, RIH, DRY)->bitDepth, 1000);
}

TEST(TripPieces, RepairMakesShortPiecesJoints) {
  const auto stand = comp("DP", TripComponentKind::drillPipe, 0, 93, 5, 0.0076);
  const auto r = TripPieces::repair(withPieces(stand, {93, 93, 31, 93}, {}));
  EXPECT_EQ(r->unitLengths, (std::vector<double>{93, 93, 31, 93}));
  // No kinds were given, so repair derives them from the lengths: 31 ft is a joint beside 93 ft
  // stands.
  EXPECT_EQ(r->unitKinds, (std::vector<TripUnit>{TripUnit::stand, TripUnit::stand, TripUnit::joint, TripUnit::stand}));
  EXPECT_EQ(r->unitLength, 93);
  const auto sixty = TripPieces::repair(withPieces(stand, {93, 60}, {}));
  // A 60 ft piece is too short for a stand and too long for one joint, so it becomes two joints of
  // 30 ft.
  EXPECT_EQ(sixty->unitLengths, (std::vector<double>{93, 30, 30}));
  const auto shortDp = TripPieces::repair(comp("DP", TripComponentKind::drillPipe, 62, 93, 5, 0.0076));
  EXPECT_EQ(shortDp->unitLengths, (std::vector<double>{31, 31}));
  EXPECT_EQ(shortDp->unitKinds, (std::vector<TripUnit>{TripUnit::joint, TripUnit::joint}));
  // Only the pieces turn into joints; the component's own unit stays stand. A short BHA instead
  // becomes a single tool of its full length.
  EXPECT_EQ(shortDp->unit, TripUnit::stand);
  const auto shortBha = TripPieces::repair(comp("BHA", TripComponentKind::bha, 62, 93, 1, 0.03));
  EXPECT_EQ(shortBha->unit, TripUnit::tool);
  EXPECT_EQ(shortBha->unitLengths, (std::vector<double>{62}));
  const auto fine = comp("DP", TripComponentKind::drillPipe, 930, 93, 5, 0.0076);
  // 930 ft is exactly ten stands, so there is nothing to repair.
  EXPECT_EQ(TripPieces::repair(fine), fine);
}

TEST(TripPieces, BlocksAndJointLength) {
  using B = TripPieces::Block;
  auto c = withPieces(comp("DP", TripComponentKind::drillPipe, 0, 93, 5, 0.0076), {93, 93, 31, 93},
                      {TripUnit::stand, TripUnit::stand, TripUnit::joint, TripUnit::stand});
  const auto blocks = TripPieces::blocksOf(*c);
  EXPECT_EQ(blocks, (std::vector<B>{{TripUnit::stand, 2}, {TripUnit::joint, 1}, {TripUnit::stand, 1}}));
  EXPECT_TRUE(TripPieces::mixed(blocks));
  // A block with a count of zero does not make a component mixed.
  EXPECT_FALSE(TripPieces::mixed({{TripUnit::stand, 3}, {TripUnit::joint, 0}}));
  const auto built = TripPieces::withBlocks(comp("DP", TripComponentKind::drillPipe, 0, 0, 5, 0), blocks, 3, 31);
  EXPECT_EQ(built->unitLengths, (std::vector<double>{93, 93, 31, 93}));
  // With 3 joints of 31 ft to a stand, the blocks give 3 × 93 + 31 = 310 ft.
  EXPECT_EQ(built->length, 310);
  EXPECT_EQ(built->unit, TripUnit::stand);
  EXPECT_EQ(built->unitLength, 93);
  const auto two =
      withPieces(comp("DP", TripComponentKind::drillPipe, 0, 93, 5, 0), {93, 30}, {TripUnit::stand, TripUnit::joint});
  // The total length is shared over all joints, those inside stands included: (93 + 30) / (3 + 1)
  // = 30.75.
  EXPECT_DOUBLE_EQ(TripPieces::jointLength(*two, 3), 30.75);
  // A block count that would make billions of pieces is refused.
  const auto base = comp("DP", TripComponentKind::drillPipe, 0, 93, 5, 0);
  EXPECT_TRUE(TripPieces::of({{TripUnit::joint, 2000000000}}, 3, 31).second.empty());
  EXPECT_EQ(TripPieces::withBlocks(base, {{TripUnit::joint, 2000000000}}, 3, 31), base);
}
