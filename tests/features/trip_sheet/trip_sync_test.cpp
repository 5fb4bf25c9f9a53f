/*
 * Checks that the rows of a trip sheet and the components of its string stay in step through
 * planning, row edits, component edits and repair. Most tests build a document, let
 * TripSync::start plan its rows and then apply one edit, which returns a new document and leaves
 * the old one as it was. TripSync::settle compares the documents before and after a row edit and
 * brings the string into line. Where an edit is out of range or changes nothing, the result is
 * expected to equal the input. Row 0 is the baseline: it holds the starting depth and has no
 * component.
 */
#include "features/trip_sheet/calc/trip_calc.h"
#include "features/trip_sheet/calc/trip_sync.h"
#include "trip_test_env.h"

using namespace triptest;

namespace {

constexpr auto POOH = TripDirection::pooh;
constexpr auto RIH = TripDirection::rih;
constexpr auto DRY = TripMode::dry;

using Depths = std::vector<double>;

// One 93 ft stand a row.
TripComponentP stands(const char* name, double length, TripComponentKind kind = TripComponentKind::drillPipe) {
  // Lengths that are multiples of 93 give whole rows: 465 makes five rows after the baseline, 186
  // makes two.
  return comp(name, kind, length, 93, 1, 0.0076);
}

TripDocumentP withReading(const TripDocumentP& d, int i, double tt) {
  // Both the row and the document are copied with the change, so the caller's d keeps its old
  // reading.
  return d->with(
      [&](TripDocument& x) { x.rows = d->rows.replaced(i, d->rows[i]->with([&](TripRow& r) { r.tripTank = tt; })); });
}

}  // namespace

TEST(TripSyncStart, PlansTheWholeStringAndDecidesWholeString) {
  const auto dp = stands("DP", 465);
  // Pulling out starts at the string's full length and takes off one stand a row: 465 / 93 = 5
  // rows below the baseline, ending at 0.
  const auto out = TripSync::start(doc({dp}));
  EXPECT_EQ(depths(*out), (Depths{465, 372, 279, 186, 93, 0}));
  EXPECT_TRUE(out->wholeString);
  EXPECT_FALSE(out->rows[0]->componentId);
  EXPECT_EQ(out->rows[1]->componentId, dp->id);
  EXPECT_EQ(out->rows[1]->units, 1);
  EXPECT_EQ(TripSync::start(out), out);  // a started sheet stays as it is

  const auto in = TripSync::start(doc({dp}), RIH);
  EXPECT_EQ(depths(*in), (Depths{0, 93, 186, 279, 372, 465}));  // stops at the string's length
  EXPECT_TRUE(in->wholeString);
  // With an end depth of 930 the plan goes on past the 465 ft of string: 930 / 93 = 10 rows and
  // the baseline. The rows then no longer stand for the string alone, so wholeString is off.
  const auto further = TripSync::start(doc({dp})->with([](TripDocument& x) { x.endDepth = 930; }), RIH);
  EXPECT_EQ(further->rows.size(), 11);
  EXPECT_FALSE(further->wholeString);
  const auto wiper = TripSync::start(doc({dp})->with([](TripDocument& x) { x.jobType = TripJobType::wiper; }));
  EXPECT_FALSE(wiper->wholeString);
  // One call never plans more than 2000 rows.
  const auto endless =
      TripSync::start(doc({comp("DP", TripComponentKind::drillPipe, 10, 1, 1, 0.0076)})->with([](TripDocument& x) {
        x.endDepth = 1e9;
      }),
                      RIH);
  // One-foot units down to 1e9 would ask for a billion rows. The limit does not count the
  // baseline, hence the 1.
  EXPECT_EQ(endless->rows.size(), 1 + TripSync::kMaxPlannedRows);
}

