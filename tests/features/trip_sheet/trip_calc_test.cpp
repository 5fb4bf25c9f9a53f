/*
 * Checks the volume arithmetic of a trip sheet with figures that can be worked out by hand.
 * TripCalc::compute gives one result per row, summarize reduces those results to totals, and
 * tankWarning uses them to look at the current tank level and the next row. Row 0 sets the
 * starting depth, and each later row moves from the depth before it with the component it names. A
 * reading closes the interval opened by the previous reading, and unread rows in between add their
 * expected volume to it. A positive difference means losses in both directions, a negative one a
 * gain.
 */
#include "features/trip_sheet/calc/trip_calc.h"
#include "trip_test_env.h"

#include <cmath>
#include <limits>

using namespace triptest;

namespace {

constexpr auto POOH = TripDirection::pooh;
constexpr auto RIH = TripDirection::rih;
constexpr auto DRY = TripMode::dry;
constexpr auto WET = TripMode::wet;
const double kInf = std::numeric_limits<double>::infinity();

// Drill pipe of 93 ft stands, 0.0076 bbl/ft steel, as the only component.
TripComponentP pipe(double steel = 0.0076) {
  return comp("5in DP", TripComponentKind::drillPipe, 10000, 93, 5, steel, 0.0254);
}

// Rows refer to their component by id, so a test that names one in its rows passes the same
// component here.
TripDocumentP trip(std::vector<TripRowP> rows, TripComponentP c = pipe()) { return doc({c}, std::move(rows)); }

// Stores the override as raw text, which lets tests enter text that is not a number.
TripRowP over(TripRowP r, const char* key, const char* text) {
  return r->with([&](TripRow& x) { x.overrides = x.overrides.with(key, text); });
}

}  // namespace

TEST(TripCompute, PullingOutDryOneInterval) {
  const auto c = pipe();
  // 1000 − 535 = 465 ft, or five stands, and 465 × 0.0076 = 3.534 bbl expected. The tank falls by
  // 40 − 36 = 4 bbl, which leaves 4 − 3.534 = 0.466.
  const auto d = trip({row(1000, POOH, DRY, std::nullopt, 40.0), row(535, POOH, DRY, c->id, 36.0)}, c);
  const auto res = TripCalc::compute(*d);
  ASSERT_EQ(res.size(), 2u);
  EXPECT_EQ(res[0].status, TripStatus::baseline);
  EXPECT_EQ(res[0].cumDiff, 0.0);
  EXPECT_NEAR(res[1].moved, 465, 1e-9);
  EXPECT_NEAR(res[1].theo, 3.534, 1e-9);
  EXPECT_NEAR(*res[1].meas, 4.0, 1e-9);
  EXPECT_NEAR(*res[1].intDiff, 0.466, 1e-9);
  EXPECT_EQ(res[1].status, TripStatus::ok);
  EXPECT_EQ(res[1].theoText(), "3.53");
}

TEST(TripCompute, RunningInSignsAndToleranceBounds) {
  // Expected 3.0 bbl from a wet row of 96 ft at 1/32 bbl/ft (both exact in binary).
  const auto c = comp("DP", TripComponentKind::drillPipe, 5000, 93, 5, 0.01, 0.03125);
  const auto runIn = [&](double rise, double tol) {
    auto d = trip({row(0, RIH, WET, std::nullopt, 20.0), row(96, RIH, WET, c->id, 20.0 + rise)}, c);
    d = d->with([&](TripDocument& x) { x.tolerance = tol; });
    return TripCalc::compute(*d)[1];
  };
  // Running in turns the sign round: the tank should rise by 3.0, so a rise of 2.6 is 3.0 − 2.6 =
  // +0.4, on the side of losses.
  EXPECT_NEAR(*runIn(2.6, 2).intDiff, 0.4, 1e-9);
  EXPECT_NEAR(*runIn(3.4, 2).intDiff, -0.4, 1e-9);
  // Tolerance 0.5: the bounds themselves are OK.
  EXPECT_EQ(runIn(2.5, 0.5).status, TripStatus::ok);  // +0.5 == tolerance
  EXPECT_EQ(runIn(2.4, 0.5).status, TripStatus::losses);
  EXPECT_EQ(runIn(3.5, 0.5).status, TripStatus::ok);  // -0.5 == -tolerance
  EXPECT_EQ(runIn(3.6, 0.5).status, TripStatus::gainSwab);
}

