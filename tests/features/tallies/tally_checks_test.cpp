#include "features/tallies/calc/fill_to_depth.h"
#include "features/tallies/calc/tally_checks.h"
#include "tally_fixtures.h"

#include <gtest/gtest.h>

using namespace tallytest;

namespace {

QList<TallyCheck> checksOf(const TallySheet& s, const TallySettings& settings = {}) {
  return TallyChecks::of(s, TallyMath::compute(s), settings);
}

QList<CheckKind> kindsOf(const QList<TallyCheck>& list) {
  QList<CheckKind> out;
  for (const auto& c : list) out << c.kind;
  return out;
}

TEST(TallyChecks, JointLengthRanges) {
  TallySheet s = sheet(TallyKind::drillPipe, {joint(27), joint(32), joint(26.99), joint(32.01),
                                              joint(35, ItemStatus::spare), row(ItemType::pup, 10)});
  const QList<TallyCheck> found = checksOf(s);
  ASSERT_EQ(kindsOf(found), QList<CheckKind>(3, CheckKind::lengthOutOfRange));
  EXPECT_EQ(found[0].row, 2);
  EXPECT_EQ(found[0].number, 26.99);
  EXPECT_EQ(found[1].number, 32.01);
  EXPECT_EQ(found[2].row, 4);
  s.kind = TallyKind::bha;
  EXPECT_TRUE(checksOf(s).isEmpty());
}

TEST(TallyChecks, MissingLengthsSizesAndSerials) {
  StringItem rejected = row(ItemType::joint, std::nullopt, ItemStatus::rejected);
  rejected.od = 5;
  rejected.id = 5;
  rejected.serial = "AB12";
  StringItem second = joint(30), third = joint(30), noDigit = joint(30), noDigit2 = joint(30);
  second.serial = "ab12 ";
  third.serial = "Ab12";
  noDigit.serial = "N/A";
  noDigit2.serial = "n/a";
  TallySheet s = sheet(TallyKind::bha, {rejected, second, third, noDigit, noDigit2, row(ItemType::bit)});
  const QList<TallyCheck> found = checksOf(s);
  EXPECT_EQ(kindsOf(found),
            (QList<CheckKind>{CheckKind::idNotBelowOd, CheckKind::missingLength, CheckKind::repeatedSerial}));
  EXPECT_EQ(found[1].row, 5);
  EXPECT_EQ(found[2].row, 0);
  EXPECT_EQ(found[2].otherRow, 1);
  EXPECT_EQ(found[2].text, "ab12");
  EXPECT_EQ(found[2].idIn(s.items), "repeatedSerial:" + s.items[0].key + ":" + s.items[1].key);
  EXPECT_EQ(found[1].idIn(s.items), "missingLength:" + s.items[5].key + ":");
}

TEST(TallyChecks, SerialsMatchInLowerCaseWhateverTheirScript) {
  struct Case {
    const char16_t* a;
    const char16_t* b;
    bool repeated;
  };
  const Case cases[] = {
      {u"DP10", u"dp10", true},         {u"DP10", u"DP1", false},         {u"DP10", u"DP10 ", true},
      {u"DP-7", u"dp_7", false},        {u"\u212A7", u"k7", true},         // the Kelvin sign lowers to an ASCII k
      {u"\u00C4B1", u"\u00E4b1", true},                                    // Ä and ä
      {u"\u00C4B1", u"AB1", false},     {u"\u0416-4", u"\u0436-4", true},  // Cyrillic Zhe, both cases
  };
  for (const Case& c : cases) {
    StringItem a = joint(30), b = joint(30);
    a.serial = QString::fromUtf16(c.a);
    b.serial = QString::fromUtf16(c.b);
    const QList<TallyCheck> found = TallyChecks::repeatedSerials({a, joint(30), b});
    SCOPED_TRACE((a.serial + " / " + b.serial).toStdString());
    ASSERT_EQ(found.size(), c.repeated ? 1 : 0);
    if (c.repeated) {
      EXPECT_EQ(found[0].row, 0);
      EXPECT_EQ(found[0].otherRow, 2);
      EXPECT_EQ(found[0].text, b.serial.trimmed());
    }
  }
}

TEST(TallyChecks, OdOutliers) {
  auto withOd = [](ItemType t, double od) {
    StringItem r = row(t, 30);
    r.od = od;
    return r;
  };
  using T = ItemType;
  const TallySheet big = sheet(TallyKind::bha, {withOd(T::drillCollar, 6.5), withOd(T::drillCollar, 6.5),
                                                withOd(T::drillCollar, 12), withOd(T::drillCollar, 6.5)});
  ASSERT_EQ(TallyChecks::odOutliers(big).size(), 1);
  EXPECT_EQ(TallyChecks::odOutliers(big)[0].row, 2);
  EXPECT_EQ(TallyChecks::odOutliers(big)[0].number, 12);
  EXPECT_TRUE(TallyChecks::odOutliers(sheet(TallyKind::bha, {withOd(T::drillCollar, 1), withOd(T::drillCollar, 1),
                                                             withOd(T::drillCollar, 2), withOd(T::drillCollar, 1)}))
                  .isEmpty());
  EXPECT_TRUE(TallyChecks::odOutliers(sheet(TallyKind::bha, {withOd(T::drillCollar, 6.5), withOd(T::bit, 12.25),
                                                             withOd(T::drillCollar, 6.5)}))
                  .isEmpty());
  EXPECT_TRUE(TallyChecks::odOutliers(sheet(TallyKind::bha, {withOd(T::drillCollar, 17), withOd(T::drillCollar, 6.5),
                                                             withOd(T::drillCollar, 17)}))
                  .isEmpty());
}

TEST(TallyChecks, ThreadsAndEnds) {
  EXPECT_EQ(TallyChecks::threadKey("4-1/2\" IF"), "41/2if");
  EXPECT_EQ(TallyChecks::threadKey("4 1/2 in IF"), "41/2if");
  EXPECT_EQ(TallyChecks::threadKey("NC50"), TallyChecks::threadKey("nc-50"));
  EXPECT_EQ(TallyChecks::threadKey("6 5/8 inches REG"), "65/8reg");
  EXPECT_EQ(TallyChecks::threadKey("Twin"), "twin");

  auto ends = [](const char* bottom, std::optional<ThreadEnd> be, const char* top, std::optional<ThreadEnd> te) {
    StringItem r = joint(30);
    r.bottom = Connection{bottom, be};
    r.top = Connection{top, te};
    return r;
  };
  const TallySheet s = sheet(
      TallyKind::bha, {ends("", {}, "NC50", ThreadEnd::pin), ends("nc-50", ThreadEnd::pin, "NC50", ThreadEnd::box),
                       ends("NC46", ThreadEnd::pin, "", ThreadEnd::box), ends("", ThreadEnd::box, "4 1/2 IF", {}),
                       ends("4-1/2 in IF", {}, "", {})});
  const QList<TallyCheck> found = TallyChecks::connections(s.items);
  ASSERT_EQ(kindsOf(found),
            (QList<CheckKind>{CheckKind::sameEnds, CheckKind::connectionMismatch, CheckKind::sameEnds}));
  EXPECT_EQ(found[0].text, "pin");
  EXPECT_EQ(found[1].text, "NC50");
  EXPECT_EQ(found[1].otherText, "NC46");
  EXPECT_EQ(found[2].row, 2);  // an empty thread is compared by its end only
  EXPECT_EQ(found[2].text, "box");
}

TEST(TallyChecks, TargetsTypedValuesAndDismissals) {
  TallySheet s = sheet(TallyKind::casing, {joint(40), joint(40)});
  struct Case {
    double target;
    std::optional<CheckKind> kind;
    double number;
  };
  for (const Case& c : {Case{80.004, {}, 0}, Case{79.996, {}, 0}, Case{80.01, CheckKind::shortOfTarget, 0.01},
                        Case{78, CheckKind::pastTarget, 2}}) {
    s.header.targetDepth = c.target;
    const auto found = checksOf(s);
    if (!c.kind) {
      EXPECT_TRUE(found.isEmpty()) << c.target;
      continue;
    }
    ASSERT_EQ(found.size(), 1) << c.target;
    EXPECT_EQ(found[0].kind, *c.kind);
    EXPECT_NEAR(*found[0].number, c.number, 1e-9);
  }
  s.header.targetDepth.reset();

  s.items[1].overrides.set("runningTotal", "100");
  s.items[1].overrides.set("depth", "90");
  s.totals.set("length", "5");
  QList<TallyCheck> found = checksOf(s);
  ASSERT_EQ(kindsOf(found), (QList<CheckKind>{CheckKind::typedOver, CheckKind::typedOver}));
  EXPECT_EQ(found[0].text, "runningTotal");
  EXPECT_EQ(found[0].otherText, "casing");
  EXPECT_EQ(found[0].number, 80);
  EXPECT_EQ(found[1].text, "depth");

  s.dismiss(found[0].idIn(s.items));
  EXPECT_TRUE(checksOf(s).isEmpty());  // one dismissal covers every column of the row
  s.header.targetDepth = 50;
  EXPECT_EQ(kindsOf(checksOf(s)), QList<CheckKind>{CheckKind::pastTarget});
}

TEST(FillToDepth, RowsUsedGapAndOverrun) {
  TallySheet s = sheet(TallyKind::drillPipe, {joint(31), joint(31), joint(31)});
  FillResult r = FillToDepth::solve(s, 95);
  EXPECT_EQ(r.rowsUsed, 3);
  EXPECT_EQ(r.reached, 93);
  EXPECT_EQ(r.spaceOut(), 2);
  EXPECT_FALSE(r.nextOverrun);
  EXPECT_TRUE(r.isShort());
  EXPECT_EQ(r.joints, 3);
  EXPECT_EQ(r.stands, 1);

  r = FillToDepth::solve(s, 0);
  EXPECT_EQ(r.rowsUsed, 0);
  EXPECT_EQ(r.nextOverrun, 31);
  EXPECT_FALSE(r.isShort());

  r = FillToDepth::solve(s, 62.004);
  EXPECT_EQ(r.rowsUsed, 2);
  EXPECT_TRUE(r.pupKeys.isEmpty());
  EXPECT_FALSE(r.isShort());
  EXPECT_NEAR(*r.nextOverrun, 31 - 0.004, 1e-9);

  const TallySheet t =
      FillToDepth::trimmed(sheet(TallyKind::drillPipe, {joint(31, ItemStatus::spare), row(ItemType::pup), joint(30),
                                                        row(ItemType::free, 2), joint(29), joint(28)}),
                           2);
  ASSERT_EQ(t.items.size(), 2);
  EXPECT_EQ(t.items[0].length, 30);
  EXPECT_EQ(t.items[1].length, 29);
}

TEST(FillToDepth, PupSearch) {
  TallySheet s = sheet(TallyKind::drillPipe, {joint(31), joint(31), joint(31)});
  for (double len : {1.0, 1.5, 0.5, 1.0}) s.items.append(row(ItemType::pup, len, ItemStatus::spare));
  const FillResult r = FillToDepth::solve(s, 95);
  // Mask 6 (the second and third pups) sums to the gap before mask 9 does.
  EXPECT_EQ(r.pupKeys, (QStringList{s.items[4].key, s.items[5].key}));
  EXPECT_EQ(r.pupLength, 2);

  TallySheet many = sheet(TallyKind::drillPipe, {joint(31)});
  for (int i = 0; i < 20; ++i) many.items.append(row(ItemType::pup, 1 + i * 0.5, ItemStatus::spare));
  const FillResult g = FillToDepth::solve(many, 31 + 12.2);
  // Twenty pups: longest first, each taken while it still fits (10.5, then 1.5).
  EXPECT_EQ(g.pupKeys, (QStringList{many.items[20].key, many.items[2].key}));
  EXPECT_EQ(g.pupLength, 12);
}

}  // namespace