TEST(TripSyncRows, ShiftsDepthsAndCounts) {
  const auto d = TripSync::start(doc({stands("DP", 465)}));
  // A shift this small counts as none. Index -1 stands before the first row, so the next call
  // moves the baseline too.
  EXPECT_EQ(TripSync::shiftAfter(d, 2, 0.0000005), d);
  EXPECT_EQ(depths(*TripSync::shiftAfter(d, -1, 10)), (Depths{475, 382, 289, 196, 103, 10}));

  // Row 3 goes from 186 to 310, so the rows after it move by the same 124: 93 becomes 217 and 0
  // becomes 124. Its unit and count are cleared, as a typed depth no longer follows from them.
  const auto moved = TripSync::depthOnRow(d, 3, 310);
  EXPECT_EQ(depths(*moved), (Depths{465, 372, 279, 310, 217, 124}));
  EXPECT_FALSE(moved->rows[3]->units);
  EXPECT_FALSE(moved->rows[3]->unit);
  EXPECT_EQ(depths(*TripSync::depthOnRow(d, 0, 515)), (Depths{515, 422, 329, 236, 143, 50}));
  EXPECT_EQ(TripSync::depthOnRow(d, 6, 1), d);
  EXPECT_EQ(TripSync::depthOnRow(d, -1, 1), d);

  // The baseline can be neither deleted nor pushed down by a row put in at its place, since the
  // later depths are measured from it.
  EXPECT_EQ(TripSync::deleteRow(d, 0), d);
  EXPECT_EQ(TripSync::insertRow(d, 0, true, 93), d);
  EXPECT_EQ(TripSync::deleteRow(d, d->rows.size()), d);
  // The later rows keep their own steps and close the gap.
  EXPECT_EQ(depths(*TripSync::deleteRow(d, 2)), (Depths{465, 372, 279, 186, 93}));
  // All steps are 93, so either value of the flag gives the same depths. The last row goes to -93:
  // depths are not stopped at surface.
  EXPECT_EQ(depths(*TripSync::insertRow(d, 2, true, 93)), (Depths{465, 372, 279, 186, 93, 0, -93}));
  EXPECT_EQ(depths(*TripSync::insertRow(d, 2, false, 93)), (Depths{465, 372, 279, 186, 93, 0, -93}));
}

TEST(TripSyncRows, CountOnRowKeepsTheRealLengthPerUnit) {
  const auto dp = comp("DP", TripComponentKind::drillPipe, 5000, 93, 5, 0.0076);
  const auto d = doc({dp}, {row(5000, POOH, DRY), row(4535, POOH, DRY, dp->id), row(4070, POOH, DRY, dp->id)});
  // Three units of 93 take row 1 to 5000 - 279 = 4721. Row 2 keeps its own step of 465 and lands
  // on 4256.
  const auto three = TripSync::countOnRow(d, 1, 93, std::nullopt, 3);
  EXPECT_EQ(depths(*three), (Depths{5000, 4721, 4256}));
  EXPECT_EQ(three->rows[1]->units, 3);
  // A joint is a third of the 93 ft stand, so one of them gives 5000 - 31 = 4969.
  const auto joint = TripSync::countOnRow(d, 1, 93, TripUnit::joint, 1);
  EXPECT_EQ(depths(*joint)[1], 4969);
  EXPECT_EQ(TripSync::countOnRow(d, 1, 93, std::nullopt, 0), d);
  EXPECT_EQ(TripSync::countOnRow(d, 0, 93, std::nullopt, 2), d);
  // Without a unit length of its own, the component falls back on the stand length passed in, or a
  // third of it for a joint.
  const TripComponent zero = TripComponent::ofKind("X", TripComponentKind::other, 0, 0);
  EXPECT_EQ(TripSync::unitFeet(&zero, TripUnit::joint, 93), 31);
  EXPECT_EQ(TripSync::unitFeet(&zero, TripUnit::stand, 93), 93);
  EXPECT_EQ(TripSync::unitFeet(&zero, TripUnit::tool, 93), 93);
}