TEST(TripCompute, IntervalsRefillsAndFirstReadingLate) {
  const auto c = pipe();
  // Row 0 unread; row 3 brings the first reading; rows 4 and 5 are one interval with a refill.
  const auto d = trip({row(2000, POOH, DRY), row(1907, POOH, DRY, c->id), row(1814, POOH, DRY, c->id),
                       row(1721, POOH, DRY, c->id, 50.0), row(1628, RIH, DRY, c->id, std::nullopt, 10.0),
                       row(1535, POOH, DRY, c->id, 58.0)},
                      c);
  const auto res = TripCalc::compute(*d);
  EXPECT_EQ(res[1].status, TripStatus::noReading);
  EXPECT_EQ(res[2].status, TripStatus::noReading);
  // The first reading serves as baseline wherever it falls, so it has no difference to show. The
  // moves before it still count in the expected total, which covers all five at the end.
  EXPECT_EQ(res[3].status, TripStatus::baseline);
  EXPECT_FALSE(res[3].intDiff);
  EXPECT_EQ(res[4].status, TripStatus::noReading);
  // 50 + 10 refill - 58 = 2.0 measured; expected 2 × 93 × 0.0076 = 1.4136 (pull-out sign of row 5).
  EXPECT_NEAR(*res[5].meas, 2.0, 1e-9);
  EXPECT_NEAR(*res[5].intDiff, 2.0 - 1.4136, 1e-9);
  EXPECT_NEAR(res[5].theoTotal, 5 * 93 * 0.0076, 1e-9);
}

TEST(TripCompute, UnknownDisplacementGivesNotKnownAndStopsBeingExact) {
  TripComponent u = *pipe();
  // Cleared so that the copy does not carry the id of the pipe it was made from.
  u.id.clear();
  u.steelKnown = false;
  u.steelDisplacement = 0;
  const auto c = TripComponent::make(u);
  const auto k = pipe();
  const auto d = doc(
      {c, k}, {row(1000, POOH, DRY, std::nullopt, 40.0), row(1000.0000005, POOH, DRY, c->id),
               row(907, POOH, DRY, c->id, 39.0), row(814, POOH, DRY, k->id, 38.0), row(721, POOH, DRY, k->id, 37.0)});
  const auto res = TripCalc::compute(*d);
  EXPECT_TRUE(res[1].theoExact);  // a move of 0.0000005 ft changes nothing
  EXPECT_FALSE(res[2].theoExact);
  // Once a move of unknown volume has entered the total, it stays inexact, even on later rows
  // whose pipe is known.
  EXPECT_FALSE(res[4].theoExact);
  EXPECT_EQ(res[2].status, TripStatus::notKnown);
  // The tank readings are still good, so the measured volumes are given; just the differences,
  // which need an expected volume, stay empty.
  EXPECT_TRUE(res[2].meas && res[2].measTotal);
  EXPECT_FALSE(res[2].intDiff || res[2].cumDiff);
  EXPECT_NEAR(*res[3].cumDiff, 1.0 - 93 * 0.0076, 1e-9);  // the unknown interval never entered
  EXPECT_EQ(res[2].theoText(), "\u2014");
  const auto summary = TripCalc::summarize(*d, res);
  EXPECT_FALSE(summary.exact);
  // Four rows have readings, but neither the baseline nor the row of unknown displacement counts
  // as recorded.
  EXPECT_EQ(summary.rowsRecorded, 2);
}