TEST(TripSyncRows, TypesAndSizes) {
  const auto dp = stands("5in DP", 465);
  const auto d = TripSync::start(doc({dp}));
  // Names are compared without case and outer spaces, so this is the type the row already has.
  EXPECT_EQ(TripSync::typeOnRow(d, 1, "  5IN dp ", 93), d);
  const auto renamed = TripSync::typeOnRow(d, 1, "5.5in DP", 93);
  EXPECT_EQ(renamed->components.size(), 1);
  EXPECT_EQ(renamed->components[0]->name, "5.5in DP");
  // The id survives the new name, so rows that point to the component still find it.
  EXPECT_EQ(renamed->components[0]->id, dp->id);
  // A new type on a row without a component adds one: pulling out at the bottom.
  const auto bare = d->with([&](TripDocument& x) {
    x.rows = d->rows.replaced(2, d->rows[2]->with([](TripRow& r) { r.componentId.reset(); }));
  });
  const auto added = TripSync::typeOnRow(bare, 2, "8in DC", 93);
  ASSERT_EQ(added->components.size(), 2);
  EXPECT_EQ(added->components[1]->kind, TripComponentKind::collar);
  // The kind can be read from the name, but the displacement cannot, so it is marked as not known.
  EXPECT_FALSE(added->components[1]->steelKnown);
  EXPECT_EQ(added->rows[2]->componentId, added->components[1]->id);

  // Sizes: known displacements of a hand-made component stay; imported ones are worked out.
  TripComponent base = TripComponent::ofKind("DP", TripComponentKind::drillPipe, 0.0076, 93);
  base.od = 5;
  base.innerDiameter = 4;
  const auto own = TripComponent::make(base);
  // A difference of 1e-10 counts as the same size.
  EXPECT_EQ(TripSync::withSize(own, 5 + 1e-10), own);
  EXPECT_EQ(TripSync::withSize(own, 5.5)->steelDisplacement, 0.0076);
  // The source marks the component as imported, so a new od replaces its displacements: (30.25 -
  // 16) / 1029.4 is about 0.01384 for the steel, and 30.25 / 1029.4 about 0.02939 closed-ended.
  base.source = "tally:A";
  const auto imported = TripSync::withSize(TripComponent::make(base), 5.5);
  EXPECT_NEAR(imported->steelDisplacement, (5.5 * 5.5 - 16) / 1029.4, 1e-12);
  EXPECT_NEAR(imported->closedEndDisplacement, 5.5 * 5.5 / 1029.4, 1e-12);
  // Without a bore the steel area cannot be worked out, so the old figure is dropped instead of
  // being kept for the wrong size.
  base.innerDiameter = 0;
  const auto noId = TripSync::withSize(TripComponent::make(base), 5.5);
  EXPECT_EQ(noId->steelDisplacement, 0);
  EXPECT_FALSE(noId->steelKnown || noId->closedEndKnown);
  EXPECT_EQ(TripSync::sizeOnRow(d, 1, 0), d);
  EXPECT_EQ(TripSync::sizeOnRow(d, 0, 5), d);
}

TEST(TripSyncComponents, EditsAreRefusedAgainstReadings) {
  const auto dp = comp("DP", TripComponentKind::drillPipe, 1000, 100, 1, 0.0076);
  auto d = TripSync::start(doc({dp}));
  // Readings on the baseline and five rows of 100 ft make 500 ft read, half of the string.
  for (int i = 0; i <= 5; ++i) d = withReading(d, i, 40.0 - i);
  EXPECT_EQ(TripSync::readFeet(*d, dp->id), 500);
  // 499.9 is less than the 500 ft already read, so the edit is refused and the document comes back
  // untouched, with the name and footage for the message. The 499.9996 below is short by 0.0004
  // and passes as rounding.
  const auto refused = TripSync::componentEdited(d, 0, dp->with([](TripComponent& c) { c.length = 499.9; }));
  EXPECT_EQ(refused.refusal, TripSyncRefusal::shorterThanRead);
  EXPECT_EQ(refused.feetRead, 500);
  EXPECT_EQ(refused.name, "DP");
  EXPECT_EQ(refused.document, d);
  const auto ok = TripSync::componentEdited(d, 0, dp->with([](TripComponent& c) { c.length = 499.9996; }));
  EXPECT_FALSE(ok.refusal);
  EXPECT_EQ(ok.changedIds, QStringList{dp->id});
  // Renaming alone settles at once: the rows stay as they are.
  const auto renamed = TripSync::componentEdited(d, 0, dp->with([](TripComponent& c) { c.name = "Pipe"; }));
  EXPECT_TRUE(renamed.document->rows.sameAs(d->rows));
  EXPECT_EQ(renamed.changedIds, QStringList{dp->id});
  // Index 1 is one past the only component and is not refused, while -1 gives the document back.
  EXPECT_FALSE(TripSync::componentEdited(d, 1, dp).refusal);
  EXPECT_EQ(TripSync::componentEdited(d, -1, dp).document, d);

  const auto gone = TripSync::componentRemoved(d, 0);
  EXPECT_EQ(gone.refusal, TripSyncRefusal::hasReadings);
  EXPECT_EQ(gone.document, d);
  EXPECT_EQ(TripSync::componentRemoved(d, 5).document, d);
}

TEST(TripSyncComponents, RemovingWithoutReadings) {
  const auto dp = stands("DP", 186);
  const auto hw = stands("HW", 93, TripComponentKind::hwdp);
  // The first component is the top of the string, so HW is at the bottom and has the last row,
  // from 93 to 0.
  const auto d = TripSync::start(doc({dp, hw}));
  EXPECT_EQ(depths(*d), (Depths{279, 186, 93, 0}));
  const auto rebuilt = TripSync::componentRemoved(d, 1);
  EXPECT_FALSE(rebuilt.refusal);
  EXPECT_EQ(rebuilt.removedNames, QStringList{"HW"});
  EXPECT_EQ(depths(*rebuilt.document), (Depths{186, 93, 0}));  // started again over the shorter string
  const auto only = TripSync::componentRemoved(TripSync::start(doc({dp})), 0);
  // With no string left to plan, the baseline is all that remains.
  EXPECT_EQ(only.document->rows.size(), 1);
}

TEST(TripSyncSettle, WholeStringLengthsFollowTheRows) {
  const auto dp = stands("DP", 465);
  const auto d = TripSync::start(doc({dp}));
  // Deleting row 2 leaves four steps of 93, ending at 93. With cover on, DP is cut to those 372 ft
  // and every depth drops by 93, so that the trip still ends at surface.
  const auto out = TripSync::settle(d, TripSync::deleteRow(d, 2), true);
  EXPECT_EQ(depths(*out.document), (Depths{372, 279, 186, 93, 0}));
  EXPECT_EQ(out.document->components[0]->length, 372);
  EXPECT_EQ(out.changedIds, QStringList{dp->id});
  EXPECT_TRUE(out.changesSetup());

  const auto top = stands("DP", 186);
  const auto hw = stands("HW", 93, TripComponentKind::hwdp);
  const auto two = TripSync::start(doc({top, hw}));
  // Row 3 was the one row of HW. Once it is gone no footage is left for that component, so it
  // leaves the string and the depths start from DP's 186.
  const auto dropped = TripSync::settle(two, TripSync::deleteRow(two, 3), true, true);
  EXPECT_EQ(dropped.removedNames, QStringList{"HW"});
  ASSERT_EQ(dropped.document->components.size(), 1);
  EXPECT_EQ(depths(*dropped.document), (Depths{186, 93, 0}));
  // Without cover nothing of the string changes.
  EXPECT_FALSE(TripSync::settle(d, TripSync::deleteRow(d, 2)).changesSetup());
}

TEST(TripSyncSettle, UnknownComponentsAndTheBaseline) {
  const auto dp = stands("DP", 186);
  const auto hw = stands("HW", 93, TripComponentKind::hwdp);
  const auto d = doc({dp, hw}, {row(279, RIH, DRY), row(186, POOH, DRY, QString("gone")),
                                row(93, POOH, DRY, QString("gone")), row(std::nullopt, POOH, DRY, QString("gone"))});
  // Rows whose id matches no component are given one by depth. Pulling out from 279, the 186 ft of
  // DP come first and cover rows 1 and 2; what is left belongs to HW.
  const auto out = TripSync::settle(d, d).document;
  EXPECT_EQ(out->rows[1]->componentId, dp->id);
  EXPECT_EQ(out->rows[2]->componentId, dp->id);
  EXPECT_EQ(out->rows[3]->componentId, hw->id);  // the previous depth 93 is in the HW's span pulling out
  EXPECT_EQ(out->rows[0]->direction, POOH);      // the baseline follows row 1
  const auto noDepth =
      doc({dp, hw}, {row(279, POOH, DRY), row(std::nullopt, POOH, DRY), row(0, POOH, DRY, QString("x"))});
  EXPECT_EQ(TripSync::settle(noDepth, noDepth).document->rows[2]->componentId, hw->id);  // the last component
}