TEST(TripCompute, OverridesReplaceRunningTotals) {
  const auto c = pipe();
  const auto d = trip({row(1000, POOH, DRY, std::nullopt, 40.0), over(row(907, POOH, DRY, c->id, 39.0), "theo", "abc"),
                       over(row(814, POOH, DRY, c->id, 38.0), "cumDiff", " 5 "), row(721, POOH, DRY, c->id, 37.0),
                       over(row(628, POOH, DRY, c->id, 36.0), "theo", "1e400")},
                      c);
  const auto res = TripCalc::compute(*d);
  EXPECT_NEAR(res[1].theo, 93 * 0.0076, 1e-12);  // not a number: ignored
  // The text is trimmed before it is read, so " 5 " is 5.
  EXPECT_EQ(*res[2].cumDiff, 5);
  // The override becomes the new running total and the next interval is added to it: 5 + (38 − 37)
  // − 0.7068 = 5.2932.
  EXPECT_NEAR(*res[3].cumDiff, 5 + 1 - 93 * 0.0076, 1e-9);
  // The status is judged on the running total: this row's own difference is about 0.29, which
  // alone would pass.
  EXPECT_EQ(res[3].status, TripStatus::losses);
  EXPECT_NEAR(res[4].theo, 93 * 0.0076, 1e-12);  // an infinite override counts as text that does not read
}

TEST(TripCompute, ReadingsThatAreNotFiniteCountAsNone) {
  const auto c = pipe();
  // The refill is infinite as well as the reading, and both must be dropped, or the measured
  // volume of the interval would be infinite.
  const auto d = trip({row(1000, POOH, DRY, std::nullopt, 40.0), row(907, POOH, DRY, c->id, kInf, kInf),
                       row(814, POOH, DRY, c->id, -kInf), row(721, POOH, DRY, c->id, 37.0)},
                      c)
                     ->with([](TripDocument& x) { x.tolerance = 0.1; });
  const auto res = TripCalc::compute(*d);
  EXPECT_EQ(res[1].status, TripStatus::noReading);
  EXPECT_EQ(res[2].status, TripStatus::noReading);
  // The interval runs from the 40 bbl reading: 3 bbl measured against 3 stands.
  EXPECT_NEAR(*res[3].intDiff, 3 - 279 * 0.0076, 1e-9);
  EXPECT_EQ(res[3].status, TripStatus::losses);
  EXPECT_TRUE(std::isfinite(*res[3].cumDiff));
}

TEST(TripCompute, SummaryOfTheBaselineAlone) {
  const auto only = trip({row(1000, POOH, DRY)});
  const auto res = TripCalc::compute(*only);
  ASSERT_EQ(res.size(), 1u);
  const auto s = TripCalc::summarize(*only, res);
  EXPECT_EQ(s.rowsRecorded, 0);
  // A first row without a reading is still the baseline.
  EXPECT_EQ(s.status, TripStatus::baseline);
  EXPECT_EQ(s.totalExpected, 0);
  // No row has a time, so there is no duration. A single time, as below, gives a duration of zero
  // instead.
  EXPECT_FALSE(s.duration);
  EXPECT_TRUE(TripCalc::compute(*trip({})).empty());
  const auto timed = only->with([](TripDocument& x) {
    x.rows = FixedList<TripRowP>({x.rows[0]->with([](TripRow& r) { r.time = IsoStamp::now(); })});
  });
  EXPECT_EQ(TripCalc::summarize(*timed, res).duration, std::chrono::microseconds(0));
}