TEST(TripSyncSettle, HugeStoredCountsDropThePerUnitLists) {
  auto dp = stands("DP", 186)->with([](TripComponent& c) {
    c.unitLengths = {93, 93};
    c.unitKinds = {TripUnit::stand, TripUnit::stand};
  });
  auto d = TripSync::start(doc({dp}));
  const auto huge = d->with([&](TripDocument& x) {
    x.rows = d->rows.replaced(1, d->rows[1]->with([](TripRow& r) {
      // Lists with one entry per unit would need two billion entries for this count, so they are
      // emptied instead. The length still comes from the depths: 186 - 90 and 90 - 0 add up to
      // 186.
      r.units = 2000000000;
      r.bitDepth = 90;
    }));
  });
  const auto out = TripSync::settle(d, huge, true);
  EXPECT_TRUE(out.document->components[0]->unitLengths.empty());
  EXPECT_EQ(out.document->components[0]->length, 186);
}

TEST(TripSyncOpened, RepairAndReplaceString) {
  const auto fine = TripSync::start(doc({stands("DP", 465)}));
  EXPECT_EQ(TripSync::repairOpened(fine), fine);
  // The string is 62 ft long but its unit is a 93 ft stand, so not even one unit fits. This is
  // what repairOpened takes for an old import.
  const auto shortDp = comp("DP", TripComponentKind::drillPipe, 62, 93, 5, 0.0076);
  const auto opened = doc({shortDp}, {row(62, POOH, DRY, std::nullopt, 30.0), row(0, POOH, DRY, shortDp->id)})
                          ->with([](TripDocument& x) {
                            x.isSaved = true;
                            x.modifiedAt = IsoStamp::parse("2025-01-01T00:00:00");
                          });
  const auto repaired = TripSync::repairOpened(opened);
  EXPECT_TRUE(repaired->oldImport);
  // The repair is not an edit by the user, so the saved flag and the date of the last change have
  // to come through unchanged.
  EXPECT_TRUE(repaired->isSaved);
  EXPECT_EQ(repaired->modifiedAt, opened->modifiedAt);
  // Planned again along the two joints, which come out in one row.
  EXPECT_EQ(depths(*repaired), (Depths{62, 0}));
  EXPECT_EQ(repaired->rows[1]->units, 2);
  EXPECT_EQ(repaired->rows[1]->unit, TripUnit::joint);
  // The reading on the baseline outlives the new plan.
  EXPECT_EQ(repaired->rows[0]->tripTank, 30.0);

  const auto hw = stands("HW", 93, TripComponentKind::hwdp);
  // A new string settles the matter of the old import, so the mark is taken off.
  const auto replaced = TripSync::replaceString(fine->with([](TripDocument& x) { x.oldImport = true; }), {hw});
  EXPECT_FALSE(replaced->oldImport);
  EXPECT_EQ(replaced->components.size(), 1);
  EXPECT_EQ(depths(*replaced), (Depths{93, 0}));  // no reading yet: started again over the new string
  EXPECT_EQ(replaced->rows[1]->componentId, hw->id);
}

TEST(TripSyncRows, AppendAndTypedRows) {
  const auto dp = stands("DP", 186);
  const auto d = TripSync::start(doc({dp}));
  // The plan has ended at surface: one more unit is added after it.
  const auto more = TripSync::appendRow(d, 93);
  EXPECT_EQ(depths(*more), (Depths{186, 93, 0, -93}));
  EXPECT_EQ(more->rows.back()->units, 1);
  // An empty sheet gets its whole plan, 186, 93 and 0, and not a single row.
  EXPECT_EQ(TripSync::appendRow(doc({dp}), 93)->rows.size(), 3);  // an empty sheet is started
  // The new casing component brings its own unit length of 40, which wins over the 93 passed in,
  // so the row goes from 0 to -40. A blank type adds nothing.
  const auto typed = TripSync::newRowOfType(d, " Casing 9 5/8 ", 93);
  ASSERT_EQ(typed->components.size(), 2);
  EXPECT_EQ(typed->components[1]->kind, TripComponentKind::casing);
  EXPECT_EQ(typed->components[1]->unitLength, 40);
  EXPECT_EQ(typed->rows.back()->bitDepth, -40);
  EXPECT_EQ(TripSync::newRowOfType(d, "  ", 93), d);
}