TEST(TripCompute, SummaryTotalsOverRecordedRows) {
  const auto c = pipe();
  auto r1 = row(907, POOH, DRY, c->id, 38.0)->with([](TripRow& r) { r.time = IsoStamp::parse("2026-03-01T08:00:00"); });
  auto r3 = row(721, POOH, DRY, c->id, 35.0)->with([](TripRow& r) { r.time = IsoStamp::parse("2026-03-01T09:30:00"); });
  // Row 2 falls by just 0.1 bbl, about 0.61 under what is expected. The running total stays
  // positive all the same, at 0.69, which is why the largest gain below is 0: it follows running
  // totals, not single intervals.
  const auto d = trip({row(1000, POOH, DRY, std::nullopt, 40.0), r1, row(814, POOH, DRY, c->id, 37.9), r3}, c);
  const auto res = TripCalc::compute(*d);
  const auto s = TripCalc::summarize(*d, res);
  EXPECT_EQ(s.rowsRecorded, 3);
  const double t = 93 * 0.0076;
  EXPECT_NEAR(s.netDiscrepancy, 5 - 3 * t, 1e-9);
  EXPECT_NEAR(s.largestLoss, 5 - 3 * t, 1e-9);
  EXPECT_NEAR(s.largestGain, 0, 1e-12);  // never above 0
  EXPECT_NEAR(s.totalActual, 5, 1e-9);
  EXPECT_NEAR(s.totalExpected, 3 * t, 1e-9);
  // From the first time on the sheet to the last, 08:00 to 09:30, although the row between them
  // has none.
  EXPECT_EQ(s.duration, std::chrono::microseconds(90LL * 60 * 1000000));
}

TEST(TripCompute, TheoTextWords) {
  const auto text = [](double theo, bool known) {
    TripRowResult r;
    r.theo = theo;
    r.known = known;
    return r.theoText();
  };
  // An unknown volume that rounds to 0.00 is shown as a dash. A larger one shows the known part
  // followed by "+?", while a known zero is written out as 0.00.
  EXPECT_EQ(text(0.004, false), "\u2014");
  EXPECT_EQ(text(1.234, false), "1.23 +?");
  EXPECT_EQ(text(0, true), "0.00");
  EXPECT_EQ(text(2.345, true), "2.35");
}

TEST(TripTankWarnings, LimitsAndTheNextRow) {
  // 8 bbl per planned row: 4 stands of 128 ft at 1/64 bbl/ft (exact in binary).
  const auto c = comp("DP", TripComponentKind::drillPipe, 9216, 128, 4, 1.0 / 64, 0.03);
  // Sets the limits without a capacity, so the warnings rest on the empty and full limits alone.
  const auto withTank = [&](std::vector<TripRowP> rows, std::optional<double> empty, std::optional<double> full) {
    return doc({c}, std::move(rows))->with([&](TripDocument& x) {
      x.tripTanks = FixedList<TripTank>({x.tripTanks[0].withLimits(std::nullopt, empty, full)});
    });
  };
  const auto warn = [](const TripDocumentP& d) { return TripCalc::tankWarning(*d, TripCalc::compute(*d)); };

  auto w = warn(withTank({row(9216, POOH, DRY, std::nullopt, 5.0)}, 5, std::nullopt));
  // Reaching the limit is enough: 5 is not below 5, and it warns all the same.
  ASSERT_TRUE(w);
  EXPECT_EQ(w->kind, TripTankWarningKind::belowEmpty);
  EXPECT_EQ(w->level, 5);
  EXPECT_EQ(w->limit, 5);

  w = warn(withTank({row(9216, POOH, DRY, std::nullopt, 12.0)}, 5, std::nullopt));
  ASSERT_TRUE(w);
  EXPECT_EQ(w->kind, TripTankWarningKind::nextEmpties);
  // No next row exists yet, so one is planned from the component: 12 − 8 = 4, below the limit of
  // 5.
  EXPECT_NEAR(w->level, 4, 1e-9);
  EXPECT_EQ(w->limit, 5);

  // Running in from 0 the planned row adds 8 bbl: 32 + 8 reaches a full limit of 40 exactly.
  w = warn(withTank({row(0, RIH, DRY, std::nullopt, 32.0)}, std::nullopt, 40));
  ASSERT_TRUE(w);
  EXPECT_EQ(w->kind, TripTankWarningKind::nextOverflows);

  // A planned row after the last reading gives its own expected volume.
  w = warn(withTank({row(9216, POOH, DRY, std::nullopt, 12.0), row(8704, POOH, DRY, c->id)}, 5, std::nullopt));
  ASSERT_TRUE(w);
  EXPECT_EQ(w->kind, TripTankWarningKind::nextEmpties);

  EXPECT_FALSE(warn(withTank({row(9216, POOH, DRY)}, 5, 40)));  // no reading anywhere
  EXPECT_FALSE(warn(withTank({row(9216, POOH, DRY, std::nullopt, 1.0)}, std::nullopt, std::nullopt)));  // no limits
  // 30 now and 30 − 8 = 22 after the next row both lie between the limits.
  EXPECT_FALSE(warn(withTank({row(9216, POOH, DRY, std::nullopt, 30.0)}, 5, 40)));
}

TEST(TripStringMeasures, UnitCountsAndStartDepth) {
  const auto c = comp("DP", TripComponentKind::drillPipe, 1000, 31, 5, 0.0076);
  // Rounds to the nearest unit: 46.5 / 31 = 1.5 gives 2, while 15.4 / 31 is just under a half and
  // gives 0.
  EXPECT_EQ(TripCalc::unitsIn(c.get(), 46.5), 2);
  EXPECT_EQ(TripCalc::unitsIn(c.get(), 15.4), 0);
  EXPECT_FALSE(TripCalc::unitsIn(nullptr, 15.4));
  const auto d = doc({c}, {row(100, RIH, DRY), row(115.4, RIH, DRY, c->id), row(115.4, RIH, DRY, c->id)});
  // The same 15.4 ft counts as 1 here: a row that moved pipe has at least one unit. Row 2 did not
  // move, so it has 0, and the baseline and an index past the end have no count.
  EXPECT_EQ(TripCalc::unitsOfRow(*d, 1), 1);
  EXPECT_EQ(TripCalc::unitsOfRow(*d, 2), 0);
  EXPECT_FALSE(TripCalc::unitsOfRow(*d, 0));
  EXPECT_FALSE(TripCalc::unitsOfRow(*d, 3));
  EXPECT_EQ(TripCalc::unitOfRow(*d, 1), TripUnit::stand);
  EXPECT_FALSE(TripCalc::unitOfRow(*d, 0));

  TripComponent mean = *c;
  // Without a unit length the mean of the single lengths is used: (30 + 32) / 2 = 31, and 62 / 31
  // = 2.
  mean.unitLength = 0;
  mean.unitLengths = {30, 32};
  EXPECT_EQ(TripCalc::unitsIn(&mean, 62), 2);
  mean.unitLengths = {1e-300};
  // 1e300 / 1e-300 goes past the doubles to infinity, and casting that to int would be undefined.
  EXPECT_EQ(TripCalc::unitsIn(&mean, 1e300), std::numeric_limits<int>::max());  // clamped, not cast blindly

  const auto two = doc(
      {comp("A", TripComponentKind::drillPipe, 1000.0004, 93, 5, 0), comp("B", TripComponentKind::bha, 250, 30, 1, 0)});
  // Pulling out starts at the length of the whole string, with the stray 0.0004 ft rounded away;
  // running in starts at 0.
  EXPECT_EQ(TripCalc::startDepthOf(*two, POOH), 1250);
  EXPECT_EQ(TripCalc::startDepthOf(*two, RIH), 0);
}

TEST(TripStringMeasures, RunningUnitNumbers) {
  const auto a = comp("DP", TripComponentKind::drillPipe, 5000, 93, 5, 0.0076);
  const auto b = comp("HW", TripComponentKind::hwdp, 500, 93, 3, 0.01);
  const auto d = doc(
      {a, b}, {row(1395, POOH, DRY), row(930, POOH, DRY, a->id), row(465, POOH, DRY, b->id), row(0, POOH, DRY, a->id)});
  const auto nums = TripCalc::numsOf(*d);
  EXPECT_FALSE(nums[0]);
  EXPECT_EQ(nums[1], 5);
  EXPECT_EQ(nums[2], 5);
  // Units are counted per component. The heavier pipe in row 2 starts its own count at 5, and the
  // drill pipe then goes on from 5 to 10.
  EXPECT_EQ(nums[3], 10);
}
